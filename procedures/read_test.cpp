#include "read_test.h"

#include <algorithm>
#include <cstdio>

#include "test_texts.h"
#include "texts/card_text.h"
#include "texts/result_text.h"

namespace vemo::demo {
namespace {

using namespace test_text;

constexpr Pair kMoveGateTakeOff{
    "\"移动卡到不夹卡位置\"命令执行成功, 拔走卡片后, 再次插入磁卡或放入磁卡到卡箱中便开始测试",
    "\"Move to Noholding Position\" command executed successfully, take off card then insert "
    "magcard or put card into stacker to start test"};
constexpr Pair kTakeOffInsert{"请取走卡嘴处的卡, 再将磁卡重新从卡嘴插入便开始测试....",
                              "Take off card stayed at gate, then insert Magcard from the gate to "
                              "start test...."};
constexpr Pair kTakeOffStacker{
    "请取走卡嘴处的卡, 再将磁卡放入卡箱(若卡嘴无卡请将磁卡放入卡箱)开始测试....",
    "Take off card stayed at gate, then put Magcard into stacker(ro no card stayed at the gate, "
    "put card into stacker directly)to start test...."};
constexpr Pair kDispenseOk{"\"移动卡到到读磁卡位\"命令执行成功",
                           "\"Move to Read Magcard Position\" command executed successfully"};
constexpr Pair kDisableEnd{"取消进卡设置成功, 自动测试流程终止",
                           "\"Disable feed card\"  command executed successfully, \"Auto-Test "
                           "Procedure\" terminate"};
constexpr Pair kEjectEnd{"\"移动卡到不夹卡位置\"命令执行成功, 测试终止, 请取走卡片",
                         "\"Move to Noholding Position\" command executed successfully, "
                         "\"Auto-Test procedure\" terminated, please take off card"};

constexpr std::uint8_t kChannelEmpty = 0x35;
constexpr std::uint8_t kAtMagnetic = 0x32;
constexpr std::uint8_t kAtGate = 0x30;
constexpr std::uint8_t kBoxEmpty = 0x30;

Text result_of(int rc) {
    return {vemo::texts::result_text(rc, Lang::Chinese),
            vemo::texts::result_text(rc, Lang::English)};
}

// A field's characters as the unit sent them (up to a NUL, as a C string copy would take them),
// each byte read as Latin-1.
std::string field_text(const std::uint8_t* data, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n && data[i]; ++i) {
        const std::uint8_t c = data[i];
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return s;
}

}  // namespace

std::string TrackCounts::rate_text() const {
    char b[32];
    std::snprintf(b, sizeof b, "%4.2f", rate());
    return b;
}

std::optional<Text> track_choice_error(int index) {
    if (index < 0) return Text(kNoTrackOption);
    if (index > 6) return Text(kWrongTrack);
    return std::nullopt;
}

TrackTexts track_texts(unsigned char selection, const std::uint8_t* data, std::size_t len,
                       bool binary, bool manual) {
    TrackTexts out;
    for (const auto& t : vemo::texts::walk_tracks(selection, data, len)) {
        Text& shown = out[t.track - 1];
        if (t.status == 0x60) {
            const std::string s =
                binary ? vemo::texts::bits_text(t.data, t.size) : field_text(t.data, t.size);
            shown = {s, s};
        } else if (manual) {
            shown = {
                vemo::texts::manual_read_status_text(selection, t.track, t.status, Lang::Chinese),
                vemo::texts::manual_read_status_text(selection, t.track, t.status, Lang::English)};
        } else {
            shown = {vemo::texts::track_status_text(t.status, Lang::Chinese),
                     vemo::texts::track_status_text(t.status, Lang::English)};
        }
    }
    return out;
}

ReadTest::ReadTest(CommandLock& lock)
    : EnduranceTest(lock, {"position", "move", "entry", "read"}) {}

ReadCounts ReadTest::counts() const {
    std::lock_guard l(m_);
    return counts_;
}

void ReadTest::clear_counts() {
    {
        std::lock_guard l(m_);
        counts_ = {};
    }
    log().counters_cleared(cycle());
}

std::optional<Text> ReadTest::refuse(long target) {
    if (target <= 0) return Text(kCountRange);
    return std::nullopt;
}

void ReadTest::begin(ReadMode mode, long target) {
    {
        std::lock_guard l(m_);
        mode_ = mode;
        counts_.target = target;
        counts_.counted = 0;
        reads_ = 0;
    }
    log().test_started(cycle());
    set_running(true);
}

long ReadTest::cycle() const {
    std::lock_guard l(m_);
    return reads_ + 1;
}

std::vector<StepLog::Summary> ReadTest::summary() const {
    const ReadCounts c = counts();
    std::vector<StepLog::Summary> out;
    out.push_back({"tested count", std::to_string(c.counted)});
    out.push_back({"set count", std::to_string(c.target)});
    for (int i = 0; i < 3; ++i) {
        const TrackCounts& t = c.tracks[i];
        const std::string track = "track " + std::to_string(i + 1) + " ";
        out.push_back({track + "reads", std::to_string(t.reads)});
        out.push_back({track + "errors", std::to_string(t.errors())});
        out.push_back({track + "error rate %", t.rate_text()});
        out.push_back({track + "SS errors", std::to_string(t.ss)});
        out.push_back({track + "ES errors", std::to_string(t.es)});
        out.push_back({track + "P errors", std::to_string(t.p)});
        out.push_back({track + "LRC errors", std::to_string(t.lrc)});
        out.push_back({track + "blank", std::to_string(t.blank)});
    }
    return out;
}

// One run of the worker: the connection, the front end and the last position reply.
struct ReadTest::Run {
    ReadTest& test;
    const Link& link;
    ReadTestReport& report;
    std::array<std::uint8_t, 48> position{};
    bool failed = false;

