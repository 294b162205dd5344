// vemo-3 against the virtual unit: the contactless container and its S50, S70, UltraLight and
// Type A / Type B CPU pages, and the ISO 15693 page.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>

#include "demo/pages/contactless_page.h"
#include "demo/pages/iso14443_cpu_page.h"
#include "demo/pages/iso15693_page.h"
#include "demo/pages/mifare_page.h"
#include "demo/pages/ultralight_page.h"
#include "demo/shell/shell_texts.h"
#include "procedures/mifare_image.h"
#include "tests/file_limits.h"
#include "tests/gui/gui_fixture.h"
#include "texts/mifare_text.h"
#include "texts/result_text.h"
#include "ui/apdu_history.h"
#include "ui/hex_grid.h"
#include "ui/response_view.h"

using namespace vemo::test;
using vemo::demo::MifareImage;
using vemo::ui::HexGrid;

namespace {

constexpr int kContactlessTab = 4;
constexpr int kIso15693Tab = 2;

}  // namespace

class ContactlessTest : public GuiFixture {
    Q_OBJECT

    ContactlessPage* container() const { return shown_page<ContactlessPage>(kContactlessTab); }
    // Brings `tab` of the container to the front and gives its page.
    template <class P>
    P* open(ContactlessPage::SubTab tab) {
        w->tabs()->setCurrentIndex(kContactlessTab);
        container()->sub_tabs()->setCurrentIndex(tab);
        return qobject_cast<P*>(container()->page_of(tab));
    }
    Iso15693Page* iso_page() const { return shown_page<Iso15693Page>(kIso15693Tab); }
    template <class T = QPushButton>
    static T* child(QWidget* root, const char* id) {
        return root->findChild<T*>(QString::fromLatin1(id));
    }
    // Clicks the push button `id` under `root` and waits for its call.
    bool press(QWidget* root, const char* id) {
        QPushButton* b = child(root, id);
        if (!b || !b->isEnabled()) return false;
        b->click();
        return idle();
    }
    // Feeds the card of file `card` to the antenna through the container's entry button.
    bool card_in_field(const char* card) {
        if (!press(container(), "1003")) return false;
        if (!control(QStringLiteral("insert %1").arg(QString::fromLatin1(card)))) return false;
        const bool in = QTest::qWaitFor(
            [this] {
                return sim->with_unit([](vemo::sim::Unit& u) { return u.card_in_channel(); });
            },
            5000);
        rec->clear();
        take_frames();
        return in;
    }
    const Recorder::Box& last_box() const { return rec->boxes.last(); }
    static QString row_text(HexGrid* g, int row) {
        QStringList cells;
        for (int c = 0; c < g->columnCount(); ++c)
            cells << g->cell_text(row, c);
        return cells.join(u' ');
    }
    // The image a dump saved in `path`.
    static std::optional<MifareImage> saved_image(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
        vemo::demo::Text error;
        auto image = vemo::demo::read_mifare_image(f.readAll().toStdString(), error);
        if (!image) qWarning("%s: %s", qPrintable(path), error.en.c_str());
        return image;
    }
    static QByteArray block_of(const MifareImage& image, int absolute) {
        return QByteArray(reinterpret_cast<const char*>(image.block(absolute)), 16);
    }
    static QByteArray file_bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool write_file(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // Verifies the transport key A of `sector` on a Mifare page.
    bool verify_transport_key(QWidget* page, const char* key_sector_id, const char* key_id,
                              const char* button_id, int sector) {
        child<QComboBox>(page, key_sector_id)->setCurrentIndex(sector);
        child<QLineEdit>(page, key_id)->setText(QStringLiteral("FFFFFFFFFFFF"));
        return press(page, button_id) && last_box().icon == BoxIcon::Information;
    }

    // The settings (the C-APDU history) go to a folder of this process's own.
    QTemporaryDir settings_dir_;

  private slots:
    void initTestCase() {
        QVERIFY(settings_dir_.isValid());
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
    }

    // ---- Container ----------------------------------------------------------------------

    void subTabsMadeWhenFirstShown() {
        ContactlessPage* c = container();
        QVERIFY(c);
        QCOMPARE(c->sub_tabs()->count(), 6);
        const char* names[] = {"S50", "S70", "UL", "TypeA CPU", "TypeB CPU", "IDCard"};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(c->sub_tabs()->tabText(i), QString::fromLatin1(names[i]));
        QCOMPARE(c->sub_tabs()->currentIndex(), 0);
        QVERIFY(c->made(ContactlessPage::S50));
        QVERIFY(!c->made(ContactlessPage::S70));
        QWidget* before = c->sub_tabs()->widget(ContactlessPage::S70);
        c->sub_tabs()->setCurrentIndex(ContactlessPage::S70);
        QVERIFY(c->made(ContactlessPage::S70));
        // Made once: the same page when it comes back.
        Page* s70 = c->page_of(ContactlessPage::S70);
        c->sub_tabs()->setCurrentIndex(0);
        c->sub_tabs()->setCurrentIndex(ContactlessPage::S70);
        QCOMPARE(c->page_of(ContactlessPage::S70), s70);
        QCOMPARE(c->sub_tabs()->widget(ContactlessPage::S70), before);
        // A page made later follows the language switch like the others.
        english(true);
        auto* ul = open<UltralightPage>(ContactlessPage::UltraLight);
        QCOMPARE(child(ul, "1325")->text(), QStringLiteral("Detect Card"));
        english(false);
        QCOMPARE(child(ul, "1325")->text(), u("寻卡"));
    }

    void detectionNamesTheCardAndBringsItsPage() {
        QVERIFY(connect_plain());
        struct Case {
            const char* card;
            bool english;
            const char* text;
            int tab;
        } cases[] = {
            {"mifare-s70", false, "非接触IC型号值 = 0x32\t\r\n\r\nMifare One(S70)",
             ContactlessPage::S70},
            {"ultralight", true, "Non-contacted ICC Type = 0x30\t\r\n\r\nMifare_UltraLight",
             ContactlessPage::UltraLight},
            {"typea-cpu", true,
             "Non-contacted ICC Type = 0x33\t\r\n\r\nMifare_Pro(X)(TYPEA, Non-Contacted CPU Card)",
             ContactlessPage::TypeACpu},
        };
        for (const Case& c : cases) {
            english(c.english);
            container()->sub_tabs()->setCurrentIndex(ContactlessPage::TypeBCpu);
            QVERIFY(card_in_field(c.card));
            QVERIFY(press(container(), "1007"));
            QCOMPARE(last_box().icon, BoxIcon::Information);
            QCOMPARE(last_box().text, u(c.text));
            QCOMPARE(w->status_text(), u(c.text));
            QCOMPARE(container()->sub_tabs()->currentIndex(), c.tab);
            QVERIFY(press(container(), "1005"));  // eject: no box
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(w->status_text(), u(c.english ? "\"Move to Noholding Position\" command "
                                                     "executed successfully"
                                                   : "\"移动卡到不夹卡位置\"命令执行成功"));
            QVERIFY(control("take"));
        }
    }

    // ---- S50 / S70 ----------------------------------------------------------------------

    // Sector 0F block 03 is absolute block 63, the trailer of the last sector; the grid marks
    // it and says its access conditions in words.
    void s50Sector0FBlock03ReadsBlock63() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50"));
        auto* page = open<MifarePage>(ContactlessPage::S50);
        QVERIFY(press(page, "1289"));
        QCOMPARE(last_box().text, u("S50卡寻卡成功"));
        QVERIFY(verify_transport_key(page, "1085", "1276", "1292", 15));
        QCOMPARE(last_box().text, u("S50卡检验密码"));
        child<QComboBox>(page, "1002")->setCurrentIndex(15);
        child<QComboBox>(page, "1008")->setCurrentIndex(3);
        QCOMPARE(child<QLabel>(page, "1279")->text(), u("S50卡片: 0F扇区的03块的数据"));
        QCOMPARE(child<QLabel>(page, "1294")->text(), u("(当前块: 0F 扇区的 03 块)"));
        page->grid()->set_bytes(200, QByteArray(16, '\x11'));  // cleared by the read
        take_frames();
        QVERIFY(press(page, "1009"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(int{frames[0][4]}, int{'3'});
        QCOMPARE(int{frames[0][5]}, 63);
        QCOMPARE(last_box().title, QStringLiteral("Information"));
        QCOMPARE(last_box().text, u("S50卡读当前块数据成功"));
        HexGrid* g = page->grid();
        QCOMPARE(row_text(g, 0).mid(18, 11), QStringLiteral("FF 07 80 69"));
        QCOMPARE(g->cell_text(12, 8), QString());
        QCOMPARE(g->row_mark(0), HexGrid::Mark::Special);
        const QString tip = g->cell(0)->toolTip();
        QVERIFY2(tip.startsWith(u("扇区尾块, 控制位 FF 07 80 69")), qPrintable(tip));
        QVERIFY2(tip.contains(u("尾块 (001): 密码A 写 A; 控制位 读 A, 写 A; 密码B 读 A, 写 A")),
                 qPrintable(tip));
        QVERIFY2(tip.endsWith(u("\n0F扇区 03块 (绝对块号 63)")), qPrintable(tip));
        english(true);
        QVERIFY2(g->cell(5)->toolTip().startsWith(QStringLiteral("Sector trailer, access bits")),
                 qPrintable(g->cell(5)->toolTip()));
        QCOMPARE(g->verticalHeaderItem(0)->toolTip(), g->cell(5)->toolTip());
        QCOMPARE(child<QLabel>(page, "1279")->text(),
                 QStringLiteral("S50 card: 0F Sector, 03 Block's data"));
        QCOMPARE(child<QLabel>(page, "1294")->text(),
                 QStringLiteral("(Current Block: 0F Sector, 03 Block)"));
    }

    // A value block initialised, increased and decreased through the page reads back with the
    // value and is marked as a value block; a block with half the format is flagged.
    void s50ValueBlockReadsBack() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50"));
        english(true);
        auto* page = open<MifarePage>(ContactlessPage::S50);
        QVERIFY(press(page, "1289"));
        QVERIFY(verify_transport_key(page, "1085", "1276", "1292", 1));
        child<QComboBox>(page, "1002")->setCurrentIndex(1);
        child<QComboBox>(page, "1008")->setCurrentIndex(1);
        child<QLineEdit>(page, "1278")->setText(QStringLiteral("64000000"));
        child<QLineEdit>(page, "1274")->setText(QStringLiteral("0A000000"));
        child<QLineEdit>(page, "1275")->setText(QStringLiteral("05000000"));
        const struct {
            const char* button;
            const char* text;
        } steps[] = {
            {"1013",
             "\"S50 Card Initialize value at current Block\"  command executed successfully"},
            {"1011", "\"S50 Card increase value at current Block\"  command executed successfully"},
            {"1012", "\"S50 Card decrease value at current Block\"  command executed successfully"},
            {"1009", "\"S50 Card Read current Block data\"  command executed successfully"},
        };
        for (const auto& s : steps) {
            QVERIFY(press(page, s.button));
            QCOMPARE(last_box().icon, BoxIcon::Information);
            QCOMPARE(last_box().text, QString::fromLatin1(s.text));
        }
        HexGrid* g = page->grid();
        QCOMPARE(row_text(g, 0).left(35), QStringLiteral("69 00 00 00 96 FF FF FF 69 00 00 00"));
        QCOMPARE(g->row_mark(0), HexGrid::Mark::Value);
        QVERIFY2(g->cell(3)->toolTip().startsWith(QStringLiteral("Value block: 105 (0x00000069)")),
                 qPrintable(g->cell(3)->toolTip()));

        // Spoil one copy of the value through the grid: written back, it reads back flagged.
        g->setCurrentCell(0, 8);
        QTest::keyClicks(g, QStringLiteral("6a"));
        QVERIFY(press(page, "1010"));
        QVERIFY(press(page, "1009"));
        QCOMPARE(g->cell_text(0, 8), QStringLiteral("6A"));
        QCOMPARE(g->row_mark(0), HexGrid::Mark::Malformed);
        QVERIFY(g->cell(0)->toolTip().startsWith(QStringLiteral("Malformed value block")));
    }

    void s70Sector05Block04IsRefusedWith201() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s70"));
        auto* page = open<MifarePage>(ContactlessPage::S70);
        QCOMPARE(child<QComboBox>(page, "1309")->count(), 40);
        QCOMPARE(child<QComboBox>(page, "1310")->count(), 16);
        child<QComboBox>(page, "1309")->setCurrentIndex(5);
        child<QComboBox>(page, "1310")->setCurrentIndex(4);
        QCOMPARE(child<QLabel>(page, "1295")->text(), u("S70卡片: 05扇区的04块的数据"));
        for (bool en : {false, true}) {
            english(en);
            rec->clear();
            QVERIFY(press(page, "1318"));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(last_box().icon, BoxIcon::Error);
            const QString text = QString::fromUtf8(
                vemo::texts::result_text(-201, en ? Lang::English : Lang::Chinese));
            QCOMPARE(last_box().text, text);
            QVERIFY(text.contains(QStringLiteral("-201")));
            QCOMPARE(w->status_text(), text);
            QVERIFY(take_frames().empty());
        }
        // The same sector's block 03 is its trailer and is read.
        QVERIFY(press(page, "1297"));
        QVERIFY(verify_transport_key(page, "1324", "1305", "1306", 5));
        child<QComboBox>(page, "1310")->setCurrentIndex(3);
        QVERIFY(press(page, "1318"));
        QCOMPARE(
            last_box().text,
            QStringLiteral("\"S70 Card Read current Block data\"  command executed successfully"));
        QCOMPARE(page->grid()->row_mark(0), HexGrid::Mark::Special);

        // The 4K card's image: 256 blocks, the large sectors' trailers at blocks 143 .. 255.
        child<QLineEdit>(page, "1305")->setText(QStringLiteral("FFFFFFFFFFFF"));
        QTemporaryDir dir;
        page->dump_to(dir.filePath(QStringLiteral("s70.mfi")));
        QVERIFY(idle());
        QCOMPARE(last_box().icon, BoxIcon::Information);
        const auto image = saved_image(dir.filePath(QStringLiteral("s70.mfi")));
        QVERIFY(image && image->four_k() && image->whole());
        QCOMPARE(block_of(*image, 143).mid(6, 4).toHex().toUpper(), QByteArray("FF078069"));
        QCOMPARE(page->grid()->rowCount(), 256);
        QCOMPARE(page->grid()->row_mark(143), HexGrid::Mark::Special);
        QCOMPARE(page->grid()->row_mark(142), HexGrid::Mark::None);
        QCOMPARE(page->grid()->row_mark(255), HexGrid::Mark::Special);
    }

