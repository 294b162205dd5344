// What the memory-card pages work out without a window: hexadecimal boxes, card map zones,
// attempts counters and grid files.
#include <QtTest>

#include "demo/pages/memory_logic.h"

using namespace vemo::demo::memory;

// The class keeps no state: its slots build their own inputs, call the logic directly and compare
// plain values. No page, card or reader takes part, so a failure here points at the calculation
// and not at a widget.
class MemoryLogicTest : public QObject {
    Q_OBJECT

  private slots:
    void boxesAreReadPairByPair() {
        // A pair with one bad digit counts as 00 as a whole: "9G" does not become 09. The second
        // argument fixes how many bytes come back.
        QCOMPARE(hex_bytes(QStringLiteral("5E7A9G"), 3), (Bytes{0x5E, 0x7A, 0x00}));
        // A lone last digit is the low half of its byte, so "a" gives 0A, and pairs the text lacks
        // are filled up with 00.
        QCOMPARE(hex_bytes(QStringLiteral("a"), 2), (Bytes{0x0A, 0x00}));
        QCOMPARE(hex_address(QStringLiteral("07F8")), 0x07F8);
        // "G1" is dropped as a pair, so the high byte is 00 while "FF" still counts.
        QCOMPARE(hex_address(QStringLiteral("G1FF")), 0x00FF);
        QVERIFY(all_hex(QStringLiteral("00aF")));
        QVERIFY(!all_hex(QStringLiteral("00 F")));
    }

    void areasReachUpToTheNextOne() {
        const auto zones = zones_of(vemo::texts::at88sc1604_areas(false), 0x800);
        QCOMPARE(zones.size(), std::size_t{25});
        QCOMPARE(zones[9].start, 0x1B);
        // The length is the next area's start less its own: 0x4C6 - 0x1B = 0x4AB bytes.
        QCOMPARE(zones[9].length, 0x4C6 - 0x1B);  // App Zone 1 of the unequal card
        QVERIFY(zones[9].kind == ZoneKind::Data);
        QVERIFY(zones[3].kind == ZoneKind::Counter);
        QVERIFY(zones[2].kind == ZoneKind::Secret);
        QVERIFY(zones[0].kind == ZoneKind::Fixed);
        QCOMPARE(zones[24].start + zones[24].length, 0x800);
        QCOMPARE(zone_at(zones, 0x7D8), 23);
        // 0x800 is one past the last address, so no zone holds it.
        QCOMPARE(zone_at(zones, 0x800), -1);
    }

    void countersInWords() {
        QCOMPARE(attempts_left(0x07, 3), 3);
        // The attempts left are the one bits within the counter's width: 0xF6 ends in 110, which
        // leaves 2 of 3.
        QCOMPARE(attempts_left(0xF6, 3), 2);  // bits above the counter do not count
        QCOMPARE(attempts_left(0xF0, 4), 0);
        QCOMPARE(attempts_left(0x7F, 8), 7);
        const std::vector<Counter> counters{{{"主密码", "Main PSW"}, 0x0C, 4},
                                            {{"其他", "Other"}, 0x40, 8}};
        QCOMPARE(attempts_words(3, Lang::Chinese), QString::fromUtf8("剩余3次"));
        // Each read renews the counters it holds; the others keep their value from an earlier
        // read, with its time.
        KnownAttempts known;
        QCOMPARE(known.report(counters, Lang::English), QString());
        known.read(counters, 0x0D, {0x00, 0x01}, QTime(9, 0, 0));  // neither counter
        QCOMPARE(known.report(counters, Lang::English), QString());
        // The read starts at 0x0B, so 0xF1 is the byte at 0x0C; its low four bits, 0001, leave one
        // attempt.
        known.read(counters, 0x0B, {0xFF, 0xF1, 0x00}, QTime(9, 5, 7));
        QCOMPARE(known.report(counters, Lang::English), QStringLiteral("Main PSW: 1 attempt left"));
        known.read(counters, 0x40, {0x7F}, QTime(9, 6, 0));
        QCOMPARE(known.report(counters, Lang::English),
                 QStringLiteral("Main PSW: 1 attempt left (read at 09:05:07)\n"
                                "Other: 7 attempts left"));
        // A read that holds no counter still becomes the latest one, so both lines below carry the
        // time of their own earlier read.
        known.read(counters, -0x10000, {0x00}, QTime(9, 7, 0));  // not of the memory
        QCOMPARE(
            known.report(counters, Lang::Chinese),
            QString::fromUtf8("主密码: 剩余1次（09:05:07 读取）\n其他: 剩余7次（09:06:00 读取）"));
        known.read(counters, 0x0B, {0xFF, 0xF0}, QTime(9, 8, 0));
        QCOMPARE(known.report(counters, Lang::Chinese),
                 QString::fromUtf8("主密码: 已锁定\n其他: 剩余7次（09:06:00 读取）"));
        // Counters of another layout are not reported.
        QCOMPARE(known.report({counters[1]}, Lang::English),
                 QStringLiteral("Other: 7 attempts left (read at 09:06:00)"));
    }