    long cycle() const { return test.cycle(); }
    void pause() { test.sleep_ms(test.settings.interval_ms); }
    void hold() { hold_ms(test.settings.interval_ms); }
    void record() {
        if (test.settings.record) report.record(test.record());
    }
    // Shows the error of `rc` in an "Error" box and on the status line.
    void show_error(int rc) {
        const Text t = result_of(rc);
        report.box(TestIcon::Error, kErrorTitle, t);
        report.status(t);
    }
    void fail(int rc) {
        record();
        show_error(rc);
        test.set_running(false);
        failed = true;
    }

    int query() {
        position.fill(0);
        return test.call(kPosition, cycle(), "Vemo_CheckCardPosition", [&](char* rec) {
            return Vemo_CheckCardPosition(link.handle, link.use_addr, link.mac_addr,
                                          position.data(), rec);
        });
    }
    int move(unsigned char to) {
        const char* name = to == '0' ? "Vemo_MoveCard 0" : "Vemo_MoveCard 3";
        return test.call(kMove, cycle(), name, [&](char* rec) {
            return Vemo_MoveCard(link.handle, link.use_addr, link.mac_addr, to, rec);
        });
    }
    int enter(unsigned char mode) {
        const char* name = mode == '0'   ? "Vemo_EnterCard 0"
                           : mode == '1' ? "Vemo_EnterCard 1"
                                         : "Vemo_EnterCard 5";
        return test.call(kEntry, cycle(), name, [&](char* rec) {
            return Vemo_EnterCard(link.handle, link.use_addr, link.mac_addr, mode, rec);
        });
    }
    // A command of the test: on failure the test fails; false then.
    bool command(int rc, const Pair& success) {
        if (rc != 0) {
            fail(rc);
            return false;
        }
        record();
        report.status(success);
        return true;
    }

    // Polls the position until `met` holds; false when the test was stopped or a query failed.
    template <class Met>
    bool wait_for(Met met, const Pair* waiting) {
        LoggedWait polls(test.log());
        for (;;) {
            if (!test.running()) return false;
            pause();
            if (!test.running()) return false;
            const int rc = query();
            if (rc != 0) {
                fail(rc);
                return false;
            }
            record();
            if (met()) return true;
            if (waiting) report.status(*waiting);
        }
    }
    bool empty() const { return position[0] == kChannelEmpty; }
    bool box_has_cards() const { return position[1] != kBoxEmpty; }

    // Entry enabled for the next card (feed modes), or a card brought from the box (dispense).
    bool next_card(bool feed) {
        if (feed) {
            if (!wait_for([&] { return empty(); }, &kTakeOffInsert)) return false;
            pause();
            if (!test.running()) return false;
            return command(enter(test.settings.detect_magcard ? '5' : '1'), kFeedMagOk);
        }
        if (!wait_for([&] { return empty() && box_has_cards(); }, &kTakeOffStacker)) return false;
        pause();
        if (!test.running()) return false;
        return command(move('0'), kDispenseOk);
    }