    // Every input message of the block pages, in both languages, with the box reset where the
    // message says so; nothing is sent.
    void blockPageInputMessages() {
        QVERIFY(connect_plain());
        struct Case {
            const char* button;
            const char* combo;  // set to no selection
            const char* box;    // given a wrong text
            const char* reset;  // what the box holds afterwards
            const char* zh;
            const char* en;
        } cases[] = {
            {"1292", "1085", nullptr, nullptr, "不能得到要检验的扇区的序号",
             "Cann't get the sector Address to Verify Password"},
            {"1292", "1001", nullptr, nullptr, "不能得到要检验的密码类型",
             "Cann't get the password type"},
            {"1292", nullptr, "1276", "A1B2C3D4E5F6",
             "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入6个十六进制数据\r\n\r\n例如: "
             "A1B2C3D4E5F6",
             "Wrong Password data in  \"Password\"  TextBox \r\n\r\nPlease input 6 hexadecimal "
             "number in \"Password\" TextBox\r\n\r\nFor example: A1B2C3D4E5F6"},
            {"1009", "1002", nullptr, nullptr, "不能得到要读取的扇区的序号",
             "Cann't get the sector Address to Read Data"},
            {"1009", "1008", nullptr, nullptr, "不能得到要读取的块的序号",
             "Cann't get the block Address to Read Data"},
            {"1010", "1002", nullptr, nullptr, "不能得到要写入的扇区的序号",
             "Cann't get the sector Address to Write Data"},
            {"1010", "1008", nullptr, nullptr, "不能得到要写入的块的序号",
             "Cann't get the block Address to Write Data"},
            {"1011", "1002", nullptr, nullptr, "不能得到要增值的扇区的序号",
             "Cann't get the sector Address to Increase Value"},
            {"1011", "1008", nullptr, nullptr, "不能得到要增值的块的序号",
             "Cann't get the block Address to Increase value"},
            {"1012", "1002", nullptr, nullptr, "不能得到要减值的扇区的序号",
             "Cann't get the sector Address to Decrease Value"},
            {"1012", "1008", nullptr, nullptr, "不能得到要减值的块的序号",
             "Cann't get the block Address to Decrease value"},
            {"1013", "1002", nullptr, nullptr, "不能得到要初始化的扇区的序号",
             "Cann't get the sector Address to Initialize Value"},
            {"1013", "1008", nullptr, nullptr, "不能得到要初始化的块的序号",
             "Cann't get the block Address to initialize value"},
            {"1011", nullptr, "1274", "01000000",
             "错误的增值数据\r\n\r\n请在\"增值数(Hex)\"文本框中输入4个十六进制数据\r\n\r\n例如: "
             "01000000",
             "Wrong Increase Value in  \"Increase value(HEX)\"  TextBox \r\n\r\nPlease input 8 "
             "hexadecimal number in \"Increase Value(HEX)\" TextBox\r\n\r\nFor example: 01000000"},
            {"1012", nullptr, "1275", "01000000",
             "错误的减值数据\r\n\r\n请在\"减值数(Hex)\"文本框中输入4个十六进制数据\r\n\r\n例如: "
             "01000000",
             "Wrong Decrease Value in  \"Decrease value(HEX)\"  TextBox \r\n\r\nPlease input 8 "
             "hexadecimal number in \"Decrease Value(HEX)\" TextBox\r\n\r\nFor example: 01000000"},
            {"1013", nullptr, "1278", "00000000",
             "错误的初始化数据\r\n\r\n请在\"初始化值(Hex)\"文本框中输入4个十六进制数据\r\n\r\n例如:"
             " "
             "00000000",
             "Wrong Initial Value in  \"Initial value(HEX)\"  TextBox \r\n\r\nPlease input 8 "
             "hexadecimal number in \"Initial Value(HEX)\" TextBox\r\n\r\nFor example: 00000000"},
            {"1405", nullptr, "1435", "0000",
             "错误的地址数据\r\n\r\n请在\"地址(Hex)\"文本框中输入2个十六进制数据\r\n\r\n例如: 0000",
             "Wrong Address in  \"Address(HEX)\"  TextBox \r\n\r\nPlease input 4 hexadecimal "
             "number in \"Address(HEX)\" TextBox\r\n\r\nFor example: 0000"},
            {"1406", nullptr, "1436", "10",
             "错误的长度数据\r\n\r\n请在\"长度(Hex)\"文本框中输入1个十六进制数据\r\n\r\n例如: 10",
             "Wrong Length in  \"Length(HEX)\"  TextBox \r\n\r\nPlease input 2 hexadecimal number "
             "in \"Length(HEX)\" TextBox\r\n\r\nFor example: 10"},
        };
        auto* page = open<MifarePage>(ContactlessPage::S50);
        take_frames();
        for (bool en : {false, true}) {
            english(en);
            for (const Case& c : cases) {
                const QString where = QString::fromLatin1(c.button) + u(" ") +
                                      QString::fromLatin1(c.combo ? c.combo : c.box);
                auto* combo = c.combo ? child<QComboBox>(page, c.combo) : nullptr;
                if (combo) combo->setCurrentIndex(-1);
                // Too short, and the right length with a letter that is no hex digit.
                for (bool wrong : {true, false}) {
                    QLineEdit* box = c.box ? child<QLineEdit>(page, c.box) : nullptr;
                    if (!box && !wrong) continue;
                    if (box)
                        box->setText(wrong ? QString::fromLatin1(c.reset).left(1)
                                           : QString(QString::fromLatin1(c.reset).size(), u'G'));
                    rec->clear();
                    QVERIFY2(press(page, c.button), qPrintable(where));
                    QCOMPARE(rec->boxes.size(), 1);
                    QCOMPARE(last_box().icon, BoxIcon::Error);
                    QCOMPARE(last_box().title, QStringLiteral("Error"));
                    QCOMPARE(last_box().text, u(en ? c.en : c.zh));
                    if (box) QCOMPARE(box->text(), QString::fromLatin1(c.reset));
                }
                if (combo) combo->setCurrentIndex(0);
            }
        }
        QVERIFY(take_frames().empty());
        QVERIFY(rec->records.isEmpty());
    }

