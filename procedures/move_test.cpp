#include "move_test.h"

#include <algorithm>
#include <cstdio>

#include "test_texts.h"
#include "texts/result_text.h"

namespace vemo::demo {
namespace {

using namespace test_text;

constexpr Pair kTestMethod{
    "测试方法\r\n\r\n[1]前三个选项中至少选择一项\r\n\r\n[2]后三个选项中至少选择一项\r\n\r\n[3]"
    "确保选项在大于或等于两项",
    "Test Method\r\n\r\n[1]前三个选项中至少选择一项\r\n\r\n[2]后三个选项中至少选择一项\r\n\r\n[3]"
    "确保选项在大于或等于两项"};
constexpr Pair kPositionOk{"读卡片位置, 命令执行成功", "读卡片位置, 命令执行成功"};
constexpr Pair kMoveIcOk{"\"移动卡到IC卡位置\"命令执行成功",
                         "\"Move to IC card Position\" command executed successfully"};
constexpr Pair kMoveHoldOk{"\"移动卡到前端夹卡位置\"命令执行成功",
                           "\"Move to Holding Position\" command executed successfully"};
constexpr Pair kMoveRetrieveOk{"\"移动卡到回收箱中\"命令执行成功",
                               "\"Move to Reitrieve Box\" command executed successfully"};
constexpr Pair kRfNumberOk{"读取银行卡卡号成功【射频卡方式】",
                           "read ic card number success[rf card]"};
constexpr Pair kRfNumberFailed{"读取银行卡卡号失败【射频卡方式】",
                               "read ic card number failed[rf card]"};
constexpr Pair kIcNumberOk{"读取银行卡卡号成功【IC卡方式】",
                           "read ic card number success[ic card]"};
constexpr Pair kIcNumberFailed{"读取银行卡卡号失败【IC卡方式】",
                               "read ic card number failed[ic card]"};
constexpr Pair kTakeOff{"取走卡片, 然后请将卡片放入卡片卡栈中",
                        "Take off card, then put card into stacker"};
constexpr Pair kPositive{"请输入一个正整数", "Please input a positive integer"};
constexpr Pair kCountReached{"测试次数已达上限，测试停止...", "Test Count is enough , Stop test"};
constexpr Pair kEndQueryFailed{"查询卡片位置失败", "Query card Position command failed"};
constexpr Pair kEndEjectFailed{"弹卡失败", "Eject card failed command failed"};

constexpr std::uint8_t kNoCard = '5';
constexpr std::uint8_t kAtGate = '0';
constexpr std::uint8_t kBoxEmpty = '0';

Text result_of(int rc) {
    return {vemo::texts::result_text(rc, Lang::Chinese),
            vemo::texts::result_text(rc, Lang::English)};
}

}  // namespace

std::string StepCounts::rate_text() const {
    char b[32];
    std::snprintf(b, sizeof b, "%4.2f", rate());
    return b;
}

double MoveCounts::settled_rate(int option) const {
    StepCounts s = steps[static_cast<std::size_t>(option)];
    if (on_the_line == option) --s.sends;
    return s.rate();
}

MoveTestSettings::MoveTestSettings() {
    options[static_cast<int>(MoveOption::Magnetic)] = true;
    options[static_cast<int>(MoveOption::Holding)] = true;
}

void MoveTestSettings::tick(MoveOption o, bool on) {
    options[static_cast<int>(o)] = on;
    if (!on) return;
    if (o == MoveOption::NonHolding) options[static_cast<int>(MoveOption::Retrieve)] = false;
    if (o == MoveOption::Retrieve) options[static_cast<int>(MoveOption::NonHolding)] = false;
}

std::string packed_card_number(const std::uint8_t* data, std::size_t n) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t hi = data[i] >> 4, lo = data[i] & 0x0F;
        if (hi == 0xD) break;
        if (lo == 0xD) {
            std::snprintf(b, sizeof b, "%01X", hi);
            out += b;
            break;
        }
        std::snprintf(b, sizeof b, "%02X", data[i]);
        out += b;
    }
    return out;
}

MoveTest::MoveTest(CommandLock& lock)
    : EnduranceTest(lock, {"position", "magnetic position", "IC position", "card number rf",
                           "card number contact", "holding position", "non-holding position",
                           "retrieve box"}) {}

MoveCounts MoveTest::counts() const {
    std::lock_guard l(m_);
    return counts_;
}

void MoveTest::clear_counts() {
    {
        std::lock_guard l(m_);
        const long set_count = counts_.set_count;
        const long cycles = counts_.cycles;
        counts_ = {};
        counts_.set_count = set_count;
        counts_.cycles = cycles;
    }
    log().counters_cleared(counts().cycles);
}