    // One read of the test and its counting; false when the test must end.
    bool read_and_count() {
        const int index = test.settings.track_index;
        if (const auto why = track_choice_error(index)) {
            report.box(TestIcon::Error, kErrorTitle, *why);
            failed = true;
            return false;
        }
        const unsigned char selection = static_cast<unsigned char>('0' + index);
        const bool binary = test.settings.binary;
        std::array<std::uint8_t, 300> data{};
        int len = 0;
        const int rc = test.call(
            kRead, cycle(), binary ? "Vemo_ReadMagcardUNDecode" : "Vemo_ReadMagcardDecode",
            [&](char* rec) {
                return (binary ? Vemo_ReadMagcardUNDecode : Vemo_ReadMagcardDecode)(
                    link.handle, link.use_addr, link.mac_addr, selection, &len, data.data(), rec);
            });
        if (!command(rc, kReadOk)) return false;
        const std::size_t n = static_cast<std::size_t>(std::clamp(len, 0, 300));
        {
            std::lock_guard l(test.m_);
            for (const auto& t : vemo::texts::walk_tracks(selection, data.data(), n)) {
                TrackCounts& c = test.counts_.tracks[t.track - 1];
                switch (t.status) {
                    case 0x60:
                        break;
                    case 0x61:
                        ++c.ss;
                        break;
                    case 0x62:
                        ++c.es;
                        break;
                    case 0x63:
                        ++c.p;
                        break;
                    case 0x64:
                        ++c.lrc;
                        break;
                    case 0x65:
                        ++c.blank;
                        break;
                    default:
                        continue;  // not counted
                }
                ++c.reads;
            }
        }
        report.tracks(track_texts(selection, data.data(), n, binary, false));
        report.progress();
        return true;
    }

    // Entry disabled, and a card still inside brought to the gate.
    void end_sequence() {
        hold();
        int rc = enter('0');
        record();
        if (rc != 0)
            show_error(rc);
        else
            report.status(kDisableEnd);
        hold();
        rc = query();
        record();
        if (rc != 0) {
            show_error(rc);
            return;
        }
        if (position[0] == kAtGate || position[0] == kChannelEmpty) return;
        hold_ms(100);
        rc = move('3');
        record();
        if (rc != 0)
            show_error(rc);
        else
            report.status(kEjectEnd);
    }

    // The preparation and the cycles, until the test is stopped, reaches its target or fails.
    void cycles(ReadMode mode) {
        const bool feed = mode == ReadMode::FeedContinuous || mode == ReadMode::FeedEject;
        const bool continuous =
            mode == ReadMode::FeedContinuous || mode == ReadMode::DispenseContinuous;
        if (!empty()) {
            pause();
            const int rc = move('3');
            pause();
            if (!command(rc, kMoveGateTakeOff)) return;
        }
        if (!next_card(feed)) return;
        while (test.running()) {
            if (!wait_for([&] { return position[0] == kAtMagnetic; }, nullptr)) return;
            pause();
            if (!test.running()) return;
            if (!read_and_count()) {
                test.set_running(false);
                return;
            }
            {
                std::lock_guard l(test.m_);
                ++test.reads_;
                const long counted = ++test.counts_.counted;
                if (test.counts_.target > 0 && counted == test.counts_.target) {
                    test.set_running(false);
                    reached = true;
                }
            }
            report.progress();
            if (!test.running()) return;
            pause();
            if (!test.running()) return;
            if (continuous) {
                if (!command(move('0'), kMoveMagOk)) return;
                continue;
            }
            if (!command(move('3'), kMoveGateOk)) return;
            if (!next_card(feed)) return;
        }
    }
    bool reached = false;
};

TestEnd ReadTest::run(const Link& link, ReadTestReport& report) {
    ReadMode mode;
    {
        std::lock_guard l(m_);
        mode = mode_;
    }
    Run r{*this, link, report};
    const int rc = r.query();
    if (rc != 0) {
        r.fail(rc);
        return TestEnd::Failed;
    }
    r.record();
    r.cycles(mode);
    set_running(false);
    r.end_sequence();
    report.progress();
    return r.failed ? TestEnd::Failed : r.reached ? TestEnd::Completed : TestEnd::Stopped;
}

}  // namespace vemo::demo
