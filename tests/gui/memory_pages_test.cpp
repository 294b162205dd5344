// vemo-3 against the virtual unit: the memory-card pages inside the contact IC page (input
// checks, area lists, the AT1604 layout, read/grid/write on every chip, the SLE4442 error
// counter, confirmations, detection, the card map, grid files, screenshots).
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "demo/pages/at102_page.h"
#include "demo/pages/at1604_page.h"
#include "demo/pages/at1608_page.h"
#include "demo/pages/at24xx_page.h"
#include "demo/pages/at45041_page.h"
#include "demo/pages/contact_page.h"
#include "demo/pages/sle4428_page.h"
#include "demo/pages/sle4442_page.h"
#include "tests/file_limits.h"
#include "tests/gui/gui_fixture.h"
#include "ui/card_map.h"
#include "ui/eliding_combo_box.h"
#include "ui/hex_grid.h"

using namespace vemo::test;

namespace {

// Answers confirmations as told and keeps their texts.
class ConfirmingRecorder : public Recorder {
  public:
    using Recorder::Recorder;
    // Stands in for the question box, so a test is not held up waiting for a user. Title and text
    // are joined with "|" into one string, which lets a test count the questions and search their
    // wording.
    bool confirm(const QString& title, const QString& text) override {
        questions << title + QStringLiteral("|") + text;
        return answer;
    }
    // False stands for Cancel and is the starting value, so a test has to set true on purpose
    // before an operation that cannot be undone goes through.
    bool answer = false;
    // The list grows with each question; a test that counts questions empties it just before the
    // click it is about.
    QStringList questions;
};

// The sub-tab of each page, by its English tab caption.
int tab_of(const QString& caption) {
    // The order has to match the order of the sub-tabs, because the position in this array is
    // added to kSle4428Tab: "AT1604" at index 3 gives kSle4428Tab + 3. A page inserted between the
    // others needs its caption here at the same place, and the loop bound of 7 raised with it.
    const char* captions[] = {"SLE4428", "SLE4442", "AT102",  "AT1604",
                              "AT1608",  "AT24xx",  "AT45041"};
    for (int i = 0; i < 7; ++i)
        if (caption == QLatin1String(captions[i])) return kSle4428Tab + i;
    // A caption that is not in the array gives -1, which is no sub-tab.
    return -1;
}

}  // namespace

// The tests work the pages the way a user does: put a virtual card in place, fill boxes and lists,
// click a button, then look at the message boxes, the status text, the frames sent and the grid
// cells. Widgets are found by their numeric object names. A number can occur on more than one page
// ("1180" is on both AT24xx and AT45041), so look it up inside its page and not in the window.
class MemoryPagesTest : public GuiFixture {
    Q_OBJECT

  private:
    // Installs the recorder that answers confirmations (it records everything else too).
    void use_asker() {
        // The assignment destroys the recorder held until now, while the window is given just a
        // bare pointer. The new one must therefore be installed straight after, before anything
        // can report to the window.
        rec = std::make_unique<ConfirmingRecorder>(*w);
        w->install_reporter(rec.get());
    }
    // The cast is not checked at run time. It is valid only after use_asker() has put a
    // ConfirmingRecorder into rec, so a test that reads questions has to call that first.
    ConfirmingRecorder& questions() { return static_cast<ConfirmingRecorder&>(*rec); }

    // Takes the English tab caption whatever language the window shows. Main tab 3 is the contact
    // page; the result is null when the sub-tab holds something other than a memory page.
    MemoryPage* memory(const QString& caption) const {
        return qobject_cast<MemoryPage*>(shown_page<ContactPage>(3)->sub_tab_page(tab_of(caption)));
    }
    template <class P>
    P* memory_page(const char* caption) const {
        // Gives null when the page under the caption is not of class P, so the class and the
        // caption in a call have to belong together.
        return qobject_cast<P*>(memory(QString::fromLatin1(caption)));
    }
    // Brings a memory page to the front of the window.
    void show(MemoryPage* p) {
        // The main tab, then the sub-tab, then the window itself have to be in front, since mouse
        // clicks and keys in the tests go to visible widgets. The events are processed last so
        // that a pending layout is done before a caller asks for positions or sizes.
        w->tabs()->setCurrentIndex(3);
        LazyTabs* sub_tabs = w->contact_page()->sub_tabs();
        // This tab_of is the member of the tab widget, which takes a page, and not the caption
        // lookup above.
        sub_tabs->setCurrentIndex(sub_tabs->tab_of(p));
        if (!w->isVisible()) w->show();
        QCoreApplication::processEvents();
    }
    template <class W = QLineEdit>
    W* child(MemoryPage* p, const char* id) const {
        // Looks for a line edit unless the caller names another widget class. The class is part of
        // the search, so a right number with the wrong class gives null.
        return p->findChild<W*>(QString::fromLatin1(id));
    }
    bool press(MemoryPage* p, const char* id) {
        auto* b = child<QPushButton>(p, id);
        // A missing or disabled button gives false without a click, so a test wrapped in QVERIFY
        // stops here and does not go on to check results that no operation produced.
        if (!b || !b->isEnabled()) return false;
        b->click();
        // Callers look at boxes, frames and cells right after press() returns, so they rely on
        // idle() having seen the operation through.
        return idle();
    }
    // A new card from fixture `id` at the IC-card position, without traffic on the line.
    bool card_at_ic(const char* id) {
        // Emptying the box first leaves the added card as the one in it, so what an earlier step
        // programmed, protected or locked does not carry over to the next case.
        if (!control("box empty") || !control(QStringLiteral("box add %1").arg(id))) return false;
        // The card is moved by calling the unit itself, not by a command over the line, so counts
        // of frames in the tests are not disturbed. A card still in the channel is taken back
        // first to make room for the new one.
        const auto moved = sim->with_unit([](vemo::sim::Unit& u) {
            if (u.card_in_channel()) u.retrieve_card();
            return u.move_card(vemo::sim::Pos::IC);
        });
        // move_card() returns an optional that is empty on success, hence the negation.
        return !moved.has_value();
    }
    // An empty cell comes back as an empty string, not left out, so position i in the list is cell
    // i. That lets a test find a gap with contains(QString()).
    QStringList cells(MemoryPage* p, int count) const {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << p->cell(i);
        return out;
    }
    static QStringList hex_list(const QByteArray& bytes) {
        QStringList out;
        // The cast matters where char is signed: a byte such as 0xA2 would otherwise be widened as
        // a negative number and print as FFFFFFA2.
        for (char c : bytes)
            out << QString::asprintf("%02X", static_cast<unsigned char>(c));
        return out;
    }
    QString artifact(const QString& name) const {
        const QString dir = QStringLiteral(VEMO3_ARTIFACT_DIR);
        // mkpath also succeeds when the folder is already there, so repeated calls are harmless.
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }

  private slots:
    // ---- Input checks -------------------------------------------------------------------

