// The command line's --json output as a script reads it: one JSON object per command on a line of
// stdout, for every command family against the embedded virtual unit, errors included.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sim_fixture.h"
#include "temp_folder.h"
#include "tool_run.h"

namespace vemo::test {
namespace {

using nlohmann::json;

struct JsonRun {
    int status = -1;
    std::vector<json> objects;  // one per line of stdout
    std::string out, err;
};

// The tool with --json and `args`, stdout and stderr apart; every line of stdout must parse.
JsonRun run_json(const std::string& args, const std::string& env = "") {
    const TempFolder dir("json");
    const std::string err_file = dir / "stderr";
    const std::string cmd =
        env + " " + std::string(VEMO_TOOL) + " --json " + args + " 2>" + err_file;
    JsonRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (FILE* e = fopen(err_file.c_str(), "r")) {
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, e)) > 0;)
            r.err.append(buf, n);
        fclose(e);
    }
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        json object = json::parse(line, nullptr, false);
        EXPECT_TRUE(object.is_object()) << "not a JSON object: " << line;
        r.objects.push_back(std::move(object));
    }
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n') << r.out;
    return r;
}

// `value` against `pattern`: each member of a pattern object matches the value's member of that
// name (the value may have more), "<absent>" only where the value has none; a pattern list
// matches item by item and has as many items, unless its last is "<more>"; "<any>" matches any
// value, "<hex>" a text of upper-case hexadecimal digit pairs; anything else must be equal.
::testing::AssertionResult matches(const json& value, const json& pattern,
                                   const std::string& where = "") {
    if (pattern == "<any>") return ::testing::AssertionSuccess();
    if (pattern == "<hex>") {
        const bool hex =
            value.is_string() && value.get<std::string>().size() % 2 == 0 &&
            value.get<std::string>().find_first_not_of("0123456789ABCDEF") == std::string::npos;
        return hex ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << where << ": " << value << " is not hex";
    }
    if (pattern.is_object()) {
        if (!value.is_object())
            return ::testing::AssertionFailure() << where << ": " << value << " is no object";
        for (const auto& [name, item] : pattern.items()) {
            const std::string at = where + "/" + name;
            if (item == "<absent>") {
                if (value.contains(name))
                    return ::testing::AssertionFailure() << at << " is there: " << value[name];
            } else if (!value.contains(name)) {
                return ::testing::AssertionFailure() << at << " is missing";
            } else if (auto r = matches(value[name], item, at); !r) {
                return r;
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (pattern.is_array()) {
        const bool more = !pattern.empty() && pattern.back() == "<more>";
        const std::size_t n = pattern.size() - (more ? 1 : 0);
        if (!value.is_array() || value.size() < n || (!more && value.size() != n))
            return ::testing::AssertionFailure()
                   << where << ": " << value << " has not the items of " << pattern;
        for (std::size_t i = 0; i < n; ++i)
            if (auto r = matches(value[i], pattern[i], where + "/" + std::to_string(i)); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    if (value != pattern)
        return ::testing::AssertionFailure() << where << ": " << value << ", not " << pattern;
    return ::testing::AssertionSuccess();
}

// A line of commands and what each of its objects holds (a pattern per line).  Every command of
// these lines succeeds: each object has its command's name, its words and status 0.
struct Family {
    const char* name;
    std::string args;
    const char* objects;
};

void PrintTo(const Family& f, std::ostream* out) {
    *out << f.args;
}

// The words of each command of a line ("a b then c" gives {a, b} and {c}).
std::vector<std::vector<std::string>> commands_of(const std::string& args) {
    std::vector<std::vector<std::string>> out(1);
    std::istringstream words(args);
    for (std::string w; words >> w;) {
        if (w == "--sim" || w.rfind("--sim-", 0) == 0 || w == "--trace") {
            if (w != "--sim" && w != "--trace") words >> w;  // and its value
            continue;
        }
        if (w == "then")
            out.emplace_back();
        else
            out.back().push_back(w);
    }
    return out;
}

const Family kFamilies[] = {
    {"MachineStatus", "--sim status",
     R"js([{"result": 0, "text": "<absent>", "error": "<absent>",
          "position": {"bytes": "353230", "text": {
              "en": "Channel Status Value=0x35: No card stays at channel\nStacker Status Value=0x32: Enough\nRecycle Box Status Value=0x30: Not Full",
              "zh": "通道状态值=0x35: 通道无卡\n卡箱状态值=0x32: 卡箱卡片足够\n回收箱状态值=0x30: 未满"}},
          "sensors": {"bytes": "303030303030303130313131", "text": "<any>"},
          "voltages": {"bytes": "<hex>", "sensors": [{"sensor": "C_S1", "volts": 0.313,
              "abnormal": false}, "<more>"]},
          "entry": {"bytes": "30", "text": {"en": "Entry States=0x30: Disable Entry card",
              "zh": "进卡状态值=0x30: 禁止进卡"}},
          "machine_id": "20191210004207", "retrieved_count": 0}])js"},
    {"MachineProbeVersionReset", "--sim --sim-baud 19200 probe then version then reset 2",
     R"js([{"baud": 19200, "tried": [{"baud": 9600, "answered": false},
                                   {"baud": 19200, "answered": true}]},
         {"library": "Vemo_Dll_V20191210", "reader": "VM3-RDR-V2.13",
          "dispenser": "VM3-DSP-V1.06"},
         {"version": "VM3-DSP-V1.06"}])js"},
    {"MachineFeedSpeedAndControls",
     "--sim feed 1 then baud 19200 then recycle-count then eot then sim box empty",
     R"js([{"position": {"bytes": "323230", "text": "<any>"}}, {"baud": 19200},
         {"retrieved_count": 0}, {"result": 0}, {"answer": "ok", "result": "<absent>"}])js"},
    {"MagneticStripe", "--sim feed 1 then mag read then mag read --raw --tracks 2",
     R"js([{}, {"complete": true, "tracks": [
            {"track": 1, "status": "60",
             "data": "B6222580123456789017^ZHANG/SAN^30122201234567890000", "hex": "<hex>"},
            {"track": 2, "status": "60", "data": "6222580123456789017=3012220123456789",
             "hex": "363232323538303132333435363738393031373D33303132323230313233343536373839"},
            {"track": 3, "status": "65", "error": "blank", "hex": "<absent>",
             "text": {"en": "Code Info: 0x65, Blank Track", "zh": "代码信息: 0x65, 空白轨道"}}]},
         {"tracks": [{"track": 2, "status": "60", "bits": "<any>", "hex": "<hex>"}]}])js"},
    {"ContactCard",
     "--sim feed 1 then move ic then ic detect then ic activate then ic apdu 0084000008 then "
     "ic apdu 00A4040008A000000333010101",
     R"js([{}, {}, {"card_type": {"bytes": "3D",
                                "text": {"en": "IC Card Type Value = 0x3D\nCPU T=0 IC Card",
                                         "zh": "IC卡型号值 = 0x3D\nCPU T=0卡"}}},
         {"card_type": {"bytes": "30", "text": "<any>"}, "atr": "3B690000805756454D4F444201"},
         {"apdu": "0084000008", "response": "<hex>", "sw": "9000", "data": "<hex>"},
         {"apdu": "00A4040008A000000333010101", "sw": "9000", "data": "<hex>"}])js"},
    {"SecurityModule",
     "--sim sim sam put 3 sam-psam then sam select 3 then sam activate then sam apdu "
     "00A4000002DF01",
     R"js([{}, {}, {"atr": "3B6B0000805953414D56454D4F3031"},
         {"response": "9000", "sw": "9000", "data": ""}])js"},
    {"MemoryCard",
     "--sim enter 2 then sim insert sle4442 then mem sle4442 read 0x20 16 then mem sle4442 "
     "read-security then mem at88sc102 areas",
     R"js([{}, {}, {"address": 32, "length": 16, "data": "56454D4F205052455041494420233432"},
         {"security": "07000000", "error_counter": "07", "attempts_left": 3, "psc": "000000"},
         {"result": "<absent>", "areas": [{"name": {"en": "Manufacturer ID Area",
                                                    "zh": "厂商代码区"},
                                           "address": 0, "length": 2}, "<more>"]}])js"},
    {"Mifare",
     "--sim enter 6 then sim insert mifare-s50 then rf detect then mifare id then mifare auth 1 "
     "A FFFFFFFFFFFF then mifare read 1 0 then mifare dump",
     R"js([{}, {}, {"card_type": {"bytes": "31", "text": "<any>"}},
         {"serial_number": "A43C915E"}, {}, {"data": "640000009BFFFFFF6400000004FB04FB",
                                             "value": 100},
         {"serial_number": "A43C915E", "keys": ["FFFFFFFFFFFF"], "whole": true,
          "sectors": [{"sector": 0, "key_a": "FFFFFFFFFFFF", "key_b": "FFFFFFFFFFFF",
                       "blocks": [{"block": 0, "data": "A43C915E570804006263646566676869"},
                                  {"block": 1}, {"block": 2},
                                  {"block": 3, "access": ["000", "000", "000", "001"]}]},
                      {"sector": 1, "blocks": [{"block": 4, "value": 100}, "<more>"]},
                      "<more>"],
          "summary": [{"en": "<any>", "zh": "<any>"}, "<more>"]}])js"},
    {"UltraLight",
     "--sim enter 6 then sim insert ultralight then ul detect then ul id then ul read 4",
     R"js([{}, {}, {}, {"serial_number": "04A23B5C6D7E80"},
         {"pages": [{"page": 4, "data": "56454D4F"}, {"page": 5, "data": "20554C20"},
                    {"page": 6}, {"page": 7}]}])js"},
    {"TypeA",
     "--sim enter 6 then sim insert typea-cpu then typea activate then typea apdu 0084000008",
     R"js([{}, {}, {"atr": "097891700256454D4F"},
         {"apdu": "0084000008", "response": "<hex>", "sw": "9000", "data": "<hex>"}])js"},
    {"TypeB", "--sim enter 6 then sim insert typeb-cpu then typeb activate then typeb atr",
     R"js([{}, {}, {"uid": "501A2B3C4D00000000007181", "atr": "<absent>"},
         {"atr": "<hex>", "uid": "<absent>"}])js"},
    {"Iso15693",
     "--sim enter 6 then sim insert iso15693-tag then iso15693 uid then iso15693 read 0 4 then "
     "iso15693 security 2 2 then iso15693 info",
     R"js([{}, {}, {"uid": "E004015012345678"},
         {"blocks": [{"block": 0, "data": "01020304"}, {"block": 1, "data": "05060708"},
                     {"block": 2, "data": "00000000"}, {"block": 3, "data": "DEADBEEF"}]},
         {"blocks": [{"block": 2, "status": "00", "locked": false},
                     {"block": 3, "status": "01", "locked": true}]},
         {"info": {"bytes": "000FE00401501234567800001B030100", "text": "<any>"}}])js"},
    {"BankCardNumber", "--sim card-number",
     R"js([{"card_number": "6222580123456789017", "expiry": "2030-12", "service_code": "220",
          "track2": "6222580123456789017D3012220123456789"}])js"},
    {"BankCardCryptogram", "--sim emv arqc 1.00",
     R"js([{"amount": "1.00", "field55": "<hex>",
          "tlv": [{"tag": "9F26", "name": {"en": "Application Cryptogram", "zh": "应用密文"},
                   "length": 8, "value": "<hex>"},
                  {"tag": "9F27", "length": 1, "value": "80"}, "<more>"]}])js"},
    {"BankCardData", "--sim emv info then emv log",
     R"js([{"card_number": "6222580123456789017", "expiry_date": "2030-12-31",
          "pan_sequence": "01", "cardholder_name": "ZHANG/SAN",
          "cardholder_id": "310101199001011234",
          "cardholder_id_type": {"bytes": "00", "text": {"en": "ID card", "zh": "身份证"}},
          "balance": "123.45", "balance_limit": "1000.00", "single_limit": "500.00"},
         {"entries": [{"date": "2025-03-14", "time": "10:15:30", "amount": "20.00",
                       "amount_other": "0.00", "type": "00", "currency": "0156",
                       "country": "0156", "atc": 16, "merchant": "VEMO TEST SHOP"},
                      {"atc": 15, "merchant": "VEMO CAFE"}]}])js"},
    {"SocialSecurity",
     "--sim sim operator clear then sim operator hand social-security then social-security "
     "--card-id",
     R"js([{}, {}, {"social_security_number": "310101199001011234", "name": "张三",
                  "gender": {"bytes": "31", "text": {"en": "Man", "zh": "男性"}},
                  "nation": {"bytes": "01", "text": {"en": "Han", "zh": "汉族"}},
                  "birth_place": "310101", "birth_date": "1990-01-01",
                  "card_number": "C12345678"}])js"},
    {"IdCard", "--sim enter 6 then sim insert id-card then id-card",
     R"js([{}, {}, {"id_card_number": "0000123456"}])js"},
    {"MagneticReadTest", "--sim mag-test feed 3 --interval 0",
     R"js([{"end": "completed", "reads": 3, "target": 3, "result": "<absent>",
          "tracks": [{"track": 1, "reads": 3, "errors": 0, "error_rate": 0.0},
                     {"track": 2, "reads": 3, "errors": 0},
                     {"track": 3, "reads": 3, "blank": 3}],
          "read_times": {"median_ms": "<any>", "p95_ms": "<any>", "calls": 3}}])js"},
    {"MovementTest", "--sim move-test mag,ic 2 --interval 0",
     R"js([{"end": "completed", "cycles": 2, "target": 2,
          "steps": [{"step": "mag", "sends": 2, "successes": 2, "success_rate": 100.0,
                     "times": {"calls": 2}},
                    {"step": "ic", "sends": 2, "successes": 2}],
          "diff": 0, "unknown": 0,
          "messages": [{"icon": "information", "title": "<any>",
                        "text": {"en": "Test Count is enough , Stop test", "zh": "<any>"}}]}])js"},
    {"PcscInterface", "--sim pcsc open then pcsc close", R"js([{"result": 0}, {"result": 0}])js"},
};