    void fuseReportEntries() {
        // One entry per fuse, FAB, CMA, PER; a byte other than '0' or '1' gives none.
        QCOMPARE(vemo::texts::fuse_report('0', '1', 'X', Lang::English),
                 std::string("FAB = 0x30, fused\r\n\r\nCMA = 0x31, unfused\r\n\r\n"));
        QCOMPARE(vemo::texts::fuse_report('1', 'X', '0', Lang::Chinese),
                 std::string("FAB = 0x31, 未熔断\r\n\r\nPER = 0x30, 已熔断\r\n\r\n"));
    }

    void gridFiles() {
        Bytes bytes;
        // The largest value is 19 * 13 = 247, so the bytes run from 00 to F7 without wrapping or
        // repeating.
        for (int i = 0; i < 20; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i * 13));
        QVERIFY(format_for(QStringLiteral("/x/card.TXT")) == GridFormat::HexText);
        QVERIFY(format_for(QStringLiteral("card.hex")) == GridFormat::HexText);
        QVERIFY(format_for(QStringLiteral("card.bin")) == GridFormat::Binary);
        QVERIFY(format_for(QStringLiteral("card")) == GridFormat::Binary);
        const QByteArray text = grid_file(bytes, GridFormat::HexText, 16);
        QVERIFY(text.startsWith("00 0D 1A 27"));
        // At 16 to a line, 20 bytes make lines of 16 and 4, and the last one ends in a line break
        // too.
        QCOMPARE(text.count('\n'), 2);
        QVERIFY(text.endsWith("F7\n"));
        for (GridFormat f : {GridFormat::HexText, GridFormat::Binary}) {
            const ParsedGrid back = parse_grid_file(grid_file(bytes, f, 17), f, 256);
            QVERIFY(back.problem == ParsedGrid::Problem::None);
            QCOMPARE(back.bytes, bytes);
        }
        // Any blanks between pairs; pairs may run together.
        QCOMPARE(parse_grid_file("\tA2131091\r\n  ff\n", GridFormat::HexText, 256).bytes,
                 (Bytes{0xA2, 0x13, 0x10, 0x91, 0xFF}));
        QCOMPARE(parse_grid_file("", GridFormat::HexText, 256).bytes, Bytes{});
        const ParsedGrid bad = parse_grid_file("00 0x", GridFormat::HexText, 256);
        QVERIFY(bad.problem == ParsedGrid::Problem::NotHex);
        // For a bad digit, where is the index from 0: the x of "00 0x" stands at 4. The good pair
        // before it is not handed back.
        QCOMPARE(bad.where, 4);
        QVERIFY(bad.bytes.empty());
        QVERIFY(parse_grid_file("00 0", GridFormat::HexText, 256).problem ==
                ParsedGrid::Problem::OddDigits);
        const ParsedGrid big = parse_grid_file("00 01 02", GridFormat::HexText, 2);
        QVERIFY(big.problem == ParsedGrid::Problem::TooLong);
        // For a text that is too long, where matches the number of bytes found, 3, and not the
        // position of the first surplus pair, 6.
        QCOMPARE(big.where, 3);
        QVERIFY(parse_grid_file(QByteArray(265, '\0'), GridFormat::Binary, 264).problem ==
                ParsedGrid::Problem::TooLong);
    }
};

// This main creates no application object, so a test added here must not build widgets.
QTEST_APPLESS_MAIN(MemoryLogicTest)
#include "memory_logic_test.moc"