std::optional<MoveTest::Refusal> MoveTest::refuse(long set_count) const {
    if (!settings.ticked(MoveOption::Magnetic) && !settings.ticked(MoveOption::Ic) &&
        !settings.ticked(MoveOption::CardNumber))
        return Refusal{TestIcon::Warning, kWarningTitle, kTestMethod};
    if (set_count <= 0) return Refusal{TestIcon::Error, kErrorTitle, kCountRange};
    return std::nullopt;
}

void MoveTest::begin(long set_count) {
    {
        std::lock_guard l(m_);
        counts_.set_count = set_count;
        counts_.cycles = 0;
    }
    log().test_started(0);
    set_running(true);
}

std::vector<StepLog::Summary> MoveTest::summary() const {
    static const char* const kNames[kMoveOptions] = {"magnetic position",    "IC position",
                                                     "card number",          "holding position",
                                                     "non-holding position", "retrieve box"};
    const MoveCounts c = counts();
    std::vector<StepLog::Summary> out;
    out.push_back({"cycles", std::to_string(c.cycles)});
    out.push_back({"set count", std::to_string(c.set_count)});
    for (int i = 0; i < kMoveOptions; ++i) {
        const StepCounts& s = c.steps[i];
        const std::string name = kNames[i];
        out.push_back({name + " sends", std::to_string(s.sends)});
        out.push_back({name + " successes", std::to_string(s.successes)});
        out.push_back({name + " success rate %", s.rate_text()});
    }
    out.push_back({"diff count", std::to_string(c.diff)});
    out.push_back({"unknown count", std::to_string(c.unknown)});
    return out;
}

struct MoveTest::Run {
    MoveTest& test;
    const Link& link;
    MoveTestReport& report;
    std::array<std::uint8_t, 48> position{};
    bool failed = false;
    bool reached = false;

    long cycle() const { return test.counts().cycles; }
    bool present() const { return position[0] != kNoCard; }
    bool box_has_cards() const { return position[1] != kBoxEmpty; }
    void record() { report.record(test.record()); }
    void show_error(int rc) {
        const Text t = result_of(rc);
        report.box(TestIcon::Error, kErrorTitle, t);
        report.status(t);
    }

    // A position query, its record and report; false (the error shown) when it failed.
    bool query() {
        position.fill(0);
        const int rc = test.call(kPosition, cycle(), "Vemo_CheckCardPosition", [&](char* rec) {
            return Vemo_CheckCardPosition(link.handle, link.use_addr, link.mac_addr,
                                          position.data(), rec);
        });
        record();
        report.position(rc == 0 ? position.data() : nullptr);
        if (rc != 0) {
            show_error(rc);
            return false;
        }
        report.status(kPositionOk);
        return true;
    }
    int move(int step, unsigned char to) {
        static const char* const kNames[] = {"Vemo_MoveCard 0", "Vemo_MoveCard 1",
                                             "Vemo_MoveCard 2", "Vemo_MoveCard 3",
                                             "Vemo_MoveCard 4"};
        const int rc = test.call(step, cycle(), kNames[to - '0'], [&](char* rec) {
            return Vemo_MoveCard(link.handle, link.use_addr, link.mac_addr, to, rec);
        });
        record();
        return rc;
    }
    // A move of the test; false (the error shown) when it failed.
    bool moved(int rc, const Pair& success) {
        if (rc != 0) {
            show_error(rc);
            failed = true;
            return false;
        }
        report.status(success);
        return true;
    }
    // Counts one command of option `o`: its send before, its success after.
    template <class F>
    int counted(MoveOption o, F&& f) {
        StepCounts* s;
        {
            std::lock_guard l(test.m_);
            s = &test.counts_.steps[static_cast<int>(o)];
            ++s->sends;
            test.counts_.on_the_line = static_cast<int>(o);
        }
        report.progress();
        const int rc = f();
        {
            std::lock_guard l(test.m_);
            if (rc == 0) ++s->successes;
            test.counts_.on_the_line = -1;
        }
        report.progress();
        return rc;
    }

    // The pause between steps; false when the cycles must end (stopped, or a negative interval).
    bool pause() {
        if (!test.running()) return false;
        const int ms = test.settings.interval_ms;
        if (ms < 0) {
            report.box(TestIcon::Error, kErrorTitle, kPositive);
            failed = true;
            return false;
        }
        test.sleep_ms(ms);
        return true;
    }
    // Polls the position every 200 ms until `met` holds; false when a query failed or the test
    // was stopped.
    template <class Met>
    bool wait_for(Met met) {
        LoggedWait polls(test.log());
        if (!query()) return failed = true, false;
        while (!met() && test.running()) {
            report.status(kTakeOff);
            test.sleep_ms(200);
            if (!query()) return failed = true, false;
        }
        return test.running();
    }
    bool card_or_box() const { return present() || box_has_cards(); }