    // "Dump card…" saves the whole card; written back after a change it makes the card what the
    // image holds again, which a second dump shows.
    void dumpSavedAndLoadedBackEqualsCard() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50"));
        english(true);
        auto* page = open<MifarePage>(ContactlessPage::S50);
        QVERIFY(press(page, "1289"));
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("FFFFFFFFFFFF"));
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.mfi"));
        page->dump_to(first);
        QVERIFY(idle());
        QCOMPARE(last_box().icon, BoxIcon::Information);
        QCOMPARE(last_box().text,
                 QStringLiteral("\"Dump card\" command executed successfully, the whole card (64 "
                                "blocks) saved to ") +
                     first);
        const auto image = saved_image(first);
        QVERIFY(image && image->whole());
        QCOMPARE(block_of(*image, 1), QByteArray("VEMO TEST CARD  "));
        QCOMPARE(block_of(*image, 4).toHex(' ').toUpper(),
                 QByteArray("64 00 00 00 9B FF FF FF 64 00 00 00 04 FB 04 FB"));
        // Key A of each trailer is the key that opened it, not the zeros the card reads back.
        QCOMPARE(block_of(*image, 7).toHex().toUpper(),
                 QByteArray("FFFFFFFFFFFFFF078069FFFFFFFFFFFF"));
        // The grid shows the whole card with its marks.
        QVERIFY(page->card_view());
        QCOMPARE(page->grid()->rowCount(), 64);
        QCOMPARE(page->grid()->row_mark(4), HexGrid::Mark::Value);
        QCOMPARE(page->grid()->row_mark(8), HexGrid::Mark::Value);
        QCOMPARE(page->grid()->row_mark(11), HexGrid::Mark::Special);
        QCOMPARE(page->grid()->row_mark(1), HexGrid::Mark::None);

        // Change block 1 on the card.
        QVERIFY(verify_transport_key(page, "1085", "1276", "1292", 0));
        child<QComboBox>(page, "1002")->setCurrentIndex(0);
        child<QComboBox>(page, "1008")->setCurrentIndex(1);
        page->grid()->setCurrentCell(1, 0);
        QVERIFY(page->grid()->paste_text(QStringLiteral("00").repeated(16)));
        QVERIFY(press(page, "1010"));  // writes the block's own row of the card view
        QCOMPARE(last_box().icon, BoxIcon::Information);

        // Refused: the operator says no, a file that is no image, a cut image text, an image of
        // the other family.
        QString asked;
        page->set_confirmation([&](const QString& text) {
            asked = text;
            return false;
        });
        take_frames();
        page->load_from(first);
        QVERIFY(idle());
        QVERIFY(asked.startsWith(QStringLiteral("Write the 47 data blocks of the image ")));
        QVERIFY(asked.endsWith(
            QStringLiteral("\r\n\r\nWhat these blocks hold on the card now is overwritten.")));
        QVERIFY(take_frames().empty());
        const QByteArray text = file_bytes(first);
        const struct {
            const char* name;
            QByteArray content;
            const char* says;
        } wrong[] = {
            {"small.bin", QByteArray(1000, '\x08'), "holds 1000 bytes"},
            {"cut.mfi", text.left(text.indexOf("+Sector: 3") + 20),
             "a block is 32 hexadecimal digits"},
            {"s70.bin", QByteArray(4096, '\x08'), "holds the image of an S70 card"},
        };
        for (const auto& c : wrong) {
            const QString path = dir.filePath(QString::fromLatin1(c.name));
            QVERIFY(write_file(path, c.content));
            rec->clear();
            page->load_from(path);
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(last_box().icon, BoxIcon::Error);
            QVERIFY2(last_box().text.contains(QString::fromLatin1(c.says)),
                     qPrintable(last_box().text));
        }
        rec->clear();
        page->load_from(dir.path());
        QCOMPARE(last_box().text,
                 QStringLiteral("Cann't read the file %1: Is a directory").arg(dir.path()));
        QVERIFY(take_frames().empty());

        // With the trailers ticked, an image whose trailer has broken access bits is refused
        // before anything is sent.
        QByteArray broken = text;
        const QByteArray trailer = "FFFFFFFFFFFFFF078069FFFFFFFFFFFF";
        broken.replace(broken.indexOf(trailer), trailer.size(), "FFFFFFFFFFFFFF078169FFFFFFFFFFFF");
        const QString bad = dir.filePath(QStringLiteral("bad-trailer.mfi"));
        QVERIFY(write_file(bad, broken));
        child<QCheckBox>(page, "trailers")->setChecked(true);
        rec->clear();
        page->load_from(bad);
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(last_box().icon, BoxIcon::Error);
        QVERIFY(
            last_box().text.startsWith(QStringLiteral("The access bits of sector 00's trailer")));
        QCOMPARE(page->grid()->row_mark(3), HexGrid::Mark::Malformed);
        QVERIFY(take_frames().empty());
        child<QCheckBox>(page, "trailers")->setChecked(false);

        // Confirmed: the data blocks go back (no trailers, not the maker's block).  Block 8 is a
        // value block that only key B may write: key A's write is refused and key B's taken.
        page->set_confirmation([](const QString&) { return true; });
        page->load_from(first);
        QVERIFY(idle());
        QCOMPARE(last_box().icon, BoxIcon::Information);
        QCOMPARE(last_box().text,
                 QStringLiteral("\"Load image\" command executed successfully, 47 blocks written"));
        const QString second = dir.filePath(QStringLiteral("second.mfi"));
        page->dump_to(second);
        QVERIFY(idle());
        QCOMPARE(file_bytes(second), text);
    }

    // A card issued with keys of its own: the dump keeps both keys of every trailer, and a
    // write-back with the trailers leaves every sector open with them.  The confirmation names
    // the keys and access bits written.
    void dumpKeepsKeysThroughAWriteBackWithTrailers() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50-keys"));
        english(true);
        auto* page = open<MifarePage>(ContactlessPage::S50);
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("A0A1A2A3A4A5"));
        child<QLineEdit>(page, "keys")
            ->setText(QStringLiteral("FFFFFFFFFFFF,B0B1B2B3B4B5 112233445566 665544332211 "
                                     "D3F7D3F7D3F7 000000000000 0A0B0C0D0E0F 5A5A5A5A5A5A "
                                     "A5A5A5A5A5A5"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keys.mfi"));
        page->dump_to(path);
        QVERIFY(idle());
        QCOMPARE(last_box().icon, BoxIcon::Information);
        const auto image = saved_image(path);
        QVERIFY(image && image->whole());
        QCOMPARE(block_of(*image, 19).toHex().toUpper(),
                 QByteArray("0000000000007F0788690A0B0C0D0E0F"));
        // Change sector 1's block 0 (key A writes it), then write the image back with trailers.
        QVERIFY(press(page, "1289"));
        child<QComboBox>(page, "1085")->setCurrentIndex(1);
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("112233445566"));
        QVERIFY(press(page, "1292"));
        child<QComboBox>(page, "1002")->setCurrentIndex(1);
        child<QComboBox>(page, "1008")->setCurrentIndex(0);
        page->grid()->setCurrentCell(4, 0);
        QVERIFY(page->grid()->paste_text(QStringLiteral("00").repeated(16)));
        QVERIFY(press(page, "1010"));
        QCOMPARE(last_box().icon, BoxIcon::Information);
        child<QCheckBox>(page, "trailers")->setChecked(true);
        QString asked;
        page->set_confirmation([&](const QString& text) {
            asked = text;
            return true;
        });
        page->load_from(path);
        QVERIFY(idle());
        QVERIFY2(asked.contains(QStringLiteral(
                     "to the card (and 16 sector trailers, which change keys and access bits)?"
                     "\r\n\r\nThe trailers written:\r\n"
                     "Sector 00: key A A0A1A2A3A4A5, access bits 7F 07 88 69, key B B0B1B2B3B4B5"
                     "\r\nSector 01: key A 112233445566, access bits 7F 07 88 69, key B "
                     "665544332211\r\n")),
                 qPrintable(asked));
        QVERIFY(asked.contains(
            QStringLiteral("\r\nSectors 06-0F: key A FFFFFFFFFFFF, access bits FF 07 80 69, key B "
                           "FFFFFFFFFFFF\r\n\r\nWhat these blocks")));
        QCOMPARE(last_box().text,
                 QStringLiteral("\"Load image\" command executed successfully, 63 blocks written"));
        // Each key still opens its sector, through the page.
        const struct {
            int sector, type;
            const char* key;
        } keys[] = {{0, 0, "A0A1A2A3A4A5"}, {0, 1, "B0B1B2B3B4B5"}, {4, 0, "000000000000"},
                    {4, 1, "0A0B0C0D0E0F"}, {5, 1, "A5A5A5A5A5A5"}, {9, 0, "FFFFFFFFFFFF"}};
        for (const auto& k : keys) {
            QVERIFY(press(page, "1289"));
            child<QComboBox>(page, "1085")->setCurrentIndex(k.sector);
            child<QComboBox>(page, "1001")->setCurrentIndex(k.type);
            child<QLineEdit>(page, "1276")->setText(QString::fromLatin1(k.key));
            QVERIFY(press(page, "1292"));
            QVERIFY2(last_box().icon == BoxIcon::Information, k.key);
        }
        child<QComboBox>(page, "1001")->setCurrentIndex(0);
        child<QComboBox>(page, "1085")->setCurrentIndex(1);
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("112233445566"));
        QVERIFY(press(page, "1289"));
        QVERIFY(press(page, "1292"));
        QVERIFY(press(page, "1009"));
        QCOMPARE(row_text(page->grid(), 4).left(11), QStringLiteral("53 45 43 54"));
    }

    // Keys missing: sector 3 opens with none, sector 4's key B stays hidden.  The image is not
    // whole: saved only when the operator agrees, with "--" where bytes were not read; its
    // write-back leaves those trailers alone and says so.
    void partialDumpSavedOnlyWhenAgreed() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50-keys"));
        english(true);
        auto* page = open<MifarePage>(ContactlessPage::S50);
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("FFFFFFFFFFFF"));
        child<QLineEdit>(page, "keys")
            ->setText(QStringLiteral("A0A1A2A3A4A5 B0B1B2B3B4B5 112233445566 665544332211 "
                                     "000000000000 5A5A5A5A5A5A A5A5A5A5A5A5"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("partial.mfi"));
        QString asked;
        page->set_confirmation([&](const QString& text) {
            asked = text;
            return false;
        });
        const QString missing = QStringLiteral(
            "The image is not whole, sectors missing bytes: 03-04 (2 of 16):\r\n"
            "Sector 03: no key opens it (the card answered 0x04)\r\n"
            "Sector 04: key B is not known (the access bits hide it, and none of the keys is key "
            "B)");
        page->dump_to(path);
        QVERIFY(idle());
        QCOMPARE(asked, missing + QStringLiteral("\r\n\r\nSave the partial image to ") + path +
                            QStringLiteral("?\r\n\r\nThe bytes not read are marked \"--\"; a "
                                           "write-back leaves them alone."));
        QCOMPARE(last_box().icon, BoxIcon::Information);
        QCOMPARE(last_box().text,
                 QStringLiteral("\"Dump card\" command finished, the image is not whole and was "
                                "not saved\r\n\r\n") +
                     missing);
        QVERIFY(!QFile::exists(path));
        // The grid shows what was read, "--" for the rest; sector 4's trailer is still read by
        // its access bits.
        HexGrid* g = page->grid();
        QCOMPARE(row_text(g, 12), QStringList(16, QStringLiteral("--")).join(u' '));
        QCOMPARE(row_text(g, 19).right(17), QStringLiteral("-- -- -- -- -- --"));
        QCOMPARE(g->row_mark(19), HexGrid::Mark::Special);

        page->set_confirmation([](const QString&) { return true; });
        page->dump_to(path);
        QVERIFY(idle());
        QCOMPARE(last_box().text,
                 QStringLiteral("\"Dump card\" command finished, the partial image saved to ") +
                     path + QStringLiteral("\r\n\r\n") + missing);
        const auto image = saved_image(path);
        QVERIFY(image && !image->whole());
        QVERIFY(file_bytes(path).contains("\n# Sector 03: no key opens it"));

        child<QCheckBox>(page, "trailers")->setChecked(true);
        page->set_confirmation([&](const QString& text) {
            asked = text;
            return true;
        });
        const QString not_written = QStringLiteral(
            "Sector 03: not written, the image does not hold its data blocks\r\n"
            "Sector 03: trailer not written, the image does not know its key A\r\n"
            "Sector 04: trailer not written, the image does not know its key B");
        page->load_from(path);
        QVERIFY(idle());
        QVERIFY2(asked.startsWith(QStringLiteral("Write the 44 data blocks of the image ")),
                 qPrintable(asked));
        QVERIFY2(asked.contains(QStringLiteral("\r\n\r\nNot written:\r\n") + not_written +
                                QStringLiteral("\r\n\r\nWhat these")),
                 qPrintable(asked));
        QCOMPARE(last_box().icon, BoxIcon::Error);
        QCOMPARE(last_box().text,
                 QStringLiteral("\"Load image\" command finished, 58 blocks written; not written, "
                                "or not as the image says:\r\n") +
                     not_written);
        // Sector 4 keeps its key B.
        QVERIFY(press(page, "1289"));
        child<QComboBox>(page, "1085")->setCurrentIndex(4);
        child<QComboBox>(page, "1001")->setCurrentIndex(1);
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("0A0B0C0D0E0F"));
        QVERIFY(press(page, "1292"));
        QCOMPARE(last_box().icon, BoxIcon::Information);
    }

    // The save goes through a temporary file beside the target: what it cannot replace (a
    // folder, a named pipe) is refused, a folder that does not exist gives the system's reason,
    // and a failed save leaves the old file as it was.
    void dumpSaveRefusesWhatItCannotReplace() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50"));
        english(true);
        auto* page = open<MifarePage>(ContactlessPage::S50);
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("FFFFFFFFFFFF"));
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString missing = dir.filePath(QStringLiteral("no-such-folder/card.mfi"));
        const struct {
            QString path;
            QString reason;
        } cases[] = {{dir.path(), QStringLiteral("Is a directory")},
                     {fifo, QStringLiteral("not a regular file")},
                     {missing, QStringLiteral("No such file or directory")}};
        for (const auto& c : cases) {
            rec->clear();
            page->dump_to(c.path);
            QVERIFY(idle());
            QCOMPARE(last_box().icon, BoxIcon::Error);
            QVERIFY2(last_box().text.startsWith(QStringLiteral("Cann't write the file ") + c.path +
                                                QStringLiteral(": ")),
                     qPrintable(last_box().text));
            QVERIFY2(last_box().text.contains(c.reason), qPrintable(last_box().text));
            QCOMPARE(w->status_text(), last_box().text);
        }
        // Replaced whole: the old content is gone, no temporary file is left.
        const QString path = dir.filePath(QStringLiteral("card.mfi"));
        QVERIFY(write_file(path, QByteArray(5000, 'x')));
        page->dump_to(path);
        QVERIFY(idle());
        QCOMPARE(last_box().icon, BoxIcon::Information);
        QVERIFY(saved_image(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    // After a refused authentication the card stops: the message says that every command gets
    // 0x03 until the card is detected again, and the 0x03 that follows says why.
    void failedAuthenticationSaysTheCardStops() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50"));
        auto* page = open<MifarePage>(ContactlessPage::S50);
        for (bool en : {true, false}) {
            english(en);
            const Lang lang = en ? Lang::English : Lang::Chinese;
            QVERIFY(press(page, "1289"));
            child<QLineEdit>(page, "1276")->setText(QStringLiteral("A1B2C3D4E5F6"));
            QVERIFY(press(page, "1292"));
            QCOMPARE(last_box().icon, BoxIcon::Error);
            QCOMPARE(last_box().text,
                     QString::fromStdString(vemo::texts::mifare_card_result_text(0x04, lang)));
            QVERIFY(last_box().text.startsWith(
                QString::fromStdString(vemo::texts::result_text(0x04, lang))));
            QVERIFY(press(page, "1009"));
            QCOMPARE(last_box().text,
                     QString::fromStdString(vemo::texts::mifare_card_result_text(0x03, lang)));
            QCOMPARE(w->status_text(), last_box().text);
            // Detected again, the card answers.
            QVERIFY(press(page, "1289"));
            QVERIFY(verify_transport_key(page, "1085", "1276", "1292", 0));
        }
        const QString en =
            QString::fromStdString(vemo::texts::mifare_card_result_text(0x04, Lang::English));
        QVERIFY(en.contains(
            QStringLiteral("every command gives 0x03 until the card is detected again")));
    }

    // A dump that cannot be saved whole (a size limit stands for a full disk) leaves the old file
    // as it was and nothing beside it; the box names the system's reason.  A named pipe is
    // refused without being opened.
    void dumpThatCannotBeSavedKeepsTheOldFile() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("mifare-s50"));
        english(true);
        auto* page = open<MifarePage>(ContactlessPage::S50);
        QVERIFY(press(page, "1289"));
        child<QLineEdit>(page, "1276")->setText(QStringLiteral("FFFFFFFFFFFF"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("card.bin"));
        const QByteArray old(1024, 'o');
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        {
            vemo::test::FileSizeLimit size(100);
            QVERIFY(size.ok());
            page->dump_to(path);
            QVERIFY(idle());
        }
        QCOMPARE(last_box().icon, BoxIcon::Error);
        QVERIFY2(last_box().text.startsWith(QStringLiteral("Cann't write the file ") + path) &&
                     last_box().text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(last_box().text));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        f.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"card.bin"}));

        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        page->dump_to(pipe);
        QVERIFY(idle());
        QCOMPARE(last_box().icon, BoxIcon::Error);
        QVERIFY2(last_box().text.contains(QStringLiteral("not a regular file")),
                 qPrintable(last_box().text));
    }

    // ---- UltraLight ---------------------------------------------------------------------

    void ultralightReadsAndWritesFourPages() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("ultralight"));
        auto* page = open<UltralightPage>(ContactlessPage::UltraLight);
        QVERIFY(press(page, "1325"));
        QCOMPARE(last_box().text, u("UL卡寻卡成功"));
        QVERIFY(press(page, "1329"));
        QCOMPARE(child<QLineEdit>(page, "1327")->text(),
                 QStringLiteral("0x04 0xA2 0x3B 0x5C 0x6D 0x7E 0x80"));
        child<QComboBox>(page, "1332")->setCurrentIndex(4);
        QVERIFY(press(page, "1333"));
        QCOMPARE(row_text(page->grid(), 0).left(23), QStringLiteral("56 45 4D 4F 20 55 4C 20"));
        page->grid()->setCurrentCell(0, 0);
        QTest::keyClicks(page->grid(), QStringLiteral("cafe0102"));
        QVERIFY(press(page, "1334"));
        QCOMPARE(last_box().text, u("Ul卡写当前块数据成功"));
        QVERIFY(press(page, "1333"));
        QCOMPARE(row_text(page->grid(), 0).left(23), QStringLiteral("CA FE 01 02 20 55 4C 20"));
        english(true);
        QStringList captions;
        for (QLabel* l : page->findChildren<QLabel*>())
            captions << l->text();
        QVERIFY2(captions.contains(QStringLiteral("Utral Light Card: 04 Sector's data")),
                 qPrintable(captions.join(u'|')));
        QVERIFY(captions.contains(QStringLiteral("(Current Block: 04 Sector)")));
    }

    // ---- Type A / Type B CPU ------------------------------------------------------------

    void typeACpuActivationAndApdus() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("typea-cpu"));
        auto* page = open<Iso14443CpuPage>(ContactlessPage::TypeACpu);
        // The answer-to-activation and PPS buttons are greyed on the Type A page.
        QVERIFY(!child(page, "1008")->isEnabled());
        QVERIFY(!child(page, "1004")->isEnabled());
        QVERIFY(child<QCheckBox>(page, "1443")->isChecked());
        QVERIFY(press(page, "1003"));
        QCOMPARE(last_box().text, u("激活卡片成功"));
        QVERIFY2(page->information()->text().startsWith(QStringLiteral("ATR: ")),
                 qPrintable(page->information()->text()));
        QVERIFY(page->information()->text().contains(QStringLiteral("78 91 70 02 56 45 4D 4F")));

        // Odd length and a blank: refused, nothing sent, the first entry selected.
        vemo::ui::ApduHistory* h = page->history();
        english(true);
        for (const char* bad : {"0084000", "00A4 0400", ""}) {
            rec->clear();
            take_frames();
            h->setEditText(QString::fromLatin1(bad));
            QVERIFY(press(page, "1006"));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(last_box().icon, BoxIcon::Error);
            QCOMPARE(last_box().text,
                     QStringLiteral("Input wrong data in \"C-APDU\" ComboBox\r\n\r\nPlease input "
                                    "data (hexadeimal number)"));
            QVERIFY(take_frames().empty());
            QCOMPARE(h->currentIndex(), 0);
        }
        // SELECT of the application: a new command goes on top; the answer is decoded.
        rec->clear();
        h->setEditText(QStringLiteral("00A4040006F056454D4F01"));
        QVERIFY(press(page, "1006"));
        QVERIFY(rec->boxes.isEmpty());  // no box for an APDU
        QCOMPARE(w->status_text(), QStringLiteral("\"APDU\"  command executed successfully"));
        QCOMPARE(h->itemText(0), QStringLiteral("00A4040006F056454D4F01"));
        QVERIFY2(page->response()->text().trimmed().endsWith(QStringLiteral("90 00")),
                 qPrintable(page->response()->text()));
        // READ RECORD 1 of SFI 1: a record template, shown as a tree.
        h->setEditText(QStringLiteral("00B2010C00"));
        QVERIFY(press(page, "1006"));
        QCOMPARE(h->itemText(0), QStringLiteral("00B2010C00"));
        QCOMPARE(h->itemText(1), QStringLiteral("00A4040006F056454D4F01"));
        QVERIFY2(page->response()->text().startsWith(QStringLiteral("70 0E 5A 08 12 34")),
                 qPrintable(page->response()->text()));
        QCOMPARE(page->response()->tree()->topLevelItemCount(), 1);
        QCOMPARE(page->response()->tree()->topLevelItem(0)->text(0), QStringLiteral("70"));
        QCOMPARE(page->response()->tree()->topLevelItem(0)->child(0)->text(0),
                 QStringLiteral("5A"));
        QVERIFY(press(page, "1005"));
        QCOMPARE(last_box().text,
                 QStringLiteral("\"TypeA Deselect\"  command executed successfully"));

        // The history outlives the window, and its last entry clears it.
        w->close_port();
        rec.reset();
        w.reset();
        w = std::make_unique<MainWindow>();
        rec = std::make_unique<Recorder>(*w);
        w->install_reporter(rec.get());
        auto* again = open<Iso14443CpuPage>(ContactlessPage::TypeACpu);
        QCOMPARE(
            again->history()->commands(),
            (QStringList{QStringLiteral("00B2010C00"), QStringLiteral("00A4040006F056454D4F01"),
                         QStringLiteral("0084000008")}));
        QVERIFY(QSettings().fileName().startsWith(settings_dir_.path()));
        const int clear_entry = again->history()->count() - 1;
        QCOMPARE(again->history()->itemText(clear_entry),
                 QStringLiteral("Clear History Record......"));
        again->history()->setCurrentIndex(clear_entry);
        emit again->history()->activated(clear_entry);
        QCOMPARE(again->history()->commands(), QStringList{QStringLiteral("0084000008")});
        QCOMPARE(again->history()->currentIndex(), 0);
    }

    void typeBCpuActivationPpsAndHalt() {
        QVERIFY(connect_plain());
        QVERIFY(card_in_field("typeb-cpu"));
        english(true);
        auto* page = open<Iso14443CpuPage>(ContactlessPage::TypeBCpu);
        QVERIFY(child(page, "1413")->isEnabled());
        QVERIFY(child(page, "1409")->isEnabled());
        QVERIFY(press(page, "1408"));
        QCOMPARE(last_box().text, QStringLiteral("Activate card successfully"));
        QVERIFY2(page->information()->text().startsWith(QStringLiteral("UID: 50 1A 2B 3C 4D")),
                 qPrintable(page->information()->text()));
        take_frames();
        child<QLineEdit>(page, "1446")->setText(QStringLiteral("11"));
        QVERIFY(press(page, "1409"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        QCOMPARE(last_box().text,
                 QStringLiteral("\"PPS Request Command\"  command executed successfully"));
        child<QLineEdit>(page, "1446")->setText(QStringLiteral("G1"));
        QVERIFY(press(page, "1409"));
        QCOMPARE(last_box().icon, BoxIcon::Error);
        QVERIFY(take_frames().empty());
        // Without link.
        child<QCheckBox>(page, "1444")->setChecked(false);
        page->history()->setEditText(QStringLiteral("00A4040006F056454D4F02"));
        QVERIFY(press(page, "1410"));
        const auto apdu = take_frames();
        QCOMPARE(apdu.size(), std::size_t{1});
        QCOMPARE(int{apdu[0][5]}, int{'0'});
        english(false);
        QVERIFY(press(page, "1411"));
        QCOMPARE(last_box().text, u("Deselect 命令成功"));
        english(true);
        QVERIFY(press(page, "1408"));
        QVERIFY(press(page, "1412"));
        QCOMPARE(last_box().text, QStringLiteral("\"TypeB Halt\"  command executed successfully"));
    }

    // ---- ISO 15693 ----------------------------------------------------------------------

    void iso15693PageCommandsAndCardError0x12() {
        QVERIFY(connect_plain());
        Iso15693Page* page = iso_page();
        QVERIFY(page);
        w->tabs()->setCurrentIndex(kIso15693Tab);
        QVERIFY(press(page, "1005"));  // feed to the antenna
        QVERIFY(control("insert iso15693-tag"));
        QVERIFY(QTest::qWaitFor(
            [this] {
                return sim->with_unit([](vemo::sim::Unit& u) { return u.card_in_channel(); });
            },
            5000));
        QVERIFY(press(page, "1003"));
        QCOMPARE(child<QLineEdit>(page, "1019")->text(), QStringLiteral("E004015012345678"));
        QCOMPARE(w->status_text(), u("获取UID成功!"));
        QVERIFY(press(page, "1004"));
        QVERIFY(page->display()->toPlainText().startsWith(u("实际读取块数为：1，读取数据如下\n")));
        QVERIFY(press(page, "1007"));
        QVERIFY(page->display()->toPlainText().endsWith(u("每块写入的数据均为：01020304")));
        QVERIFY(press(page, "1004"));
        QVERIFY(page->display()->toPlainText().endsWith(QStringLiteral("01 02 03 04 ")));
        QVERIFY(press(page, "1008"));
        QVERIFY(page->display()->toPlainText().startsWith(u("卡片信息：\n标志字节1：")));

        // Block 3 is locked: the card's error 0x12 with its text, in both languages.
        child<QLineEdit>(page, "1466")->setText(QStringLiteral("3"));
        for (bool en : {false, true}) {
            english(en);
            rec->clear();
            QVERIFY(press(page, "1007"));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(last_box().icon, BoxIcon::Error);
            QCOMPARE(last_box().text,
                     en ? u("The block is locked, its content cannot change, ISO 15693 error code "
                            "\"0x12\"!")
                        : u("规定块被锁，其内容不能改变,15693错误代码\"0x12\"!"));
            QCOMPARE(w->status_text(), last_box().text);
        }
        english(false);

        // With the UID ticked: the commands address the tag.
        child<QCheckBox>(page, "1459")->setChecked(true);
        QVERIFY(press(page, "1014"));
        QCOMPARE(w->status_text(), u("选择卡成功!"));
        QVERIFY(press(page, "1016"));
        QVERIFY(
            page->display()->toPlainText().startsWith(u("实际读取保护位数为：4，读取数据如下")));
    }

    // The ISO 15693 page's checks: plain boxes and "提示：" boxes, and nothing sent.
    void iso15693PageChecks() {
        QVERIFY(connect_plain());
        Iso15693Page* page = iso_page();
        struct Case {
            bool tick;
            const char* box;
            const char* text;  // put into `box`
            const char* button;
            const char* title;  // nullptr: the program's caption
            const char* message;
        } cases[] = {
            {true, "1019", "E00401", "1004", nullptr, "请输入UID"},
            {false, "1020", "0102", "1007", nullptr, "请输入8字节待写入的HEX数据!"},
            {false, "1022", "", "1016", nullptr, "请输入要读的安全位起始块和块数!"},
            {false, nullptr, nullptr, "1009", "提示：", "锁定块必需带UID，请勾选上\"是否带UID\"!"},
            {false, nullptr, nullptr, "1011", "提示：", "写AFI必需带UID，请勾选上\"是否带UID\"!"},
            {false, nullptr, nullptr, "1013", "提示：", "锁定AFI必需带UID，请勾选上\"是否带UID\"!"},
            {false, nullptr, nullptr, "1017", "提示：",
             "锁定DSFID必需带UID，请勾选上\"是否带UID\"!"},
            {false, nullptr, nullptr, "1018", "提示：",
             "锁定DSFID必需带UID，请勾选上\"是否带UID\"!"},
            {false, nullptr, nullptr, "1014", "提示：", "选择卡必需带UID，请勾选上\"是否带UID\"!"},
            {true, "1467", "", "1011", nullptr, "请输入要写入AFI数据!"},
            {true, "1468", "", "1017", nullptr, "请输入要写入的DSFID数据!"},
        };
        take_frames();
        for (const Case& c : cases) {
            child<QCheckBox>(page, "1459")->setChecked(c.tick);
            child<QLineEdit>(page, "1019")
                ->setText(c.tick && std::strcmp(c.button, "1004") != 0
                              ? QStringLiteral("E004015012345678")
                              : QString());
            QString before;
            if (c.box) {
                before = child<QLineEdit>(page, c.box)->text();
                child<QLineEdit>(page, c.box)->setText(QString::fromLatin1(c.text));
            }
            rec->clear();
            QVERIFY(press(page, c.button));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(last_box().title, c.title ? u(c.title) : u(vemo::demo::text::kCaption.zh));
            QCOMPARE(last_box().text, u(c.message));
            if (c.box) child<QLineEdit>(page, c.box)->setText(before);
        }
        QVERIFY(take_frames().empty());

        // Typed characters the box does not take are removed at once; lower-case hexadecimal
        // digits are taken and shown upper case.
        auto* uid = child<QLineEdit>(page, "1019");
        uid->clear();
        uid->setFocus();
        QTest::keyClicks(uid, QStringLiteral("E0g4a-Z1f"));
        QCOMPARE(uid->text(), QStringLiteral("E04A1F"));
        auto* pattern = child<QLineEdit>(page, "1020");
        pattern->clear();
        QTest::keyClicks(pattern, QStringLiteral("1f2e3d4c"));
        QCOMPARE(pattern->text(), QStringLiteral("1F2E3D4C"));
        auto* start = child<QLineEdit>(page, "1462");
        start->clear();
        QTest::keyClicks(start, QStringLiteral("1a2b3"));
        QCOMPARE(start->text(), QStringLiteral("123"));
    }

    // ---- Layout and screenshots ---------------------------------------------------------

    // Every sub-page of the container fits at 1280 x 720 in both languages, and each page is
    // written with data in it to the artifacts folder: contactless-<page>-<language>.png.
    void pagesFitAndScreenshots() {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(connect_plain());
        w->resize(1280, 720);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Data in the pages: a dumped S50 card (a sector no key opened), an S70 trailer,
        // UltraLight pages, APDU answers and an ISO 15693 read.
        QVERIFY(card_in_field("mifare-s50-keys"));
        auto* s50 = open<MifarePage>(ContactlessPage::S50);
        QVERIFY(press(s50, "1289"));
        QVERIFY(press(s50, "1291"));
        child<QLineEdit>(s50, "1276")->setText(QStringLiteral("FFFFFFFFFFFF"));
        child<QLineEdit>(s50, "keys")
            ->setText(QStringLiteral("A0A1A2A3A4A5 B0B1B2B3B4B5 112233445566 665544332211"));
        s50->set_confirmation([](const QString&) { return false; });
        QTemporaryDir tmp;
        s50->dump_to(tmp.filePath(QStringLiteral("s50.mfi")));
        QVERIFY(idle());
        QCOMPARE(s50->grid()->cell_text(12, 0), QStringLiteral("--"));
        QVERIFY(press(container(), "1005"));
        QVERIFY(control("take"));
        const struct {
            const char* card;
            int tab;
        } cards[] = {{"mifare-s70", ContactlessPage::S70},
                     {"ultralight", ContactlessPage::UltraLight},
                     {"typea-cpu", ContactlessPage::TypeACpu},
                     {"typeb-cpu", ContactlessPage::TypeBCpu}};
        for (const auto& c : cards) {
            QVERIFY(card_in_field(c.card));
            Page* p = open<Page>(static_cast<ContactlessPage::SubTab>(c.tab));
            switch (c.tab) {
                case ContactlessPage::S70:
                    QVERIFY(press(p, "1297"));
                    QVERIFY(press(p, "1300"));
                    QVERIFY(verify_transport_key(p, "1324", "1305", "1306", 0));
                    child<QComboBox>(p, "1310")->setCurrentIndex(3);
                    QVERIFY(press(p, "1318"));
                    break;
                case ContactlessPage::UltraLight:
                    QVERIFY(press(p, "1325"));
                    QVERIFY(press(p, "1329"));
                    child<QComboBox>(p, "1332")->setCurrentIndex(4);
                    QVERIFY(press(p, "1333"));
                    break;
                case ContactlessPage::TypeACpu:
                    QVERIFY(press(p, "1003"));
                    qobject_cast<Iso14443CpuPage*>(p)->history()->setEditText(
                        QStringLiteral("00A4040006F056454D4F01"));
                    QVERIFY(press(p, "1006"));
                    break;
                case ContactlessPage::TypeBCpu:
                    QVERIFY(press(p, "1408"));
                    qobject_cast<Iso14443CpuPage*>(p)->history()->setEditText(
                        QStringLiteral("00B0810000"));
                    QVERIFY(press(p, "1410"));
                    break;
            }
            QVERIFY(press(container(), "1005"));
            QVERIFY(control("take"));
        }
        w->tabs()->setCurrentIndex(kIso15693Tab);
        QVERIFY(press(iso_page(), "1005"));
        QVERIFY(control("insert iso15693-tag"));
        QVERIFY(QTest::qWaitFor(
            [this] {
                return sim->with_unit([](vemo::sim::Unit& u) { return u.card_in_channel(); });
            },
            5000));
        QVERIFY(press(iso_page(), "1003"));
        child<QLineEdit>(iso_page(), "1463")->setText(QStringLiteral("4"));
        QVERIFY(press(iso_page(), "1004"));

        const char* names[] = {"s50", "s70", "ul", "typea", "typeb", "idcard"};
        for (bool en : {false, true}) {
            english(en);
            const QString lang = en ? QStringLiteral("en") : QStringLiteral("zh");
            for (int i = 0; i < ContactlessPage::SubTabCount; ++i) {
                open<Page>(static_cast<ContactlessPage::SubTab>(i));
                QTest::qWait(0);
                const QStringList cut = cut_captions(w.get());
                QVERIFY2(cut.isEmpty(), qPrintable(QString::fromLatin1(names[i]) + u(" ") + lang +
                                                   u(": ") + cut.join(QStringLiteral("; "))));
                QVERIFY(w->grab().save(
                    dir + QStringLiteral("/contactless-%1-%2.png").arg(names[i], lang)));
            }
            w->tabs()->setCurrentIndex(kIso15693Tab);
            QVERIFY(press(iso_page(), "1004"));  // the display in this language
            QTest::qWait(0);
            const QStringList cut = cut_captions(w.get());
            QVERIFY2(cut.isEmpty(),
                     qPrintable(u("iso15693 ") + lang + u(": ") + cut.join(QStringLiteral("; "))));
            QVERIFY(w->grab().save(dir + QStringLiteral("/contactless-iso15693-%1.png").arg(lang)));
        }
    }
};

QTEST_MAIN(ContactlessTest)
#include "contactless_test.moc"