    void everyLengthRuleRefusesWithItsMessageAndSendsNothing() {
        QVERIFY(connect_plain());
        // A card is in place although nothing may be sent, so an empty frame list below can't be
        // put down to a missing card.
        QVERIFY(card_at_ic("sle4442"));
        // A row is one refused click. The same box can be judged differently by different buttons:
        // length 21 on the SLE4442 is well formed, but as 33 bytes it exceeds the 32 protection
        // bytes that button 1209 works on. Texts are compared in full, so every blank and line
        // break in a message counts.
        struct Case {
            const char* page;
            const char* list;  // a list to set first ("" none)
            int item;
            const char* box;
            const char* text;
            const char* button;
            bool english;
            const char* message;
            // What the box holds after the refusal. It depends on the button as well as the box:
            // length box 1188 goes back to 80 for button 1192 and to 20 for button 1196.
            const char* reset;
        } cases[] = {
            {"SLE4428", "", 0, "1187", "000", "1191", true,
             "Input wrong data in \"Address\" EditBox\r\n\r\nPlease input data (hexadeimal "
             "number)\r\n\r\nFor example: 0000",
             "0000"},
            {"SLE4428", "", 0, "1188", "8", "1192", false,
             "输入到长度框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形式("
             "如0A)",
             "80"},
            {"SLE4428", "", 0, "1188", "123", "1196", false,
             "输入到长度框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形式("
             "如20)",
             "20"},
            {"SLE4428", "", 0, "1189", "4D2", "1193", false,
             "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入2个十六进制数据\r\n\r\n例如: 4D2C",
             "4D2C"},
            {"SLE4428", "", 0, "1189", "4D2C0", "1194", false,
             "错误的密码数据\r\n\r\n请在\"秘密\"文本框中输入2个十六进制数据\r\n\r\n例如: 4D2C",
             "4D2C"},
            {"SLE4442", "", 0, "1200", "0", "1204", false,
             "输入到地址框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n2个字节十六进制形式("
             "如000A)",
             "00"},
            {"SLE4442", "", 0, "1201", "21", "1209", true,
             "Input wrong data in \"Length\" EditBox\r\n\r\nSLE4442 card protecton byte's length "
             "is 32(0x20)\r\n\r\nPlease input data (hexadeimal number)\r\n\r\nFor example: 0A",
             "20"},
            {"SLE4442", "", 0, "1201", "8", "1205", false,
             "输入到长度框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形式("
             "如0A)",
             "80"},
            {"SLE4442", "", 0, "1202", "5E7A", "1206", true,
             "Wrong Password data in  \"Password\"  TextBox \r\n\r\nPlease input 2 hexadecimal "
             "number in \"Password\" TextBox\r\n\r\nFor example: 4D2C",
             "5E7A91"},
            {"AT102", "", 0, "1251", "017", "1223", true,
             "Input wrong data in \"Address\" EditBox\r\n\r\nPlease input data (hexadeimal "
             "number)\r\n\r\nFor example: 0000",
             "00"},
            {"AT102", "", 0, "1252", "3", "1225", true,
             "Input wrong data in \"Length\" EditBox\r\n\r\nPlease input data (hexadeimal "
             "number)\r\n\r\nFor example: 0A",
             "80"},
            {"AT102", "", 0, "1254", "3C5", "1226", true,
             "Wrong Password data in  \"Password\"  TextBox \r\n\r\nPlease input 2 hexadecimal "
             "number in \"Password\" TextBox\r\n\r\nFor example: 3C5A",
             "3C5A"},
            {"AT102", "1253", 1, "1254", "3C5A", "1227", false,
             "如果是修改\"一区擦密码\"\r\n\r\n必须\"密码\"文本框中输入6个字节十六进制数据\r\n\r\n例"
             "如: "
             "3C5A69A5C3E1",
             "3C5A69A5C3E1"},
            {"AT102", "1253", 2, "1254", "3C5A", "1226", true,
             "\"Verify Password\"must be Main Password", "3C5A"},
            {"AT102", "1013", 1, "1256", "A1B2C3D4E5F6", "1015", true,
             "If \"Erase Zone\" is \"App Zone 2\",  \r\n\r\n\"Erase Password\"  TextBox "
             "\r\n\r\nPlease input 4 hexadecimal number in \"Erase Password\" TextBox\r\n\r\nFor "
             "example: 2D4B6E81",
             "2D4B6E81"},
            {"AT1604", "", 0, "1257", "1B", "1236", true,
             "Input wrong data in \"Address\" EditBox\r\n\r\nPlease input data (hexadeimal "
             "number)\r\n\r\nFor example: 0000",
             "0000"},
            {"AT1604", "", 0, "1258", "080", "1237", true,
             "Input wrong data in \"Length\" EditBox\r\n\r\nPlease input data (hexadeimal "
             "number)\r\n\r\nFor example: 0A",
             "80"},
            {"AT1604", "", 0, "1259", "3C", "1239", false,
             "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入2个十六进制数据\r\n\r\n例如: 4D2C",
             "3C5A"},
            {"AT1608", "", 0, "1210", "0", "1009", false,
             "输入到地址框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n2个字节十六进制形式("
             "如000A)",
             "00"},
            {"AT1608", "", 0, "1211", "8", "1010", true,
             "Input wrong data in \"Length\" EditBox\r\n\r\nPlease input data (hexadeimal "
             "number)\r\n\r\nFor example: 0A\r\n\r\nRange:0x01 - 0x80",
             "80"},
            {"AT1608", "", 0, "1211", "81", "1009", false, "数据的有效长度\r\n\r\n(0x01-0x80)",
             "80"},
            {"AT1608", "1001", 8, "1210", "81", "1010", true,
             "Setting Zone (Address Range)\r\n\r\n(0x00-0x80)", "80"},
            {"AT1608", "", 0, "1212", "7C1E", "1007", false,
             "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入3个十六进制数据\r\n\r\n例如: 5E7A91",
             "7C1E64"},
            {"AT1608", "", 0, "1213", "9F8E", "1005", true,
             "Wrong Certification data in  \"Certification Information\"  TextBox \r\n\r\nPlease "
             "input 8 hexadecimal number in \"Certification Information\" TextBox\r\n\r\nFor "
             "example: 9F8E7D6C5B4A3928",
             "9F8E7D6C5B4A3928"},
            {"AT24xx", "", 0, "1179", "00G0", "1172", true,
             "Input wrong data in \"Address\" EditBox\r\n\r\nPlease input data (hexadeimal "
             "number)\r\n\r\nFor example: 000A",
             "0000"},
            {"AT24xx", "", 0, "1180", "8Z", "1173", false,
             "输入到长度框中的数据错误\r\n\r\n请以十六进制形式输入数据\r\n\r\n1个字节十六进制形式("
             "如0A)",
             "80"},
            {"AT45041", "", 0, "1180", "000", "1176", true,
             "Wrong \"Page Address\" data\r\n\r\nPlease input 2 hexadecimal number in \"Page "
             "Address\" TextBox\r\n\r\nFor example: 000A",
             "0000"},
        };
        for (const Case& c : cases) {
            const QString row = QStringLiteral("%1 box %2 \"%3\"").arg(c.page, c.box, c.text);
            // The language comes before the list and the box, because a switch can put lists back
            // to their default items and refill the boxes that belong to them.
            english(c.english);
            MemoryPage* p = memory(QString::fromLatin1(c.page));
            QVERIFY2(p, qPrintable(row));
            // setCurrentIndex does not emit activated, the signal on which the AT102 page refits
            // the password box. So with erase zone item 1 the box still takes the 12 digits
            // A1B2C3D4E5F6, and the length check is reached; a refitted box would have cut them to
            // a valid 8.
            if (*c.list) child<QComboBox>(p, c.list)->setCurrentIndex(c.item);
            QLineEdit* box = child(p, c.box);
            QVERIFY2(box, qPrintable(row));
            box->setText(QString::fromLatin1(c.text));
            // Boxes and frames left from the steps before are dropped here, so the counts below
            // belong to this click alone.
            rec->clear();
            take_frames();
            QVERIFY2(press(p, c.button), qPrintable(row));
            // The check has to come before any traffic: a refused input must not reach the reader
            // at all.
            QVERIFY2(take_frames().empty(), qPrintable(row));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            QCOMPARE(rec->boxes[0].title, QStringLiteral("Error"));
            QCOMPARE(rec->boxes[0].text, u(c.message));
            // The wrong text is replaced, so a second click would work with a valid default.
            QCOMPARE(box->text(), QString::fromLatin1(c.reset));
            // Back to the first item, or the next row on the same page would start from this row's
            // choice.
            if (*c.list) child<QComboBox>(p, c.list)->setCurrentIndex(0);
        }
    }

    void listsWithoutAChoiceAreRefused() {
        QVERIFY(connect_plain());
        // A button checks its inputs in turn, so a row first has to satisfy the checks that come
        // earlier. To reach the fuse list, the AT102 rows choose erase zone item 1 and give its
        // key of 4 bytes, 2D4B6E81.
        struct Case {
            const char* page;
            const char* first;  // a list set to item `item` first ("" none)
            int item;
            const char* key;   // the AT102 erase key for that item ("" leave)
            const char* list;  // the list left without a choice
            const char* button;
            bool english;
            const char* message;
        } cases[] = {
            {"AT102", "", 0, "", "1013", "1015", true, "Cann't get Erase Zone"},
            {"AT102", "1013", 1, "2D4B6E81", "1255", "1015", true, "Cann't get Fuse parameter"},
            {"AT102", "1013", 1, "2D4B6E81", "1255", "1015", false, "不能得熔丝状态"},
            {"AT102", "", 0, "", "1253", "1227", false, "不能得到密码选项"},
            {"AT102", "", 0, "", "1253", "1226", true, "Cann't get Password option"},
            {"AT102", "", 0, "", "1016", "1228", true, "Cann't get Mode option"},
            {"AT1604", "", 0, "", "1260", "1239", true, "Cann't get Password Type"},
            {"AT1604", "", 0, "", "1261", "1241", false, "不能得到模式类型"},
            {"AT1608", "", 0, "", "1001", "1010", true, "Cann't get zone number"},
            {"AT1608", "", 0, "", "1002", "1007", false, "不能得到密码类型"},
        };
        for (const Case& c : cases) {
            english(c.english);
            MemoryPage* p = memory(QString::fromLatin1(c.page));
            if (*c.first) {
                auto* first = child<QComboBox>(p, c.first);
                first->setCurrentIndex(c.item);
                // Qt emits activated for a choice by the user and not for one by code. It is sent
                // by hand so that the page fits the erase key box to the chosen zone before the
                // key is typed.
                emit first->activated(c.item);
            }
            if (*c.key) child(p, "1256")->setText(QString::fromLatin1(c.key));
            // Index -1 takes the selection away, a state which a user cannot bring about by
            // picking an item.
            child<QComboBox>(p, c.list)->setCurrentIndex(-1);
            rec->clear();
            take_frames();
            QVERIFY2(press(p, c.button), c.button);
            QVERIFY2(take_frames().empty(), c.button);
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            QCOMPARE(rec->boxes[0].text, u(c.message));
        }
    }