class JsonFamily : public ::testing::TestWithParam<Family> {};

TEST_P(JsonFamily, OneObjectPerCommandWithItsResultsAsFields) {
    const Family& f = GetParam();
    const JsonRun r = run_json(f.args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto commands = commands_of(f.args);
    const json patterns = json::parse(f.objects);
    ASSERT_EQ(r.objects.size(), commands.size()) << r.out;
    ASSERT_EQ(patterns.size(), commands.size()) << "a pattern per command";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::vector<std::string> words(commands[i].begin() + 1, commands[i].end());
        EXPECT_TRUE(
            matches(r.objects[i], {{"command", commands[i][0]}, {"args", words}, {"status", 0}}))
            << r.objects[i];
        EXPECT_TRUE(matches(r.objects[i], patterns[i], "line " + std::to_string(i + 1)))
            << r.objects[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Families, JsonFamily, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// The tour's stages, each an object of "sections" with its title and the fields of its commands.
TEST(JsonOutput, TourStagesAreSections) {
    const JsonRun r = run_json("--sim tour");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.objects.size(), 1u) << r.out;
    EXPECT_TRUE(matches(r.objects[0], json::parse(R"js({"command": "tour", "sections": [
        {"title": "probe: which speed does the unit answer at?", "baud": 9600},
        {"title": "version", "reader": "VM3-RDR-V2.13"},
        {"title": "feed a card to the magnetic read position", "position": {"bytes": "323230"}},
        {"title": "where is the card, and what do the sensors see?",
         "sensors": {"bytes": "<hex>"}, "voltages": "<any>"},
        {"title": "the stripe, read as the card passed the head",
         "tracks": [{"track": 1}, {"track": 2}, {"track": 3}]},
        {"title": "the chip at the IC-card position", "atr": "3B690000805756454D4F444201",
         "card_number": "6222580123456789017"},
        {"title": "eject the card to the gate", "version": "<absent>",
         "position": {"bytes": "<hex>"}}]})js")))
        << r.out;
}

// Failures: the exit status unchanged, the object the last line of stdout, the message on stderr
// too; the result code with its text in both languages where the unit (or the engine) gave one.
TEST(JsonOutput, FailuresAreObjectsWithTheirStatus) {
    const TempFolder runtime("runtime");
    struct Case {
        std::string args;
        std::string env;
        int status;
        std::size_t lines;  // objects on stdout
        const char* last;   // pattern of the last
        // The error is on stderr too (a control line's refusal is the answer, on stdout without
        // --json).
        bool on_stderr = true;
    };
    const Case cases[] = {
        {"--sim status position then move 9 then status", "", 1, 2,
         R"js({"command": "move", "status": 1, "result": 1,
             "text": {"en": "Command failed, Error code: 0x01, Information: Command parameter wrong",
                      "zh": "命令执行失败, 错误代码: 0x01, 错误信息: 命令参数错误"},
             "error": "move: Command failed, Error code: 0x01, Information: Command parameter wrong"})js"},
        {"--sim enter 6 then sim insert iso15693-tag then iso15693 write 3 1 01020304", "", 1, 3,
         R"js({"command": "iso15693", "status": 1, "result": 274,
             "text": {"en": "The block is locked, its content cannot change, ISO 15693 error code \"0x12\"!",
                      "zh": "规定块被锁，其内容不能改变,15693错误代码\"0x12\"!"}})js"},
        {"--sim sim operator clear then sim operator hand bank-aid-retry then emv arqc 1.00", "", 1,
         3,
         R"js({"command": "emv", "status": 1, "result": -1,
             "text": {"zh": "卡片缺少流程所需的数据对象，或拒绝了命令（不是 90 00）"}})js"},
        {"--sim sim fault negative 4 then mag-test feed 2 --interval 0", "", 1, 2,
         R"js({"command": "mag-test", "status": 1, "end": "failed", "reads": 0,
             "error": "Error: Command failed, Error code: 0x04, Information: Command execution fails",
             "messages": [{"icon": "error", "text": {
                 "zh": "命令执行失败, 错误代码: 0x04, 错误信息: 命令执行失败"}}]})js"},
        {"--sim enter 6 then sim insert mifare-s50-keys then mifare dump", "", 1, 3,
         R"js({"command": "mifare", "status": 1, "result": 0, "whole": false,
             "error": "S50 dump: the image is not whole; --partial accepts it"})js"},
        {"--sim sim bogus", "", 1, 1,
         R"js({"command": "sim", "status": 1, "answer": "error: unknown control 'bogus' (try help)",
             "error": "sim: error: unknown control 'bogus' (try help)"})js",
         false},
        {"--sim feed 1 then reset 9", "", 2, 1,
         R"js({"command": "reset", "args": ["9"], "status": 2, "result": "<absent>",
             "error": "reset: '9' is not one of 0, 1, 2, 3, 4, eject, retrieve, magnetic, ic, stay"})js"},
        {"--sim status then frobnicate", "", 2, 1,
         R"js({"command": null, "status": 2,
             "error": "unknown command 'frobnicate' (try --help)"})js"},
        {"--baud 12345 status", "", 2, 1,
         R"js({"command": null, "status": 2,
             "error": "--baud 12345: the unit supports 2400 4800 9600 19200 38400 57600 115200 bit/s (try --help)"})js"},
        {"", "", 2, 1,
         R"js({"command": null, "status": 2, "error": "no command given (try --help)"})js"},
        {"--port /dev/does-not-exist status", "", 3, 1,
         R"js({"command": null, "status": 3,
             "error": "cannot open /dev/does-not-exist at 9600 bit/s: no such device: /dev/does-not-exist"})js"},
        {"status", "XDG_RUNTIME_DIR=" + runtime.path(), 3, 1,
         R"js({"command": null, "status": 3, "error": "<any>"})js"},
    };
    for (const Case& c : cases) {
        const JsonRun r = run_json(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out << r.err;
        ASSERT_EQ(r.objects.size(), c.lines) << c.args << "\n" << r.out;
        EXPECT_TRUE(matches(r.objects.back(), json::parse(c.last))) << c.args << "\n" << r.out;
        for (std::size_t i = 0; i + 1 < r.objects.size(); ++i)
            EXPECT_EQ(r.objects[i]["status"], 0) << c.args << "\n" << r.out;
        const std::string error = r.objects.back()["error"].get<std::string>();
        if (c.on_stderr) {
            EXPECT_NE(r.err.find(error), std::string::npos) << c.args << ": stderr has\n" << r.err;
        }
    }
}