    void card_number(bool rf) {
        std::array<std::uint8_t, 64> number{};
        int len = 0;
        const int rc = counted(MoveOption::CardNumber, [&] {
            return test.call(rf ? kNumberRf : kNumberContact, cycle(),
                             rf ? "Vemo_TypeAReadICCardNum" : "Vemo_ReadICCardNum", [&](char*) {
                                 return (rf ? Vemo_TypeAReadICCardNum : Vemo_ReadICCardNum)(
                                     link.handle, 0, 0, &len, number.data());
                             });
        });
        if (rc != 0) {
            report.status(rf ? kRfNumberFailed : kIcNumberFailed);
            report.card_number({});
            return;
        }
        report.status(rf ? kRfNumberOk : kIcNumberOk);
        const std::size_t n = static_cast<std::size_t>(std::clamp(len, 0, 64));
        report.card_number(packed_card_number(number.data(), n));
    }

    bool ticked(MoveOption o) const { return test.settings.ticked(o); }

    // The cycle loop; returns when it is left.
    void cycles() {
        using O = MoveOption;
        while (test.running()) {
            {
                std::lock_guard l(test.m_);
                ++test.counts_.cycles;
            }
            report.progress();
            if (ticked(O::Magnetic)) {
                if (!wait_for([&] { return card_or_box(); })) return;
                if (!moved(counted(O::Magnetic, [&] { return move(kMagnetic, '0'); }), kMoveMagOk))
                    return;
                if (ticked(O::CardNumber)) {
                    if (!wait_for([&] { return card_or_box(); })) return;
                    card_number(true);
                }
            }
            if (!pause()) return;
            if (!pause()) return;
            if (ticked(O::Ic)) {
                if (!wait_for([&] { return card_or_box(); })) return;
                if (!moved(counted(O::Ic, [&] { return move(kIc, '1'); }), kMoveIcOk)) return;
            }
            if (!pause()) return;
            if (ticked(O::CardNumber) && ticked(O::Ic)) {
                report.card_number({});
                if (!wait_for([&] { return card_or_box(); })) return;
                card_number(false);
            }
            if (!pause()) return;
            if (ticked(O::Holding)) {
                if (!wait_for([&] { return position[0] != kAtGate && present(); })) return;
                if (!moved(counted(O::Holding, [&] { return move(kHolding, '2'); }), kMoveHoldOk))
                    return;
            }
            if (!pause()) return;
            if (ticked(O::NonHolding)) {
                if (!moved(counted(O::NonHolding, [&] { return move(kNonHolding, '3'); }),
                           kMoveGateOk))
                    return;
                if (!wait_for([&] { return !present() && box_has_cards(); })) return;
            }
            if (!pause()) return;
            if (ticked(O::Retrieve)) {
                if (!query()) return void(failed = true);
                if (present() && !moved(counted(O::Retrieve, [&] { return move(kRetrieve, '4'); }),
                                        kMoveRetrieveOk))
                    return;
            }
            if (!test.running()) return;
            if (!pause()) return;
            if (cycle() >= test.counts().set_count) {
                report.box(TestIcon::Information, kErrorTitle, kCountReached);
                reached = true;
                return;
            }
        }
    }

    void end() {
        position.fill(0);
        const int rc = test.call(kPosition, cycle(), "Vemo_CheckCardPosition", [&](char* rec) {
            return Vemo_CheckCardPosition(link.handle, link.use_addr, link.mac_addr,
                                          position.data(), rec);
        });
        record();
        report.position(rc == 0 ? position.data() : nullptr);
        if (rc != 0) {
            report.box(TestIcon::Error, kErrorTitle, kEndQueryFailed);
            return;
        }
        if (!present()) return;
        if (move(kHolding, '2') != 0)
            report.box(TestIcon::Error, kErrorTitle, kEndEjectFailed);
        else
            report.status(kMoveHoldOk);
    }
};

TestEnd MoveTest::run(const Link& link, MoveTestReport& report) {
    Run r{*this, link, report};
    if (!r.query()) {
        set_running(false);
        return TestEnd::Failed;
    }
    // A card left in the channel goes to the holding position for the operator to take.
    if (r.present()) r.moved(r.move(kHolding, '2'), kTakeOff);
    if (!r.failed) {
        // Cycles begin once the channel is empty and the card box holds cards.
        bool ready = false;
        {
            LoggedWait polls(log());
            while (running()) {
                ready = !r.present() && r.box_has_cards();
                if (ready) break;
                report.status(kTakeOff);
                sleep_ms(200);
                if (!r.query()) {
                    r.failed = true;
                    break;
                }
            }
        }
        if (ready) r.cycles();
    }
    set_running(false);
    r.end();
    report.progress();
    return r.failed ? TestEnd::Failed : r.reached ? TestEnd::Completed : TestEnd::Stopped;
}

}  // namespace vemo::demo