    void at24TypeListWithoutChoiceIsRefusedUnderItsOwnCaption() {
        QVERIFY(connect_plain());
        auto* p = memory_page<At24xxPage>("AT24xx");
        // The list is emptied before the language switch as well, so the switch runs on a list
        // without a choice.
        p->type_list()->setCurrentIndex(-1);
        english(true);
        p->type_list()->setCurrentIndex(-1);  // the switch keeps the list as it is
        take_frames();
        QVERIFY(press(p, "1172"));
        QVERIFY(take_frames().empty());
        QCOMPARE(rec->boxes.size(), 1);
        // This refusal has its own title, different from the one the other input checks share.
        QCOMPARE(rec->boxes[0].title, QStringLiteral("Errror"));
        QCOMPARE(rec->boxes[0].text, QStringLiteral("Wrong At24 series card type"));
    }

    // ---- Lists ----------------------------------------------------------------------------

    void areaListsFillAddressAndLength() {
        // The equal flag picks the AT1604 layout and means nothing for AT102 rows. The length is
        // what the page offers for one operation, not the size of the area: App Zone 1 of the
        // unequal card is 0x4AB bytes long, yet its box gets 80.
        struct Case {
            const char* page;
            bool equal;
            bool english;
            int item;
            const char* name;
            const char* address;
            const char* length;
        } cases[] = {
            {"AT102", false, false, 0, "厂商代码区", "00", "02"},
            {"AT102", false, true, 3, "Wrong PSW Counting Area", "0C", "02"},
            {"AT102", false, true, 12, "Test Zone", "B0", "02"},
            {"AT1604", false, false, 23, "熔丝区", "07D7", "28"},
            {"AT1604", false, true, 13, "App Zone 2", "04CB", "80"},
            {"AT1604", true, true, 26, "Fuse Area", "07F8", "07"},
            {"AT1604", true, true, 6, "Wrong App Zone 1 PSW Counting Area", "0017", "01"},
            {"AT1604", true, false, 27, "最后地址区", "07FF", "02"},
        };
        for (const Case& c : cases) {
            english(c.english);
            MemoryPage* p = memory(QString::fromLatin1(c.page));
            // Language first, then layout, then the item: the first two can refill the list or
            // move it to its default item, so an item chosen earlier could be lost.
            if (auto* at1604 = qobject_cast<At1604Page*>(p))
                (c.equal ? at1604->equal_button() : at1604->unequal_button())->click();
            auto* list = child<QComboBox>(p, "1001");
            QCOMPARE(list->itemText(c.item), u(c.name));
            list->setCurrentIndex(c.item);
            // The boxes are filled on activated, which setCurrentIndex alone does not emit.
            emit list->activated(c.item);
            // The two pages use different numbers for the same pair of boxes, 1251 and 1252 on the
            // AT102 against 1257 and 1258 on the AT1604.
            const char* address_id = qobject_cast<At102Page*>(p) ? "1251" : "1257";
            const char* length_id = qobject_cast<At102Page*>(p) ? "1252" : "1258";
            QCOMPARE(child(p, address_id)->text(), QString::fromLatin1(c.address));
            QCOMPARE(child(p, length_id)->text(), QString::fromLatin1(c.length));
        }
    }

    void at102TypeListsSetTheirBoxesAndLimits() {
        english(true);
        auto* p = memory_page<At102Page>("AT102");
        QCOMPARE(p->password_types()->itemText(1), QStringLiteral("Zone 1 Erase PSW"));
        // Within each list the last row returns to item 0. That item is then a real change from
        // the row before, and the page is left on its default.
        const struct {
            QComboBox* list;
            QLineEdit* box;
            int item;
            const char* text;
            // Counted in hexadecimal digits, two to a byte: a password of 6 bytes has a limit of
            // 12.
            int limit;
        } cases[] = {
            {p->password_types(), p->password_box(), 1, "3C5A69A5C3E1", 12},
            {p->password_types(), p->password_box(), 2, "3C5A69A5", 8},
            {p->password_types(), p->password_box(), 0, "3C5A", 4},
            {p->erase_zones(), p->erase_password_box(), 1, "2D4B6E81", 8},
            {p->erase_zones(), p->erase_password_box(), 0, "A1B2C3D4E5F6", 12},
        };
        for (const auto& c : cases) {
            c.list->setCurrentIndex(c.item);
            emit c.list->activated(c.item);
            QCOMPARE(c.box->text(), QString::fromLatin1(c.text));
            // The limit has to follow the item along with the text. With the limit of 4 from the
            // main password, the 12 digits of an erase password could not be entered.
            QCOMPARE(c.box->maxLength(), c.limit);
        }
        QCOMPARE(p->mode_list()->itemText(2), QStringLiteral("Real Personalize(cann't recovery)"));
        QCOMPARE(p->fuse_list()->itemText(1), QStringLiteral("Fused"));
        // Back in Chinese the lists start again from their default items.
        p->password_types()->setCurrentIndex(1);
        emit p->password_types()->activated(1);
        english(false);
        QCOMPARE(p->password_types()->currentText(), u("主密码"));
        // The limit drops from 12 back to 4 with the item, although the switch and not the user
        // changed the list.
        QCOMPARE(p->password_box()->maxLength(), 4);
        QCOMPARE(p->area_list()->currentText(), u("应用区一"));
    }

    void at1604LayoutSurvivesTheLanguageSwitch() {
        auto* p = memory_page<At1604Page>("AT1604");
        // The page starts on the unequal layout with 25 areas; the equal one has 28. The count is
        // therefore enough to tell which layout the list holds.
        QCOMPARE(p->area_list()->count(), 25);
        p->equal_button()->click();
        QVERIFY(p->equal_zones());
        QCOMPARE(p->area_list()->count(), 28);
        // Item 9 is App Zone 1, the default in both layouts.
        QCOMPARE(p->area_list()->currentIndex(), 9);
        english(true);
        QVERIFY(p->equal_button()->isChecked());
        // The switch must restore the radio buttons and the list as one state: a button showing
        // one layout above the other layout's areas would put wrong addresses in the boxes.
        QVERIFY(!p->unequal_button()->isChecked());
        QCOMPARE(p->equal_button()->text(), QStringLiteral("Average Storage Area"));
        QCOMPARE(p->area_list()->count(), 28);
        QCOMPARE(p->area_list()->itemText(26), QStringLiteral("Fuse Area"));
        QCOMPARE(p->area_list()->currentIndex(), 9);
        p->unequal_button()->click();
        english(false);
        QVERIFY(p->unequal_button()->isChecked());
        QCOMPARE(p->area_list()->count(), 25);
        QCOMPARE(p->area_list()->itemText(23), u("熔丝区"));
        // The map has to change along with the list, since a click on a zone selects the list item
        // of the same number.
        QCOMPARE(p->card_map()->zones().size(), std::size_t{25});
    }

    // When a switch brings an area list back to its default item, the address and length boxes
    // follow it, so the next read reads the area the list names; boxes typed into under an
    // unchanged item keep what was typed.
    void areaBoxesFollowTheListAfterASwitch() {
        auto* at1604 = memory_page<At1604Page>("AT1604");
        auto* at102 = memory_page<At102Page>("AT102");
        // Stands for a user's choice: the index alone would move the list without filling the
        // boxes.
        auto choose = [](QComboBox* list, int item) {
            list->setCurrentIndex(item);
            emit list->activated(item);
        };
        auto boxes = [](MemoryPage* p) {
            return p->address_box()->text() + u("/") + p->length_box()->text();
        };
        // The rows build on one another, so their order matters. The second row needs the unequal
        // layout that the page starts with, the third needs the equal one that the second has just
        // set, and the fourth can switch to Chinese because the first switched to English.
        struct Step {
            MemoryPage* page;
            int item;                    // chosen first (-1: none)
            std::function<void()> swap;  // the switch
            // Address and length as the boxes show them, joined with a slash, before and after the
            // switch.
            const char* before;
            const char* after;
        } steps[] = {
            {at1604, 13, [this] { english(true); }, "04CB/80", "001B/80"},
            {at1604, 13, [at1604] { at1604->equal_button()->click(); }, "04CB/80", "001B/80"},
            {at1604, 14, [at1604] { at1604->unequal_button()->click(); }, "0221/80", "001B/80"},
            {at102, 9, [this] { english(false); }, "5D/3F", "17/3F"},
        };
        for (const Step& s : steps) {
            // area_list() is reached through the two page classes, not through MemoryPage, hence
            // the cast per page.
            QComboBox* list = qobject_cast<At1604Page*>(s.page)
                                  ? qobject_cast<At1604Page*>(s.page)->area_list()
                                  : qobject_cast<At102Page*>(s.page)->area_list();
            choose(list, s.item);
            QCOMPARE(boxes(s.page), u(s.before));
            s.swap();
            // The default is App Zone 1 on both pages, which is item 9 on the AT1604 and item 6 on
            // the AT102.
            QCOMPARE(list->currentIndex(), qobject_cast<At1604Page*>(s.page) ? 9 : 6);
            QCOMPARE(boxes(s.page), u(s.after));
            // The map must point at the same place as the box: from "001B/80" the part before the
            // slash is read as hexadecimal, 27.
            QCOMPARE(s.page->card_map()->range_start(),
                     u(s.after).section(u'/', 0, 0).toInt(nullptr, 16));
        }
        // Typed under the default item, the boxes outlive a language switch.
        at1604->address_box()->setText(QStringLiteral("0100"));
        // The last step left the window in Chinese, so this is a real switch. The list already
        // stands on its default item, so nothing moves it and the typed address stays.
        english(true);
        QCOMPARE(boxes(at1604), u("0100/80"));
    }