// Words refused before anything is sent are refused so with --json too.
TEST(JsonOutput, RefusedChainSendsNothing) {
    vemo::sim::Simulator sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    const JsonRun r =
        run_json("--port " + sim.port() + " status then ic apdu " + std::string(600, '0'));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    ASSERT_EQ(r.objects.size(), 1u) << r.out;
    EXPECT_TRUE(matches(r.objects[0], {{"command", "ic"}, {"status", 2}})) << r.out;
    EXPECT_TRUE(sim.received().empty()) << "something was sent";
}

// With --trace each command's communication records are in its object, in the order made.
TEST(JsonOutput, TraceRecordsAreInTheObject) {
    const JsonRun r = run_json("--sim --trace reset 2 then sim state then status position");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.objects.size(), 3u) << r.out;
    EXPECT_TRUE(matches(
        r.objects[0],
        json::parse(
            R"js({"records": ["TX: 02 00 02 30 32 03 01 \nRX: 06 \nTX: 05 \nRX: 02 00 10 50 30 32 56 4D 33 2D 44 53 50 2D 56 31 2E 30 36 03 63 \n"]})js")))
        << r.out;
    EXPECT_TRUE(matches(r.objects[1], json::parse(R"js({"records": []})js"))) << r.out;
    EXPECT_TRUE(matches(r.objects[2], json::parse(R"js({"records": ["<any>"]})js"))) << r.out;
    EXPECT_EQ(run_json("--sim reset 2").objects.at(0).count("records"), 0u) << "only with --trace";
}

}  // namespace
}  // namespace vemo::test