    // ---- Read, grid, write ------------------------------------------------------------------

    void readGridWriteRoundTripOnEveryChip() {
        QVERIFY(connect_plain());
        // The AT45041 row has no length box, because that chip is read and written by whole pages
        // of 264 bytes. In the other rows count repeats the length box as a number, so change both
        // together.
        struct Case {
            const char* page;
            const char* card;
            const char* verify;  // button presenting the page's default password, or ""
            const char* address_box;
            const char* address;
            const char* length_box;
            const char* length;
            const char* read;
            const char* write;
            int count;
            // On these chips a write can clear bits but not set them, so the result is the AND of
            // both values: 3C written over F0 leaves 30.
            bool programs_bits;  // a write leaves old AND new
        } cases[] = {
            {"SLE4428", "sle4428", "1193", "1187", "0100", "1188", "30", "1191", "1192", 0x30,
             false},
            {"SLE4442", "sle4442", "1206", "1200", "40", "1201", "20", "1204", "1205", 0x20, false},
            {"AT102", "at88sc102", "1226", "1251", "17", "1252", "3F", "1223", "1224", 0x3F, true},
            {"AT1604", "at88sc1604-equal", "1239", "1257", "0221", "1258", "80", "1236", "1238",
             0x80, true},
            // One write is one 16-byte page write of the chip.
            {"AT1608", "at88sc1608", "1007", "1210", "10", "1211", "10", "1010", "1009", 0x10,
             false},
            // One write is one page write of the chip: 32 bytes on the AT24C64.
            {"AT24xx", "at24c64", "", "1179", "0080", "1180", "20", "1172", "1173", 0x20, false},
            {"AT45041", "at45db041", "", "1180", "0005", "", "", "1176", "1177", 264, false},
        };
        for (const Case& c : cases) {
            const QString row = QString::fromLatin1(c.page);
            MemoryPage* p = memory(row);
            // The layout has to match the card fixture, which is the equal one. The click also
            // refills the address box, so it must come before the address is typed.
            if (auto* at1604 = qobject_cast<At1604Page*>(p)) at1604->equal_button()->click();
            if (auto* at24 = qobject_cast<At24xxPage*>(p)) at24->type_list()->setCurrentIndex(6);
            QVERIFY2(card_at_ic(c.card), c.card);
            // Rows with a verify button present the password first; the password box still holds
            // the page's default, which fits the fixture card.
            if (*c.verify) QVERIFY2(press(p, c.verify), c.verify);
            child(p, c.address_box)->setText(QString::fromLatin1(c.address));
            if (*c.length_box) child(p, c.length_box)->setText(QString::fromLatin1(c.length));
            rec->clear();
            QVERIFY2(press(p, c.read), qPrintable(row));
            // Some pages announce a successful read in a box and others in the status line alone,
            // so no box is fine here, but an error box is not.
            QVERIFY2(rec->boxes.isEmpty() || rec->boxes[0].icon == BoxIcon::Information,
                     qPrintable(row + QStringLiteral(": ") + rec->boxes.value(0).text));
            const QStringList before = cells(p, c.count);
            QVERIFY2(!before.contains(QString()), qPrintable(row));
            // The read must stop at the length asked for, so the cell after the last byte stays
            // empty. The 264-byte page of the AT45041 is exempt from this check.
            QVERIFY2(p->cell(c.count).isEmpty() || c.count == 264, qPrintable(row));
            QStringList expected;
            for (int i = 0; i < c.count; ++i) {
                // Because 37 is odd, the values differ for any 256 cells in a row: 0B, 30, 55 and
                // so on. A write that shifts or repeats bytes would show.
                int v = (i * 37 + 11) & 0xFF;
                // The expected value is built from what was read before, because a bit already 0
                // stays 0 on these chips.
                if (c.programs_bits) v &= before[i].toInt(nullptr, 16);
                p->set_cell(i, QString::asprintf("%02X", v));
                expected << QString::asprintf("%02X", v);
            }
            rec->clear();
            QVERIFY2(press(p, c.write), qPrintable(row));
            QCOMPARE(rec->boxes.size(), 1);
            QVERIFY2(rec->boxes[0].icon == BoxIcon::Information,
                     qPrintable(row + QStringLiteral(": ") + rec->boxes[0].text));
            // The cells still hold the typed values, so without clearing them the comparison would
            // pass even if the second read brought nothing.
            p->grid()->clear_cells();
            QVERIFY2(press(p, c.read), qPrintable(row));
            QVERIFY2(cells(p, c.count) == expected, qPrintable(row));
        }
    }

    void successTextsInBothLanguages() {
        QVERIFY(connect_plain());
        struct Case {
            const char* page;
            const char* card;
            const char* button;
            bool english;
            const char* text;
            // The status line gets the text in either case; this tells whether a box repeats it.
            bool box;  // also shown in an "Information" box
        } cases[] = {
            {"SLE4428", "sle4428", "1190", true, "\"SLE4428 Reset\"  command executed successfully",
             true},
            {"SLE4428", "sle4428", "1193", false, "SLE4428卡验证密码", true},
            {"SLE4442", "sle4442", "1203", false, "SLE4442卡复位成功", true},
            {"SLE4442", "sle4442", "1208", true,
             "\"SLE4442 Card Read Protecton Data(32 bytes)\"  command executed successfully",
             false},
            {"AT102", "at88sc102", "1222", true,
             "\"AT88SC102 card reset\"  command executed successfully", false},
            {"AT102", "at88sc102", "1226", false, "AT88SC102 卡验证密码操作成功", true},
            {"AT1604", "at88sc1604-equal", "1235", false, "AT88SC1604 卡复位操作成功", true},
            {"AT1604", "at88sc1604-equal", "1239", true,
             "\"AT88SC1604 Verify password\"  command executed successfully", true},
            {"AT1608", "at88sc1608", "1011", true,
             "\"AT88SC1608 card reset\"  command executed successfully", true},
            {"AT1608", "at88sc1608", "1007", false, "AT88SC1608 卡验证密码操作成功", true},
            {"AT24xx", "at24c01", "1172", false, "At24 系列卡读数据成功", true},
            {"AT45041", "at45db041", "1175", true,
             "\"AT45041 Card Reset\"  command executed successfully", true},
            {"AT45041", "at45db041", "1176", false, "AT45041 卡 读页数据成功", true},
        };
        for (const Case& c : cases) {
            english(c.english);
            // A new card for each row, so a password presented or a state left by the row before
            // plays no part.
            QVERIFY(card_at_ic(c.card));
            rec->clear();
            QVERIFY2(press(memory(QString::fromLatin1(c.page)), c.button), c.button);
            QCOMPARE(w->status_text(), u(c.text));
            // The count is checked for both kinds of row, so a page that begins to show a box it
            // did not show before fails as well.
            QCOMPARE(rec->boxes.size(), c.box ? 1 : 0);
            if (c.box) {
                QCOMPARE(rec->boxes[0].icon, BoxIcon::Information);
                QCOMPARE(rec->boxes[0].title, QStringLiteral("Information"));
                QCOMPARE(rec->boxes[0].text, u(c.text));
            }
        }
    }

    void readShowsOnlyTheStatusWhereThePageSaysSo() {
        QVERIFY(connect_plain());
        english(true);
        QVERIFY(card_at_ic("sle4442"));
        auto* p = memory_page<Sle4442Page>("SLE4442");
        // Cell 200 lies far beyond the 0x10 bytes read below, so the read itself cannot overwrite
        // it; it disappears only if the whole grid is cleared.
        p->set_cell(200, QStringLiteral("AB"));
        p->length_box()->setText(QStringLiteral("10"));
        QVERIFY(press(p, "1204"));
        QVERIFY(rec->boxes.isEmpty());
        QCOMPARE(w->status_text(),
                 QStringLiteral("\"SLE4442 Card Read Data\"  command executed successfully"));
        QCOMPARE(cells(p, 4).join(QLatin1Char(' ')), QStringLiteral("A2 13 10 91"));
        QVERIFY(p->cell(200).isEmpty());  // the read cleared the grid first
        // A failed read leaves the grid cleared.
        p->set_cell(3, QStringLiteral("55"));
        // Makes the read below fail, to show that the grid is cleared before the outcome is known
        // and not when data arrives.
        QVERIFY(control("fault negative 4"));
        QVERIFY(press(p, "1204"));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QVERIFY(p->cell(3).isEmpty());
        // A length of 00 reads nothing and succeeds.
        rec->clear();
        // Zero is a valid length here: no error box appears, but the grid is still cleared and so
        // ends up empty.
        p->length_box()->setText(QStringLiteral("00"));
        QVERIFY(press(p, "1204"));
        QVERIFY(rec->boxes.isEmpty());
        QVERIFY(p->cell(0).isEmpty());
    }

    void failuresLeaveGridAndOutputsAsTheyWere() {
        QVERIFY(connect_plain());
        QVERIFY(card_at_ic("at88sc1604-equal"));
        auto* at1604 = memory_page<At1604Page>("AT1604");
        auto* at1608 = memory_page<At1608Page>("AT1608");
        auto* sle = memory_page<Sle4442Page>("SLE4442");
        auto* at102 = memory_page<At102Page>("AT102");
        // Both outputs get a known text, since an output that was empty to begin with could not
        // show whether a failure had cleared it.
        at1608->fuse_box(0)->setText(QStringLiteral("31"));
        sle->psc_box()->setText(QStringLiteral("07 00 00 00 "));
        // These buttons differ from the read button of the SLE4442, which clears the grid even
        // when it fails. Here a failure must leave the user's input in place to try again.
        struct Case {
            MemoryPage* page;
            const char* button;
        } cases[] = {{at1604, "1237"}, {at1604, "1238"}, {at102, "1224"},
                     {at102, "1225"},  {at1608, "1249"}, {sle, "1212"}};
        for (const Case& c : cases) {
            // A single digit on purpose: it would be sent as 01, and the cell must keep the form
            // that was typed.
            c.page->set_cell(0, QStringLiteral("1"));
            c.page->set_cell(5, QStringLiteral("AB"));
            // Set again before each click, so that every row meets the fault.
            QVERIFY(control("fault negative 4"));
            rec->clear();
            QVERIFY2(press(c.page, c.button), c.button);
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            QCOMPARE(c.page->cell(0), QStringLiteral("1"));  // not even rewritten as 01
            QCOMPARE(c.page->cell(5), QStringLiteral("AB"));
        }
        QCOMPARE(at1608->fuse_box(0)->text(), QStringLiteral("31"));
        QCOMPARE(sle->psc_box()->text(), QStringLiteral("07 00 00 00 "));
    }

    void writeTakesTheFirstCellsByThePairRule() {
        QVERIFY(connect_plain());
        QVERIFY(card_at_ic("at24c02"));
        auto* p = memory_page<At24xxPage>("AT24xx");
        // Item 1 is the type that fits the at24c02 card.
        p->type_list()->setCurrentIndex(1);
        p->address_box()->setText(QStringLiteral("0010"));
        p->length_box()->setText(QStringLiteral("03"));
        // Four cells are filled for a length of 3: a full one, an empty one, one with a single
        // digit, and EE, which lies past the length and must not be sent.
        p->set_cell(0, QStringLiteral("1A"));
        p->set_cell(1, QString());
        p->set_cell(2, QStringLiteral("7"));
        p->set_cell(3, QStringLiteral("EE"));
        take_frames();
        QVERIFY(press(p, "1173"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        const auto& f = frames[0];
        // The frame ends with the three data bytes before ETX and BCC.
        QCOMPARE(std::vector<std::uint8_t>(f.end() - 5, f.end() - 2),
                 (std::vector<std::uint8_t>{0x1A, 0x00, 0x07}));
    }

    void passwordsAreSentPairByPair() {
        // Only the length is checked: a pair that is not hexadecimal goes out as 00.
        QVERIFY(connect_plain());
        QVERIFY(card_at_ic("sle4442"));
        auto* p = memory_page<Sle4442Page>("SLE4442");
        // Six characters satisfy the length check although ZZ is no number, so the command goes
        // out, and its last password byte is 00.
        p->password_box()->setText(QStringLiteral("5e7aZZ"));
        take_frames();
        QVERIFY(press(p, "1206"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        const auto& f = frames[0];
        // The password closes the data of the frame, so it is cut out the same way as the written
        // bytes in the test before.
        QCOMPARE(std::vector<std::uint8_t>(f.end() - 5, f.end() - 2),
                 (std::vector<std::uint8_t>{0x5E, 0x7A, 0x00}));
    }

    void at1608ZoneAddressRules() {
        // Only the setting zone limits the address; a user zone's address goes out unchanged.
        QVERIFY(connect_plain());
        QVERIFY(card_at_ic("at88sc1608"));
        auto* p = memory_page<At1608Page>("AT1608");
        p->zone_list()->setCurrentIndex(2);  // App Zone 3
        p->address_box()->setText(QStringLiteral("FF"));
        p->length_box()->setText(QStringLiteral("01"));
        take_frames();
        QVERIFY(press(p, "1010"));
        const auto frames = take_frames();
        QCOMPARE(frames.size(), std::size_t{1});
        // The zone goes out as the character '2', the index of App Zone 3, followed by address FF
        // and length 01. An address limited to a smaller range would break this sequence.
        const std::vector<std::uint8_t> sent{'2', 0xFF, 0x01};
        // Searched for anywhere in the frame, so the test does not depend on the length of the
        // header.
        QVERIFY(std::search(frames[0].begin(), frames[0].end(), sent.begin(), sent.end()) !=
                frames[0].end());
        // Reading the configuration zone decodes its counters.
        english(true);
        p->zone_list()->setCurrentIndex(8);
        p->address_box()->setText(QStringLiteral("28"));
        // The range 28 to 47 takes in the counters of the authentication and of set 0 alone, which
        // is why three lines are expected and not one for each zone.
        p->length_box()->setText(QStringLiteral("20"));
        QVERIFY(press(p, "1010"));
        const QStringList lines = p->attempts_view()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);  // AAC, then set 0's write and read counters
        QVERIFY2(lines[0].startsWith(QStringLiteral("Authentication: ")), qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(QStringLiteral("Zone 1 Write PSW: ")), qPrintable(lines[1]));
        QVERIFY2(lines[2].startsWith(QStringLiteral("Zone 1 Read PSW: ")), qPrintable(lines[2]));
    }

    void at1608FuseReport() {
        QVERIFY(connect_plain());
        QVERIFY(card_at_ic("at88sc1608"));  // FAB and CMA blown, PER intact
        auto* p = memory_page<At1608Page>("AT1608");
        english(true);
        QVERIFY(press(p, "1249"));
        // The boxes show the code of the character the card answers with: 30 is '0', a blown fuse,
        // and 31 is '1', an intact one.
        QCOMPARE(p->fuse_box(0)->text(), QStringLiteral("30"));
        QCOMPARE(p->fuse_box(1)->text(), QStringLiteral("30"));
        QCOMPARE(p->fuse_box(2)->text(), QStringLiteral("31"));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].title, QStringLiteral("Information"));
        QCOMPARE(rec->boxes[0].text,
                 QStringLiteral("FAB = 0x30, fused\r\n\r\nCMA = 0x30, fused\r\n\r\nPER = 0x31, "
                                "unfused\r\n\r\n"));
        // The status line names the operation and not the fuses, so the values are found in the
        // boxes and the message alone.
        QCOMPARE(w->status_text(),
                 QStringLiteral("\"AT88SC1608 card Read Fuse Status\"  command executed "
                                "successfully"));
    }

    void gridTypingRules() {
        auto* p = memory_page<Sle4428Page>("SLE4428");
        // Typed keys go to the widget with the focus, so the page has to be in front and the
        // window visible first.
        show(p);
        p->grid()->setFocus();
        // The last cell, 15 * 16 + 15 = 255, is the one place where the step forward has to wrap
        // to the start.
        p->grid()->setCurrentCell(15, 15);
        QTest::keyClicks(p->grid(), QStringLiteral("ab"));
        QCOMPARE(p->cell(255), QStringLiteral("AB"));
        // The second digit completes the cell and moves on. From the last cell that leads to the
        // first, without adding a row.
        QCOMPARE(p->grid()->currentRow(), 0);
        QCOMPARE(p->grid()->currentColumn(), 0);
        QCOMPARE(p->grid_bytes(256)[255], std::uint8_t{0xAB});
        // Backspace in the first cell clears it and stays there.
        p->set_cell(0, QStringLiteral("12"));
        // The wrap has left the first cell current, so Backspace acts there and has no earlier
        // cell to step to.
        QTest::keyClick(p->grid(), Qt::Key_Backspace);
        QVERIFY(p->cell(0).isEmpty());
        QCOMPARE(p->grid()->currentRow(), 0);
        QCOMPARE(p->grid()->currentColumn(), 0);
        // From the first column it steps to the last column of the row above.
        p->grid()->setCurrentCell(1, 0);
        QTest::keyClick(p->grid(), Qt::Key_Backspace);
        QCOMPARE(p->grid()->currentRow(), 0);
        QCOMPARE(p->grid()->currentColumn(), 15);
        // A digit is added to a one-character cell, and replaces a full one.
        p->set_cell(20, QStringLiteral("5"));
        p->set_cell(21, QStringLiteral("66"));
        // Row 1, column 4 is cell 20, which holds "5". The a completes it to 5A and moves on to
        // cell 21; the 7 then replaces the full "66" and waits there for a second digit.
        p->grid()->setCurrentCell(1, 4);
        QTest::keyClicks(p->grid(), QStringLiteral("a7"));
        QCOMPARE(p->cell(20), QStringLiteral("5A"));
        QCOMPARE(p->cell(21), QStringLiteral("7"));
        // A cell with one digit is not finished, so the current cell has not moved on from column
        // 5.
        QCOMPARE(p->grid()->currentColumn(), 5);
        // Other keys are refused and change nothing.
        QTest::keyClicks(p->grid(), QStringLiteral("g "));
        // Neither the letter g nor a space is a hexadecimal digit; cell 21 still waits for its
        // second one.
        QCOMPARE(p->cell(21), QStringLiteral("7"));
    }

    void gridByteLayout() {
        // Byte i sits at row i / columns, column i % columns (0-based in the table).
        QTemporaryDir dir;
        QByteArray bytes;
        for (int i = 0; i < 264; ++i)
            bytes.append(static_cast<char>(i));
        // The ending chooses the format: .bin is taken as raw bytes.
        const QString path = dir.filePath(QStringLiteral("page.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The SLE4442 grid holds 256 bytes, so the full 264 would be refused as too long.
        f.write(bytes.left(256));
        f.close();
        auto* p = memory_page<Sle4442Page>("SLE4442");
        QVERIFY(p->load_grid_from(path));
        // The first and last cell and the two on either side of the first row break, where a wrong
        // column count shows.
        for (int i : {0, 15, 16, 255}) {
            const QTableWidgetItem* item = p->grid()->item(i / 16, i % 16);
            // item() is null for a cell that was never filled, so check it before asking for its
            // text.
            QVERIFY(item);
            QCOMPARE(item->text(), QString::asprintf("%02X", i));
        }
        QCOMPARE(p->grid()->rowCount(), 16);
        QCOMPARE(p->grid()->columnCount(), 16);
        QCOMPARE(p->grid()->horizontalHeaderItem(15)->text(), QStringLiteral("0F"));
        // The AT45041 grid: 17 to a row, headers up to 10.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The same file again, now with all 264 bytes, which is what one page of the AT45041
        // takes.
        f.write(bytes);
        f.close();
        auto* at45 = memory_page<At45041Page>("AT45041");
        QVERIFY(at45->load_grid_from(path));
        QCOMPARE(at45->grid()->columnCount(), 17);
        // The headers are hexadecimal, so column 16 reads 10.
        QCOMPARE(at45->grid()->horizontalHeaderItem(16)->text(), QStringLiteral("10"));
        // The indexes again surround the row break, now at 17. Index 263 is row 15, column 8, and
        // shows 07, because the bytes start again from 00 after 255.
        for (int i : {0, 16, 17, 263})
            QCOMPARE(at45->grid()->item(i / 17, i % 17)->text(),
                     QString::asprintf("%02X", i & 0xFF));
    }

    // ---- Attempts counters ------------------------------------------------------------------

    void sle4442ThreeWrongCodesLockTheCard() {
        QVERIFY(connect_plain());
        english(true);
        QVERIFY(card_at_ic("sle4442"));
        auto* p = memory_page<Sle4442Page>("SLE4442");
        p->password_box()->setText(QStringLiteral("000000"));
        // One entry per wrong code. The words change form on the way down: plural, singular, then
        // "locked" in place of a number.
        const char* after[] = {"Error counter: 2 attempts left", "Error counter: 1 attempt left",
                               "Error counter: locked"};
        for (const char* words : after) {
            rec->clear();
            QVERIFY(press(p, "1206"));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            // The words are checked after this button has read the counter from the card, not
            // straight after the refused code.
            QVERIFY(press(p, "1212"));
            QCOMPARE(p->attempts_view()->toPlainText(), QString::fromLatin1(words));
        }
        // The first of the four bytes is the counter; with no bit left in it, the card is locked.
        QCOMPARE(p->psc_box()->text(), QStringLiteral("00 00 00 00 "));
        // Even the right code no longer opens it.
        p->password_box()->setText(QStringLiteral("5E7A91"));
        rec->clear();
        QVERIFY(press(p, "1206"));
        QCOMPARE(rec->boxes.size(), 1);
        // The code is right this time, yet the error box must come up as before: the lock holds
        // whatever is sent.
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QVERIFY(press(p, "1212"));
        english(false);
        // The words are put together again in the new language from the known counter, not kept as
        // the English text.
        QCOMPARE(p->attempts_view()->toPlainText(), u("错误计数器: 已锁定"));
    }

    void at88scCountersAreDecodedAfterARead() {
        QVERIFY(connect_plain());
        english(true);
        QVERIFY(card_at_ic("at88sc1604-equal"));
        auto* p = memory_page<At1604Page>("AT1604");
        p->equal_button()->click();
        // Differs from 3C5A, which the card accepts as its main password, so one of the eight
        // attempts is used up.
        p->password_box()->setText(QStringLiteral("0000"));
        QVERIFY(press(p, "1239"));  // a wrong main password
        p->address_box()->setText(QStringLiteral("000A"));
        // 0x11 bytes from 000A end at 001A, just before App Zone 1 at 001B. The read thus covers
        // the main counter and both counters of zone 1.
        p->length_box()->setText(QStringLiteral("11"));
        QVERIFY(press(p, "1236"));
        QCOMPARE(p->attempts_view()->toPlainText(),
                 QStringLiteral("Main PSW: 7 attempts left\nZone 1 PSW: 8 attempts left\n"
                                "Zone 1 Erase PSW: 8 attempts left"));
        // A read elsewhere keeps the words, each marked with the time it was read.
        const QString read_at = QTime::currentTime().toString(u"HH:mm:ss");
        // The length is still 11, so this read of a zone far from the counters renews none of
        // them.
        p->address_box()->setText(QStringLiteral("0221"));
        QVERIFY(press(p, "1236"));
        const QStringList lines = p->attempts_view()->toPlainText().split(u'\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(u("Main PSW: 7 attempts left (read at ")),
                 qPrintable(lines[0]));
        for (const QString& l : lines) {
            // Takes what follows "(read at " and drops the closing bracket: "09:05:07)" becomes
            // "09:05:07".
            const QString time = l.section(u("(read at "), 1).chopped(1);
            QVERIFY2(QTime::fromString(time, u"HH:mm:ss").isValid(), qPrintable(l));
            QVERIFY2(time >= read_at || read_at > u("23:59:50"), qPrintable(l));
        }
    }

    // ---- Confirmations ------------------------------------------------------------------------

    void irreversibleOperationsAskFirst() {
        // The recorder that answers has to be in place before the first click that asks, and
        // questions() below depends on it.
        use_asker();
        QVERIFY(connect_plain());
        english(true);
        struct Case {
            const char* page;
            const char* card;
            const char* list;
            int item;
            const char* button;
            // A piece of the text that says what would be lost, so a general "Are you sure?" would
            // not pass.
            const char* names;  // part of the question
        } cases[] = {
            {"SLE4442", "sle4442", "", 0, "1209", "the 32 bytes from address 00 are protected"},
            {"SLE4428", "sle4428", "", 0, "1196", "protected for good"},
            {"AT102", "at88sc102", "1016", 2, "1228", "the fuse is blown"},
            {"AT102", "at88sc102", "", 0, "1229", "erase counter"},
            {"AT1604", "at88sc1604-equal", "1261", 2, "1241", "security level 2 for good"},
            {"AT1608", "at88sc1608", "", 0, "1250", "blown for good"},
        };
        for (const Case& c : cases) {
            MemoryPage* p = memory(QString::fromLatin1(c.page));
            QVERIFY(card_at_ic(c.card));
            if (*c.list) child<QComboBox>(p, c.list)->setCurrentIndex(c.item);
            // Protection on the SLE4442 needs more groundwork: the length for all 32 bytes, a
            // verified code, and the flags read from the card into the grid. These clicks come
            // before the lists are emptied below, so they do not count.
            if (auto* sle = qobject_cast<Sle4442Page*>(p)) {
                sle->length_box()->setText(QStringLiteral("20"));
                QVERIFY(press(p, "1206"));
                QVERIFY(press(p, "1208"));  // the protection flags as the card has them
            }
            questions().questions.clear();
            questions().answer = false;
            rec->clear();
            take_frames();
            QVERIFY(press(p, c.button));
            // The question has to come before the command: once a frame is out, Cancel would be
            // too late.
            QVERIFY2(take_frames().empty(), c.button);  // Cancel sends nothing
            QVERIFY(rec->boxes.isEmpty());
            QCOMPARE(questions().questions.size(), 1);
            QVERIFY2(questions().questions[0].contains(QString::fromLatin1(c.names)),
                     qPrintable(questions().questions[0]));
            QVERIFY(questions().questions[0].contains(QStringLiteral("cannot be undone")));
        }
        // OK sends: the SLE4442 protects its first bytes for good.
        auto* p = memory_page<Sle4442Page>("SLE4442");
        // A new card starts without a verified code, so the code is presented again in the next
        // step.
        QVERIFY(card_at_ic("sle4442"));
        QVERIFY(press(p, "1206"));
        p->address_box()->setText(QStringLiteral("08"));
        // Address 08 and length 02 select bytes 8 and 9, which the flags at the end are checked
        // against.
        p->length_box()->setText(QStringLiteral("02"));
        questions().answer = true;
        rec->clear();
        QVERIFY(press(p, "1204"));  // the bytes as they are: protection needs them to match
        p->address_box()->setText(QStringLiteral("08"));
        take_frames();
        QVERIFY(press(p, "1209"));
        // One question answered with OK leads to exactly one command.
        QCOMPARE(take_frames().size(), std::size_t{1});
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].text,
                 QStringLiteral("\"SLE4442 Card Write Protecton Data\"  command executed "
                                "successfully"));
        QVERIFY(press(p, "1208"));
        // Button 1208 shows one flag per byte: 00 for a protected byte and 01 for one that can
        // still be changed. Byte 10 lies just after the range and must still read 01.
        QCOMPARE(p->cell(8), QStringLiteral("00"));
        QCOMPARE(p->cell(9), QStringLiteral("00"));
        QCOMPARE(p->cell(10), QStringLiteral("01"));
    }

    // ---- Detection ----------------------------------------------------------------------------

    void detectionBringsThePageWithItsListSet() {
        QVERIFY(connect_plain());
        struct Case {
            const char* card;
            const char* page;
            int type;  // AT24xx list item, or AT1604 equal (1) / unequal (0)
        } cases[] = {
            {"at24c01", "AT24xx", 0},     {"at24c16", "AT24xx", 4},
            {"at24c64", "AT24xx", 6},     {"at88sc1604-equal", "AT1604", 1},
            {"at88sc1604", "AT1604", 0},  {"sle4428", "SLE4428", -1},
            {"at45db041", "AT45041", -1}, {"at88sc1608", "AT1608", -1},
        };
        ContactPage* contact = shown_page<ContactPage>(3);
        for (const Case& c : cases) {
            QVERIFY(card_at_ic(c.card));
            // Starts from another sub-tab, so the page found in front afterwards was brought there
            // by the detection and was not left over from the row before.
            contact->sub_tabs()->setCurrentIndex(kCpuTab);
            // The AT102 page uses 1016 too, for its mode list. Asking for a QPushButton is what
            // tells the two apart.
            auto* detect = contact->findChild<QPushButton*>(QStringLiteral("1016"));
            QVERIFY(detect);
            detect->click();
            QVERIFY(idle());
            MemoryPage* p = memory(QString::fromLatin1(c.page));
            QCOMPARE(contact->sub_tabs()->current_page(), p);
            if (auto* at24 = qobject_cast<At24xxPage*>(p)) {
                QCOMPARE(at24->type_list()->currentIndex(), c.type);
                // Item n stands for 128 << n bytes, shown in zones of 256: item 4 has 2048 bytes
                // and 8 zones, item 6 has 8192 and 32. Item 0 has just 128, for which the division
                // would give 0, so its single zone is written out.
                QCOMPARE(at24->card_map()->zones().size(),
                         std::size_t(c.type == 0 ? 1 : (128 << c.type) / 256));
            }
            if (auto* at1604 = qobject_cast<At1604Page*>(p)) {
                QCOMPARE(at1604->equal_zones(), c.type == 1);
                QCOMPARE(at1604->area_list()->count(), c.type == 1 ? 28 : 25);
                // The list, the flag and the radio button have to agree, although no one clicked
                // the button.
                QCOMPARE(at1604->equal_button()->isChecked(), c.type == 1);
            }
        }
    }

    // ---- Card map -----------------------------------------------------------------------------

    void cardMapClicksFillTheBoxesAndFollowTheRange() {
        auto* at1604 = memory_page<At1604Page>("AT1604");
        // A click needs a place on the map, so the page has to be laid out before zone_rect() is
        // asked for one.
        show(at1604);
        at1604->equal_button()->click();
        vemo::ui::CardMap* map = at1604->card_map();
        QCOMPARE(map->highlighted(), std::vector<int>{9});  // App Zone 1, 001B + 80
        QTest::mouseClick(map, Qt::LeftButton, {}, map->zone_rect(26).center());
        QCOMPARE(at1604->address_box()->text(), QStringLiteral("07F8"));
        QCOMPARE(at1604->length_box()->text(), QStringLiteral("07"));
        // The click works as if the area had been chosen from the list, so the list has to follow
        // too.
        QCOMPARE(at1604->area_list()->currentIndex(), 26);
        QCOMPARE(map->highlighted(), std::vector<int>{26});
        at1604->address_box()->setText(QStringLiteral("0015"));
        at1604->length_box()->setText(QStringLiteral("04"));
        // The range 15 to 18 touches three zones: zone 6 is the single byte at 17, with zone 5
        // ending before it and zone 7 starting after it. A zone lights up even when the range
        // covers just a part of it.
        QCOMPARE(map->highlighted(), (std::vector<int>{5, 6, 7}));

        auto* sle = memory_page<Sle4442Page>("SLE4442");
        show(sle);
        QTest::mouseClick(sle->card_map(), Qt::LeftButton, {},
                          sle->card_map()->zone_rect(0).center());
        QCOMPARE(sle->address_box()->text(), QStringLiteral("00"));
        // The first zone is the 32 bytes that can be protected, so the length is 20 in
        // hexadecimal.
        QCOMPARE(sle->length_box()->text(), QStringLiteral("20"));

        auto* at1608 = memory_page<At1608Page>("AT1608");
        show(at1608);
        QTest::mouseClick(at1608->card_map(), Qt::LeftButton, {},
                          at1608->card_map()->zone_rect(0).center());
        // The map begins with the setting zone, which the list has last. Map zone 0 is therefore
        // list item 8, and map zone n above 0 is list item n - 1, so zone 3 gives item 2.
        QCOMPARE(at1608->zone_list()->currentIndex(), 8);  // the setting zone
        QTest::mouseClick(at1608->card_map(), Qt::LeftButton, {},
                          at1608->card_map()->zone_rect(3).center());
        QCOMPARE(at1608->zone_list()->currentIndex(), 2);
        QCOMPARE(at1608->card_map()->highlighted(), std::vector<int>{3});
    }

    // ---- Grid files ---------------------------------------------------------------------------

    void gridSavedAndLoadedAsBinaryAndHexText() {
        QVERIFY(connect_plain());
        QVERIFY(card_at_ic("at24c64"));
        auto* p = memory_page<At24xxPage>("AT24xx");
        p->type_list()->setCurrentIndex(6);  // AT24C64, 32-byte pages
        p->length_box()->setText(QStringLiteral("20"));
        QVERIFY(press(p, "1172"));
        // The last byte asked for is there, so the list taken next holds a whole read and not a
        // row of empty cells.
        QVERIFY(!p->cell(0x1F).isEmpty());
        const QStringList read = cells(p, 0x20);
        QTemporaryDir dir;
        const QString bin = dir.filePath(QStringLiteral("card.bin"));
        const QString hex = dir.filePath(QStringLiteral("card.txt"));
        QVERIFY(p->save_grid_to(bin));
        QVERIFY(p->save_grid_to(hex));
        QFile b(bin);
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(hex_list(b.readAll()), read);
        QFile h(hex);
        QVERIFY(h.open(QIODevice::ReadOnly));
        const QByteArray text = h.readAll();
        QCOMPARE(text.count('\n'), 2);
        // Sixteen pairs with fifteen blanks between them are 32 + 15 = 47 characters, the first
        // line without its line break.
        QCOMPARE(QString::fromLatin1(text.left(47)), read.mid(0, 16).join(QLatin1Char(' ')));
        for (const QString& path : {bin, hex}) {
            // Cleared each time, so the bytes compared can come from the file alone.
            p->grid()->clear_cells();
            QVERIFY(p->load_grid_from(path));
            QCOMPARE(cells(p, 0x20), read);
            QVERIFY(p->cell(0x20).isEmpty());
        }
        // Refused files leave the grid as it is.
        struct Bad {
            const char* name;
            QByteArray content;
            // Characters are counted from 1 for the user: in "A2 13 1G" the G is number 8, and in
            // "A2 131" the run of odd length starts at number 4.
            const char* says;
        } bad[] = {
            {"bad.txt", "A2 13 1G", "character 8 is not a hexadecimal digit"},
            {"odd.txt", "A2 131", "the digits from character 4 on are not whole bytes"},
            {"big.bin", QByteArray(257, 'x'), "holds 257 bytes; the grid holds 256"},
        };
        english(true);
        for (const Bad& c : bad) {
            const QString path = dir.filePath(QString::fromLatin1(c.name));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(c.content);
            f.close();
            rec->clear();
            QVERIFY(!p->load_grid_from(path));
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            QVERIFY2(rec->boxes[0].text.contains(QString::fromLatin1(c.says)),
                     qPrintable(rec->boxes[0].text));
            // Refusal is for the whole file: the valid pairs at the start of bad.txt must not have
            // reached the grid.
            QCOMPARE(cells(p, 0x20), read);
        }
        // A file that cannot be written says so.
        rec->clear();
        // Missing folders are not created on saving, so this path fails.
        QVERIFY(!p->save_grid_to(dir.filePath(QStringLiteral("no/such/folder/card.bin"))));
        QCOMPARE(rec->boxes.size(), 1);
        QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
        QVERIFY(rec->boxes[0].text.startsWith(QStringLiteral("Cannot write the file ")));
        // A card read, saved and written to another.
        QVERIFY(p->load_grid_from(bin));
        QVERIFY(card_at_ic("at24c64"));
        // 0x40 is a multiple of 32, so the 0x20 bytes fill one page of the chip and go out in a
        // single page write.
        p->address_box()->setText(QStringLiteral("0040"));
        QVERIFY(press(p, "1173"));
        p->grid()->clear_cells();
        QVERIFY(press(p, "1172"));
        QCOMPARE(cells(p, 0x20), read);
    }

    // A save that fails part way (a size limit stands for a full disk) leaves the old file whole
    // and nothing beside it, and the box gives the system's reason; what is not a regular file
    // (a named pipe, a folder) is refused before it is opened, for saving and for loading.
    void gridSaveKeepsTheOldFileAndRefusesWhatIsNoFile() {
        auto* p = memory_page<At24xxPage>("AT24xx");
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        QFile s(source);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // 100 bytes against the 80 of the old file and the limit of 40 below: the new data differs
        // in length and does not fit under the limit.
        s.write(QByteArray(100, '\x5A'));
        s.close();
        QVERIFY(p->load_grid_from(source));
        const QString path = dir.filePath(QStringLiteral("card.bin"));
        const QByteArray old(80, 'o');
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
        f.close();
        english(true);
        // With 40 bytes the save breaks off after a part of the 100; with 0 not a single byte can
        // be written.
        for (rlim_t limit : {rlim_t{40}, rlim_t{0}}) {
            rec->clear();
            {
                // The limit lives in this block alone, so it is gone again for the steps after it,
                // up to the full save at the end.
                vemo::test::FileSizeLimit size(limit);
                QVERIFY(size.ok());
                QVERIFY(!p->save_grid_to(path));
            }
            QCOMPARE(rec->boxes.size(), 1);
            QCOMPARE(rec->boxes[0].icon, BoxIcon::Error);
            // The expected words are taken from the system itself, so the test does not depend on
            // how it phrases the error.
            QVERIFY2(rec->boxes[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                     qPrintable(rec->boxes[0].text));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), old);
            f.close();
            // Hidden files are listed too, since a temporary file left behind by the failed save
            // could have a name that starts with a dot.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList({"card.bin", "source.bin"}));
        }
        QVERIFY(p->save_grid_to(path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // With the limit gone the same save goes through and replaces the old contents entirely:
        // 100 bytes and no rest of the 80.
        QCOMPARE(f.readAll(), QByteArray(100, '\x5A'));
        f.close();

        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        // Opening a pipe waits for the other end, and there is none here. A page that opened it
        // first would hang, so the test also shows that the kind of file is checked before.
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString folder = dir.filePath(QStringLiteral("folder.bin"));
        QVERIFY(QDir().mkdir(folder));
        const QStringList before = cells(p, 100);
        struct Case {
            QString path;
            // The pipe is refused in words of the program's own, the folder with the system's text
            // for a directory.
            const char* says;
        } cases[] = {{pipe, "not a regular file"}, {folder, std::strerror(EISDIR)}};
        for (const Case& c : cases) {
            for (bool save : {true, false}) {
                rec->clear();
                QVERIFY(!(save ? p->save_grid_to(c.path) : p->load_grid_from(c.path)));
                QCOMPARE(rec->boxes.size(), 1);
                QVERIFY2(rec->boxes[0].text.contains(QString::fromLocal8Bit(c.says)),
                         qPrintable(rec->boxes[0].text));
                // The start of the message tells which direction failed; the reason after it is
                // the same for both.
                QVERIFY(rec->boxes[0].text.startsWith(save ? QStringLiteral("Cannot write")
                                                           : QStringLiteral("Cannot read")));
            }
        }
        QCOMPARE(cells(p, 100), before);
        // The pipe must still be a pipe: a save that writes elsewhere and renames onto the path
        // would have put a regular file in its place.
        QVERIFY(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());
    }

    // ---- Layout -------------------------------------------------------------------------------

    // Every memory page at the program's default size and at 1366 x 768, in both languages: no
    // caption is cut, and every list shows its current item whole.
    void everyMemoryPageFitsItsCaptions() {
        w->show();
        // Sizes and positions count only once the window is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (QSize size : {QSize(1280, 720), QSize(1366, 768)}) {
            w->resize(size);
            for (bool en : {false, true}) {
                english(en);
                // A resize can take effect some events later, so the size is waited for. The wait
                // also runs out if the captions of a language force the window to be larger than
                // asked.
                QTRY_COMPARE(w->size(), size);
                for (const char* caption :
                     {"SLE4428", "SLE4442", "AT102", "AT1604", "AT1608", "AT24xx", "AT45041"}) {
                    MemoryPage* p = memory(QString::fromLatin1(caption));
                    show(p);
                    // Lets the layout that follows the page change settle before anything is
                    // measured.
                    QTest::qWait(0);
                    const QString where = QStringLiteral("%1x%2 %3 %4: ")
                                              .arg(size.width())
                                              .arg(size.height())
                                              .arg(en ? QStringLiteral("en") : QStringLiteral("zh"))
                                              .arg(QString::fromLatin1(caption));
                    // The whole window is searched and not just the page, so captions around it
                    // are covered in both languages too.
                    const QStringList cut = cut_captions(w.get());
                    QVERIFY2(cut.isEmpty(), qPrintable(where + cut.join(QStringLiteral("; "))));
                    // A list too narrow for its item shows it cut with "…" and whole in its
                    // tool tip.
                    for (auto* l : p->findChildren<vemo::ui::ElidingComboBox*>()) {
                        // Compares the text as drawn with the full item, which differ when the
                        // list had to shorten it.
                        const bool whole = l->shown_text() == l->currentText();
                        QVERIFY2(whole || l->toolTip() == l->currentText(),
                                 qPrintable(where + l->currentText()));
                    }
                    // A bar at the bottom means that the contents are wider than the window, even
                    // when no caption is cut.
                    QVERIFY2(!p->scroll_area()->horizontalScrollBar()->isVisible(),
                             qPrintable(where + QStringLiteral("the page scrolls sideways")));
                    QVERIFY2(p->grid()->width() >= p->grid()->sizeHint().width(),
                             qPrintable(where + QStringLiteral("the grid is squeezed")));
                }
            }
        }
    }

    // ---- Screenshots --------------------------------------------------------------------------

    void screenshotsOfEveryPageWithData() {
        QVERIFY(connect_plain());
        // Each page gets a card of its own kind and one successful read, so the pictures show a
        // filled grid.
        struct Shot {
            const char* page;
            const char* card;
            const char* verify;
            const char* read;
            const char* extra;  // one more button (counters, fuses), or ""
        } shots[] = {
            {"SLE4428", "sle4428", "", "1191", ""},
            {"SLE4442", "sle4442", "", "1204", "1212"},
            {"AT102", "at88sc102", "1226", "1223", ""},
            {"AT1604", "at88sc1604-equal", "1239", "1236", ""},
            {"AT1608", "at88sc1608", "1007", "1010", "1249"},
            {"AT24xx", "at24c02", "", "1172", ""},
            {"AT45041", "at45db041", "", "1176", ""},
        };
        w->show();
        for (bool en : {false, true}) {
            english(en);
            for (const Shot& s : shots) {
                MemoryPage* p = memory(QString::fromLatin1(s.page));
                show(p);
                QVERIFY(card_at_ic(s.card));
                // Must follow the change of card, since the password has to be presented to the
                // card that is now in place.
                if (*s.verify) QVERIFY(press(p, s.verify));
                if (auto* at102 = qobject_cast<At102Page*>(p)) {
                    at102->area_list()->setCurrentIndex(0);
                    emit at102->area_list()->activated(0);
                    // Comes after activated, which sets the length of the chosen area, 02 for item
                    // 0, and would overwrite a value typed before.
                    at102->length_box()->setText(QStringLiteral("80"));
                }
                if (auto* at1604 = qobject_cast<At1604Page*>(p)) {
                    at1604->equal_button()->click();
                    // The click on the layout puts the default area's address 001B in the box, so
                    // the address is typed after it.
                    at1604->address_box()->setText(QStringLiteral("0000"));
                }
                if (auto* at1608 = qobject_cast<At1608Page*>(p)) {
                    // The configuration zone, with its counters decoded.
                    at1608->zone_list()->setCurrentIndex(8);
                    at1608->address_box()->setText(QStringLiteral("00"));
                }
                if (auto* at24 = qobject_cast<At24xxPage*>(p))
                    at24->type_list()->setCurrentIndex(1);
                QVERIFY(press(p, s.read));
                if (*s.extra) QVERIFY(press(p, s.extra));
                // The last changes have to be drawn before the window is grabbed.
                QCoreApplication::processEvents();
                // One file per page and language, such as memory-at24xx-en.png, so a new run
                // replaces the pictures of the last.
                const QString name = QStringLiteral("memory-%1-%2.png")
                                         .arg(QString::fromLatin1(s.page).toLower(),
                                              en ? QStringLiteral("en") : QStringLiteral("zh"));
                // What is checked is that the picture could be written; its contents are for a
                // person to look at.
                QVERIFY(w->grab().save(artifact(name)));
            }
        }
    }
};

// These tests need widgets, so unlike the logic tests they run with an application object, which
// this main creates.
QTEST_MAIN(MemoryPagesTest)
#include "memory_pages_test.moc"
