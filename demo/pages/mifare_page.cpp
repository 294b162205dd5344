#include "mifare_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/shell/file_save.h"
#include "hex_text.h"
#include "procedures/mifare_dump.h"
#include "procedures/mifare_exports.h"
#include "texts/mifare_text.h"
#include "ui/hex_grid.h"

namespace vemo::demo {

using vemo::texts::BlockKind;

// What differs between the S50 and S70 pages: the exports, the card size, the control ids and
// the family name in the texts.
struct MifareFamily {
    const MifareExports& calls;

    // Control ids: grid, serial, key type, key sector, key, sector, block, increase, decrease,
    // initial, EEPROM address, length, grid caption, block caption; the buttons in the order of
    // the table (detect .. import).
    const char* grid_id;
    const char* serial_id;
    const char* key_type_id;
    const char* key_sector_id;
    const char* key_id;
    const char* sector_id;
    const char* block_id;
    const char* increase_id;
    const char* decrease_id;
    const char* initial_id;
    const char* address_id;
    const char* length_id;
    const char* grid_caption_id;
    const char* block_caption_id;
    std::array<const char*, 12> button_ids;

    // Success texts in the order of the buttons.
    std::array<Pair, 12> success;
    Pair grid_caption;   // formats: %1 sector, %2 block
    Pair block_caption;  // formats: %1 sector, %2 block
};

namespace {

// Success texts of the block buttons; `N` is the family name.
#define VEMO_MIFARE_SUCCESS(N)                                                                     \
    {                                                                                              \
        Pair{N "卡寻卡成功", "\"" N " Card detect card\"  command executed successfully"},         \
            Pair{N "卡停机成功", "\"" N " Card Halt\"  command executed successfully"},            \
            Pair{N "卡读序列号成功", "\"" N " Card Read SN\"  command executed successfully"},     \
            Pair{N "卡检验密码", "\"" N " Card Verify Password\"  command executed successfully"}, \
            Pair{N "卡读当前块数据成功",                                                           \
                 "\"" N " Card Read current Block data\"  command executed successfully"},         \
            Pair{N "卡写当前块数据成功",                                                           \
                 "\"" N " Card Write current Block data\"  command executed successfully"},        \
            Pair{N "卡增值当前块数据成功",                                                         \
                 "\"" N " Card increase value at current Block\"  command executed successfully"}, \
            Pair{N "卡减值当前块数据成功",                                                         \
                 "\"" N " Card decrease value at current Block\"  command executed successfully"}, \
            Pair{N "卡初始化当前块数据成功",                                                       \
                 "\"" N                                                                            \
                 " Card Initialize value at current Block\"  command executed successfully"},      \
            Pair{"\"读Epprom\"命令执行成功", "\"Read Epprom\" command executed successfully"},     \
            Pair{"\"写Epprom\"命令执行成功", "\"Write Epprom\" command executed successfully"},    \
            Pair{"\"从Epprom导入密码\"命令执行成功",                                               \
                 "\"Import Epprom PSW\" command executed successfully"},                           \
    }

const MifareFamily kS50{mifare_exports(false),
                        "1273",
                        "1277",
                        "1001",
                        "1085",
                        "1276",
                        "1002",
                        "1008",
                        "1274",
                        "1275",
                        "1278",
                        "1435",
                        "1436",
                        "1279",
                        "1294",
                        {"1289", "1290", "1291", "1292", "1009", "1010", "1011", "1012", "1013",
                         "1405", "1406", "1407"},
                        VEMO_MIFARE_SUCCESS("S50"),
                        // Both grid captions name the page's own family.
                        {"S50卡片: %1扇区的%2块的数据", "S50 card: %1 Sector, %2 Block's data"},
                        {"(当前块: %1 扇区的 %2 块)", "(Current Block: %1 Sector, %2 Block)"}};

const MifareFamily kS70{mifare_exports(true),
                        "1296",
                        "1301",
                        "1304",
                        "1324",
                        "1305",
                        "1309",
                        "1310",
                        "1317",
                        "1316",
                        "1315",
                        "1440",
                        "1441",
                        "1295",
                        "1307",
                        {"1297", "1298", "1300", "1306", "1318", "1319", "1320", "1321", "1322",
                         "1004", "1006", "1007"},
                        VEMO_MIFARE_SUCCESS("S70"),
                        {"S70卡片: %1扇区的%2块的数据", "S70 card: %1 Sector, %2 Block's data"},
                        {"(当前块: %1 扇区的 %2 块)", "(Current Block: %1 Sector, %2 Block)"}};

#undef VEMO_MIFARE_SUCCESS

// Button captions, in the order of the family's button ids.
constexpr Pair kButtons[12] = {
    {"寻卡", "Detect Card"},
    {"停机", "Halt"},
    {"读序列号", "Read SN"},
    {"检验密码", "Verify Password"},
    {"读当前块数据", "Read Current Block"},
    {"写当前块数据", "Write Current Block"},
    {"当前块增值", "Increase Value"},
    {"当前块减值", "Decrease Value"},
    {"初始化当块", "Initialize Value"},
    {"读EPPROM", "Read EPPROM"},
    {"写EPPROM", "Write EPPROM"},
    {"从EPPROM导入密码", "Import PSW from EPPROM"},
};
enum ButtonIndex {
    kDetect,
    kHalt,
    kSerial,
    kVerify,
    kRead,
    kWrite,
    kInc,
    kDec,
    kInit,
    kReadRom,
    kWriteRom,
    kImport
};

constexpr Pair kKeyTypeLabel{"密码类型", "Password Type"};
constexpr Pair kKeySectorLabel{"密码扇区", "Password Sector"};
constexpr Pair kKeyLabel{"密码", "Password"};
constexpr Pair kSectorLabel{"扇区", "Sector"};
constexpr Pair kBlockLabel{"块", "Block"};
constexpr Pair kIncreaseLabel{"增值数(Hex)", "Increase Value(HEX)"};
constexpr Pair kDecreaseLabel{"减值数(Hex)", "Decrease Value(HEX)"};
constexpr Pair kInitialLabel{"初始化值(Hex)", "Initial Value(HEX)"};
constexpr Pair kAddressLabel{"地址(Hex)", "Address(HEX)"};
constexpr Pair kLengthLabel{"长度(Hex)", "Length(HEX)"};
constexpr Pair kCardGroup{"卡片操作", "Card"};
constexpr Pair kKeyGroup{"检验密码", "Verify Password"};
constexpr Pair kValueGroup{"值操作", "Value"};
constexpr Pair kEepromGroup{"读卡器EPPROM", "Reader EPPROM"};
constexpr Pair kImageGroup{"卡片映像", "Card Image"};
constexpr Pair kDumpButton{"导出卡片…", "Dump card…"};
constexpr Pair kLoadButton{"导入映像…", "Load image…"};
constexpr Pair kTrailersBox{"同时写入扇区尾块", "Write sector trailers too"};

constexpr const char* kDefaultKey = "A1B2C3D4E5F6";
constexpr const char* kDefaultIncrease = "01000000";
constexpr const char* kDefaultDecrease = "01000000";
constexpr const char* kDefaultInitial = "00000000";
constexpr const char* kDefaultAddress = "0000";
constexpr const char* kDefaultLength = "10";

// Input messages.
constexpr Pair kNoKeySector{"不能得到要检验的扇区的序号",
                            "Cann't get the sector Address to Verify Password"};
constexpr Pair kNoKeyType{"不能得到要检验的密码类型", "Cann't get the password type"};
constexpr Pair kWrongKey{
    "错误的密码数据\r\n\r\n请在\"密码\"文本框中输入6个十六进制数据\r\n\r\n例如: A1B2C3D4E5F6",
    "Wrong Password data in  \"Password\"  TextBox \r\n\r\nPlease input 6 hexadecimal number in "
    "\"Password\" TextBox\r\n\r\nFor example: A1B2C3D4E5F6"};
constexpr Pair kNoReadSector{"不能得到要读取的扇区的序号",
                             "Cann't get the sector Address to Read Data"};
constexpr Pair kNoReadBlock{"不能得到要读取的块的序号",
                            "Cann't get the block Address to Read Data"};
constexpr Pair kNoWriteSector{"不能得到要写入的扇区的序号",
                              "Cann't get the sector Address to Write Data"};
constexpr Pair kNoWriteBlock{"不能得到要写入的块的序号",
                             "Cann't get the block Address to Write Data"};
constexpr Pair kNoValueSector[3] = {
    {"不能得到要增值的扇区的序号", "Cann't get the sector Address to Increase Value"},
    {"不能得到要减值的扇区的序号", "Cann't get the sector Address to Decrease Value"},
    {"不能得到要初始化的扇区的序号", "Cann't get the sector Address to Initialize Value"},
};
constexpr Pair kNoValueBlock[3] = {
    {"不能得到要增值的块的序号", "Cann't get the block Address to Increase value"},
    {"不能得到要减值的块的序号", "Cann't get the block Address to Decrease value"},
    {"不能得到要初始化的块的序号", "Cann't get the block Address to initialize value"},
};
constexpr Pair kWrongValue[3] = {
    {"错误的增值数据\r\n\r\n请在\"增值数(Hex)\"文本框中输入4个十六进制数据\r\n\r\n例如: 01000000",
     "Wrong Increase Value in  \"Increase value(HEX)\"  TextBox \r\n\r\nPlease input 8 "
     "hexadecimal number in \"Increase Value(HEX)\" TextBox\r\n\r\nFor example: 01000000"},
    {"错误的减值数据\r\n\r\n请在\"减值数(Hex)\"文本框中输入4个十六进制数据\r\n\r\n例如: 01000000",
     "Wrong Decrease Value in  \"Decrease value(HEX)\"  TextBox \r\n\r\nPlease input 8 "
     "hexadecimal number in \"Decrease Value(HEX)\" TextBox\r\n\r\nFor example: 01000000"},
    {"错误的初始化数据\r\n\r\n请在\"初始化值(Hex)\"文本框中输入4个十六进制数据\r\n\r\n例如: "
     "00000000",
     "Wrong Initial Value in  \"Initial value(HEX)\"  TextBox \r\n\r\nPlease input 8 hexadecimal "
     "number in \"Initial Value(HEX)\" TextBox\r\n\r\nFor example: 00000000"},
};
constexpr Pair kWrongAddress{
    "错误的地址数据\r\n\r\n请在\"地址(Hex)\"文本框中输入2个十六进制数据\r\n\r\n例如: 0000",
    "Wrong Address in  \"Address(HEX)\"  TextBox \r\n\r\nPlease input 4 hexadecimal number in "
    "\"Address(HEX)\" TextBox\r\n\r\nFor example: 0000"};
constexpr Pair kWrongLength{
    "错误的长度数据\r\n\r\n请在\"长度(Hex)\"文本框中输入1个十六进制数据\r\n\r\n例如: 10",
    "Wrong Length in  \"Length(HEX)\"  TextBox \r\n\r\nPlease input 2 hexadecimal number in "
    "\"Length(HEX)\" TextBox\r\n\r\nFor example: 10"};
constexpr Pair kBadCell{
    "第%1行第%2列的单元格不是2个十六进制数字\r\n\r\n请在每个单元格中输入2个十六进制数字",
    "The cell in row %1, column %2 does not hold 2 hexadecimal digits\r\n\r\n"
    "Please input 2 hexadecimal digits in every cell"};

// Dump and load.
constexpr Pair kDumpCaption{"导出卡片", "Dump card"};
constexpr Pair kLoadCaption{"导入映像", "Load image"};
constexpr Pair kDumped{"\"导出卡片\"命令执行成功, 整张卡片 (%1 个块) 已保存到 %2",
                       "\"Dump card\" command executed successfully, the whole card (%1 blocks) "
                       "saved to %2"};
constexpr Pair kSavePartial{
    "保存这个不完整的映像到 %1 吗?\r\n\r\n未读出的字节记为 \"--\", "
    "写回卡片时不写入这些字节。",
    "Save the partial image to %1?\r\n\r\nThe bytes not read are marked "
    "\"--\"; a write-back leaves them alone."};
constexpr Pair kDumpedPartial{"\"导出卡片\"命令执行完毕, 不完整的映像已保存到 %1",
                              "\"Dump card\" command finished, the partial image saved to %1"};
constexpr Pair kNotSaved{"\"导出卡片\"命令执行完毕, 映像不完整, 没有保存",
                         "\"Dump card\" command finished, the image is not whole and was not "
                         "saved"};
constexpr Pair kSaveFailed{"不能写入文件 %1: %2", "Cann't write the file %1: %2"};
constexpr Pair kOpenFailed{"不能读取文件 %1: %2", "Cann't read the file %1: %2"};
constexpr Pair kTooLarge{"文件太大, 不是卡片映像", "the file is too large for a card image"};
constexpr Pair kNoImage{"文件 %1 不是卡片映像:\r\n%2", "The file %1 holds no card image:\r\n%2"};
constexpr Pair kWrongFamily{"文件 %1 是 %2 卡的映像, 本页写入 %3 卡",
                            "The file %1 holds the image of an %2 card; this page writes %3 cards"};
constexpr Pair kKeysLabel{"导出/导入所用密码", "Keys for Dump / Load"};
constexpr Pair kWrongKeys{
    "\"导出/导入所用密码\"文本框中应为12个十六进制数字的密码, 以空格或逗号分隔\r\n\r\n"
    "例如: FFFFFFFFFFFF A0A1A2A3A4A5",
    "The \"Keys for Dump / Load\" TextBox holds keys of 12 hexadecimal digits, separated by "
    "blanks or commas\r\n\r\nFor example: FFFFFFFFFFFF A0A1A2A3A4A5"};
constexpr Pair kConfirmLoad{"将映像 %1 的 %2 个数据块写入卡片%3?",
                            "Write the %2 data blocks of the image %1 to the card%3?"};
constexpr Pair kWithTrailers{"(包括 %1 个扇区尾块, 将改变密码和控制位)",
                             " (and %1 sector trailers, which change keys and access bits)"};
constexpr Pair kTrailersWritten{"写入的尾块:", "The trailers written:"};
constexpr Pair kNotWritten{"不写入:", "Not written:"};
constexpr Pair kOverwritten{"卡片上这些块原有的数据将被覆盖。",
                            "What these blocks hold on the card now is overwritten."};
constexpr Pair kBadTrailer{
    "映像中第%1扇区的尾块控制位格式错误, 写入会使该扇区无法使用; 没有写入任何数据",
    "The access bits of sector %1's trailer in the image are malformed; "
    "writing them would make the sector unusable.  Nothing was written"};
constexpr Pair kLoaded{"\"导入映像\"命令执行成功, 已写入 %1 个块",
                       "\"Load image\" command executed successfully, %1 blocks written"};
constexpr Pair kLoadedWithProblems{
    "\"导入映像\"命令执行完毕, 已写入 %1 个块; 以下未写入或与映像不符:",
    "\"Load image\" command finished, %1 blocks written; not written, or not as the image "
    "says:"};
constexpr Pair kBlockPlace{"%1扇区 %2块 (绝对块号 %3)", "Sector %1, block %2 (block %3)"};
constexpr Pair kNone{"", ""};
constexpr const char* kDefaultKeys = "FFFFFFFFFFFF";
constexpr const char* kNotRead = "--";  // a grid cell of a byte the dump did not read
constexpr const char* kImageFiles = "*.mfi *.txt *.bin *.mfd *.dump";

QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}

QLineEdit* hex_box(const char* id, const char* text, int digits) {
    auto* e = new QLineEdit(QString::fromLatin1(text));
    e->setObjectName(QString::fromLatin1(id));
    e->setMaxLength(digits);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(digits, u'0')) + 16);
    return e;
}

// Lines of texts in `lang`, one under the other.
QString text_lines(const std::vector<Text>& texts, Lang lang) {
    QStringList lines;
    for (const Text& t : texts)
        lines << QString::fromStdString(t.in(lang));
    return lines.join(QStringLiteral("\r\n"));
}

QString problem_lines(const std::vector<MifareProblem>& problems, Lang lang) {
    std::vector<Text> texts;
    for (const MifareProblem& p : problems)
        texts.push_back(mifare_problem_text(p, true));
    return text_lines(texts, lang);
}

// Appends one call's record to the whole command's, as far as VEMO_RECORD_MAX goes.
void append_record(std::string& all, const char* one) {
    const std::size_t room = VEMO_RECORD_MAX - 1;
    if (all.size() < room) all.append(one, std::min(std::strlen(one), room - all.size()));
}

}  // namespace

MifarePage::MifarePage(Shell& shell, Kind kind, QWidget* parent)
    : Page(shell, parent), family_(kind == Kind::S50 ? kS50 : kS70) {
    const MifareFamily& f = family_;
    const int sectors = vemo::texts::mifare_sectors(f.calls.four_k);
    auto combo = [this](const char* id, int count) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(id));
        for (int i = 0; i < count; ++i)
            c->addItem(two(i));
        c->setCurrentIndex(0);
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        sending_control(c);
        return c;
    };
    auto group = [this](const Pair& title) { return texted(new QGroupBox(tr_(title)), title); };
    std::array<QPushButton*, 12> buttons{};
    auto plain = [](MifareExports::Plain call) {
        return [call](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, rec);
        };
    };
    for (int i = 0; i < 12; ++i) {
        std::function<void(const QAbstractButton*)> on;
        switch (i) {
            case kDetect:
            case kHalt:
                on = [this, i, call = plain(i == kDetect ? f.calls.detect : f.calls.halt)](
                         const QAbstractButton* b) { run_and_inform(b, call, family_.success[i]); };
                break;
            case kSerial:
                on = [this](const QAbstractButton* b) {
                    auto id = std::make_shared<std::array<unsigned char, 10>>();
                    run_and_inform(
                        b,
                        [id, call = family_.calls.card_id](const Link& l, char* rec) {
                            return call(l.handle, l.use_addr, l.mac_addr, id->data(), rec);
                        },
                        family_.success[kSerial], true,
                        [this, id] {
                            serial_->setText(
                                hex_text(QByteArray(reinterpret_cast<const char*>(id->data()), 7))
                                    .trimmed());
                        });
                };
                break;
            case kVerify:
                on = [this](const QAbstractButton* b) { verify_key(b); };
                break;
            case kRead:
                on = [this](const QAbstractButton* b) { read_block(b); };
                break;
            case kWrite:
                on = [this](const QAbstractButton* b) { write_block(b); };
                break;
            case kInc:
            case kDec:
            case kInit:
                on = [this, i](const QAbstractButton* b) { value_operation(b, i - kInc); };
                break;
            case kReadRom:
                on = [this](const QAbstractButton* b) { read_eeprom(b); };
                break;
            case kWriteRom:
                on = [this](const QAbstractButton* b) { write_eeprom(b); };
                break;
            case kImport:
                on = [this](const QAbstractButton* b) { import_key(b); };
                break;
        }
        buttons[i] = sending_button(kButtons[i], on);
        buttons[i]->setObjectName(QString::fromLatin1(f.button_ids[i]));
    }

    grid_ = new vemo::ui::HexGrid(16, 16);
    grid_->setObjectName(QString::fromLatin1(f.grid_id));
    // Sixteen rows high: one block's layout in full, the card view scrolling within it.
    grid_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    grid_caption_ = new QLabel;
    grid_caption_->setObjectName(QString::fromLatin1(f.grid_caption_id));
    grid_caption_->setBuddy(grid_);
    block_caption_ = new QLabel;
    block_caption_->setObjectName(QString::fromLatin1(f.block_caption_id));
    block_caption_->setWordWrap(true);

    serial_ = new QLineEdit;
    serial_->setObjectName(QString::fromLatin1(f.serial_id));
    serial_->setReadOnly(true);
    serial_->setMinimumWidth(
        serial_->fontMetrics().horizontalAdvance(QStringLiteral("A4 3C 91 5E 00 00 00")) + 16);
    key_type_ = new QComboBox;
    key_type_->setObjectName(QString::fromLatin1(f.key_type_id));
    key_type_->addItems({QStringLiteral("KEYA"), QStringLiteral("KEYB")});
    key_type_->setCurrentIndex(0);
    key_type_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sending_control(key_type_);
    key_sector_ = combo(f.key_sector_id, sectors);
    key_ = hex_box(f.key_id, kDefaultKey, 12);
    sector_ = combo(f.sector_id, sectors);
    block_ = combo(f.block_id, f.calls.four_k ? 16 : 4);
    increase_ = hex_box(f.increase_id, kDefaultIncrease, 8);
    decrease_ = hex_box(f.decrease_id, kDefaultDecrease, 8);
    initial_ = hex_box(f.initial_id, kDefaultInitial, 8);
    address_ = hex_box(f.address_id, kDefaultAddress, 4);
    length_ = hex_box(f.length_id, kDefaultLength, 2);
    connect(sector_, &QComboBox::currentIndexChanged, this, [this] { update_captions(); });
    connect(block_, &QComboBox::currentIndexChanged, this, [this] { update_captions(); });

    // Left: the caption and the grid.  Right: the command groups.
    auto* card = group(kCardGroup);
    auto* cl = new QGridLayout(card);
    cl->addWidget(buttons[kDetect], 0, 0);
    cl->addWidget(buttons[kHalt], 0, 1);
    cl->addWidget(buttons[kSerial], 1, 0, 1, 2);
    cl->addWidget(serial_, 2, 0, 1, 2);

    auto* keys = group(kKeyGroup);
    auto* kl = new QGridLayout(keys);
    kl->addWidget(caption(kKeyTypeLabel, key_type_), 0, 0);
    kl->addWidget(key_type_, 0, 1);
    kl->addWidget(caption(kKeySectorLabel, key_sector_), 1, 0);
    kl->addWidget(key_sector_, 1, 1);
    kl->addWidget(caption(kKeyLabel, key_), 2, 0);
    kl->addWidget(key_, 2, 1);
    kl->addWidget(buttons[kVerify], 3, 0, 1, 2);

    auto* blocks = new QGroupBox;
    auto* bl = new QGridLayout(blocks);
    bl->addWidget(block_caption_, 0, 0, 1, 4);
    bl->addWidget(caption(kSectorLabel, sector_), 1, 0);
    bl->addWidget(sector_, 1, 1);
    bl->addWidget(caption(kBlockLabel, block_), 1, 2);
    bl->addWidget(block_, 1, 3);
    bl->addWidget(buttons[kRead], 2, 0, 1, 4);
    bl->addWidget(buttons[kWrite], 3, 0, 1, 4);

    auto* values = group(kValueGroup);
    auto* vl = new QGridLayout(values);
    QLineEdit* value_boxes[3] = {increase_, decrease_, initial_};
    const Pair* value_labels[3] = {&kIncreaseLabel, &kDecreaseLabel, &kInitialLabel};
    for (int i = 0; i < 3; ++i) {
        vl->addWidget(caption(*value_labels[i], value_boxes[i]), 2 * i, 0, 1, 2);
        vl->addWidget(value_boxes[i], 2 * i + 1, 0);
        vl->addWidget(buttons[kInc + i], 2 * i + 1, 1);
    }

    auto* rom = group(kEepromGroup);
    auto* rl = new QGridLayout(rom);
    rl->addWidget(caption(kAddressLabel, address_), 0, 0);
    rl->addWidget(address_, 0, 1);
    rl->addWidget(caption(kLengthLabel, length_), 1, 0);
    rl->addWidget(length_, 1, 1);
    rl->addWidget(buttons[kReadRom], 2, 0);
    rl->addWidget(buttons[kWriteRom], 2, 1);
    rl->addWidget(buttons[kImport], 3, 0, 1, 2);

    auto* image = group(kImageGroup);
    auto* il = new QGridLayout(image);
    auto* dump = sending_button(kDumpButton, [this](const QAbstractButton*) {
        const QString path = QFileDialog::getSaveFileName(
            this, tr_(kDumpCaption),
            QStringLiteral("%1.mfi").arg(QString::fromLatin1(family_.calls.name)),
            QString::fromLatin1(kImageFiles));
        if (!path.isEmpty()) dump_to(path);
    });
    dump->setObjectName(QStringLiteral("dump"));
    auto* load = sending_button(kLoadButton, [this](const QAbstractButton*) {
        const QString path = QFileDialog::getOpenFileName(this, tr_(kLoadCaption), QString(),
                                                          QString::fromLatin1(kImageFiles));
        if (!path.isEmpty()) load_from(path);
    });
    load->setObjectName(QStringLiteral("load"));
    with_trailers_ = texted(new QCheckBox(tr_(kTrailersBox)), kTrailersBox);
    with_trailers_->setObjectName(QStringLiteral("trailers"));
    sending_control(with_trailers_);
    // The keys a dump tries on every sector after the key of "Verify Password", and a load
    // after the image's own keys.
    keys_ = new QLineEdit(QString::fromLatin1(kDefaultKeys));
    keys_->setObjectName(QStringLiteral("keys"));
    sending_control(keys_);
    auto* keys_label = caption(kKeysLabel, keys_);
    il->addWidget(dump, 0, 0);
    il->addWidget(load, 0, 1);
    il->addWidget(with_trailers_, 1, 0, 1, 2);
    // The caption above its field: the field takes the grid's whole width for several keys.
    auto* keys_row = new QVBoxLayout;
    keys_row->setSpacing(2);
    keys_row->addWidget(keys_label);
    keys_row->addWidget(keys_);

    auto* left = new QVBoxLayout;
    left->addWidget(grid_caption_);
    left->addWidget(grid_);
    left->addLayout(keys_row);
    left->addStretch();
    auto* first = new QVBoxLayout;
    first->addWidget(card);
    first->addWidget(keys);
    first->addWidget(rom);
    first->addStretch();
    auto* second = new QVBoxLayout;
    second->addWidget(blocks);
    second->addWidget(values);
    second->addWidget(image);
    second->addStretch();
    auto* top = new QHBoxLayout(body());
    top->setContentsMargins(2, 2, 2, 2);
    top->addLayout(left);
    top->addLayout(first);
    top->addLayout(second);
    top->addStretch();

    confirm_ = [this](const QString& text) {
        return QMessageBox::question(this, QString::fromLatin1("Information"), text) ==
               QMessageBox::Yes;
    };
    language_changed(shell.lang());
}

void MifarePage::language_changed(Lang) {
    update_captions();
    // The marks' words follow the language.
    if (card_view_)
        mark_card();
    else if (shown_block_ >= 0)
        mark_row(0, shown_block_, false);
}

void MifarePage::update_captions() {
    const QString s = sector_->currentText(), b = block_->currentText();
    grid_caption_->setText(tr_(family_.grid_caption).arg(s, b));
    block_caption_->setText(tr_(family_.block_caption).arg(s, b));
}

void MifarePage::run_and_inform(const QAbstractButton* b, LibraryCall call, const Pair& success,
                                bool card_command, std::function<void()> fill) {
    Command c;
    c.caption = caption_of(b);
    c.call = std::move(call);
    c.success = success;
    c.on_success = [this, success, fill = std::move(fill)] {
        if (fill) fill();
        shell_.information_box(tr_(success));
    };
    // A card that refused a command stops until it is detected again: its messages say so.
    if (card_command) c.result_text = vemo::texts::mifare_card_result_text;
    shell_.run_command(std::move(c));
}

// ---- Input checks ------------------------------------------------------------------------

std::optional<QByteArray> MifarePage::checked_key() {
    if (key_sector_->currentIndex() < 0) {
        shell_.error_box(tr_(kNoKeySector));
        return std::nullopt;
    }
    if (key_type_->currentIndex() < 0) {
        shell_.error_box(tr_(kNoKeyType));
        return std::nullopt;
    }
    auto key = hex_bytes(key_->text(), 12);
    if (!key) {
        shell_.error_box(tr_(kWrongKey));
        key_->setText(QString::fromLatin1(kDefaultKey));
    }
    return key;
}

std::optional<QByteArray> MifarePage::checked_value(QLineEdit* box, const Pair& message,
                                                    const char* fallback) {
    auto value = hex_bytes(box->text(), 8);
    if (!value) {
        shell_.error_box(tr_(message));
        box->setText(QString::fromLatin1(fallback));
    }
    return value;
}

bool MifarePage::checked_sector_block(const Pair& no_sector, const Pair& no_block) {
    if (sector_->currentIndex() < 0) {
        shell_.error_box(tr_(no_sector));
        return false;
    }
    if (block_->currentIndex() < 0) {
        shell_.error_box(tr_(no_block));
        return false;
    }
    return true;
}

std::optional<std::pair<int, int>> MifarePage::checked_address(bool with_length) {
    const auto address = hex_bytes(address_->text(), 4);
    if (!address) {
        shell_.error_box(tr_(kWrongAddress));
        address_->setText(QString::fromLatin1(kDefaultAddress));
        return std::nullopt;
    }
    const int a = (static_cast<unsigned char>((*address)[0]) << 8) |
                  static_cast<unsigned char>((*address)[1]);
    if (!with_length) return std::pair{a, 0};
    const auto length = hex_bytes(length_->text(), 2);
    if (!length) {
        shell_.error_box(tr_(kWrongLength));
        length_->setText(QString::fromLatin1(kDefaultLength));
        return std::nullopt;
    }
    return std::pair{a, static_cast<int>(static_cast<unsigned char>((*length)[0]))};
}

// ---- Grid --------------------------------------------------------------------------------

void MifarePage::show_block_layout() {
    if (card_view_) {
        card_view_ = false;
        grid_->set_shape(16, 16);
        grid_->set_visible_rows(-1);
    }
    grid_->clear_cells();
    grid_->clear_marks();
    shown_block_ = -1;
}

void MifarePage::show_card(const MifareImage& image) {
    const int blocks = image.blocks();
    card_view_ = true;
    grid_->set_shape(blocks, 16);
    grid_->set_visible_rows(16);
    QStringList rows;
    for (int i = 0; i < blocks; ++i)
        rows << two(i);
    grid_->set_row_labels(rows);
    grid_->clear_marks();
    grid_->set_bytes(0, QByteArray(reinterpret_cast<const char*>(image.block(0)), blocks * 16));
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < 16; ++i)
            if (!image.known(b, i, 1))
                grid_->cell(b * 16 + i)->setText(QString::fromLatin1(kNotRead));
    mark_card();
}

int MifarePage::block_row() const {
    return card_view_
               ? vemo::texts::mifare_absolute_block(sector_->currentIndex(), block_->currentIndex())
               : 0;
}

std::optional<std::uint8_t> MifarePage::cell_byte(int index) const {
    const auto b = grid_->bytes(index, 1);
    if (!b) return std::nullopt;
    return static_cast<std::uint8_t>((*b)[0]);
}

void MifarePage::mark_row(int row, int absolute, bool value_condition) {
    // The row's bytes; those a dump did not read (or a cell being typed) count as unknown.
    std::uint8_t b[16] = {};
    bool whole = true, access_known = true;
    for (int i = 0; i < 16; ++i) {
        const auto byte = cell_byte(row * 16 + i);
        if (byte) b[i] = *byte;
        whole = whole && byte;
        if (i >= kAccessAt && i < kAccessAt + kAccessSize) access_known = access_known && byte;
    }
    const auto at = vemo::texts::mifare_sector_of(absolute);
    const bool trailer = vemo::texts::mifare_is_trailer(at.sector, at.block);
    const QString where = tr_(kBlockPlace).arg(two(at.sector), two(at.block)).arg(absolute);
    using Mark = vemo::ui::HexGrid::Mark;
    // A trailer is read by its access bits even when a key is unknown.
    if (!whole && !(trailer && access_known)) {
        grid_->mark_row(row, Mark::None, where);
        return;
    }
    const BlockKind kind = vemo::texts::mifare_block_kind(b, trailer, value_condition);
    Mark mark = Mark::None;
    switch (kind) {
        case BlockKind::Data:
            mark = Mark::None;
            break;
        case BlockKind::Value:
            mark = Mark::Value;
            break;
        case BlockKind::Trailer:
            mark = Mark::Special;
            break;
        case BlockKind::MalformedValue:
        case BlockKind::MalformedTrailer:
            mark = Mark::Malformed;
            break;
    }
    const QString words = QString::fromUtf8(vemo::texts::mifare_block_text(
        b, kind, vemo::texts::mifare_blocks_in_sector(at.sector), shell_.lang()));
    const QString tip = words.isEmpty() ? where : words + QStringLiteral("\n") + where;
    grid_->mark_row(row, mark, tip);
}

void MifarePage::mark_card() {
    const int sectors = vemo::texts::mifare_sectors(family_.calls.four_k);
    for (int s = 0; s < sectors; ++s) {
        const int n = vemo::texts::mifare_blocks_in_sector(s);
        const int first = vemo::texts::mifare_absolute_block(s, 0);
        const auto access = grid_->bytes((first + n - 1) * 16 + kAccessAt, kAccessSize);
        vemo::texts::AccessBits bits;
        if (access) {
            std::uint8_t trailer[16] = {};
            std::copy(access->begin(), access->end(), trailer + kAccessAt);
            bits = vemo::texts::mifare_access_bits(trailer);
        }
        for (int b = 0; b < n; ++b) {
            // Block 0 of sector 0 is the maker's block, never a value block.
            const bool value = bits.valid && !(s == 0 && b == 0) &&
                               vemo::texts::mifare_value_condition(
                                   bits.condition[vemo::texts::mifare_access_group(b, n)]);
            mark_row(first + b, first + b, value);
        }
    }
}

// ---- Handlers ----------------------------------------------------------------------------

void MifarePage::verify_key(const QAbstractButton* b) {
    const auto key = checked_key();
    if (!key) return;
    const auto sector = static_cast<unsigned char>(key_sector_->currentIndex());
    const auto type = static_cast<unsigned char>('0' + key_type_->currentIndex());
    run_and_inform(
        b,
        [call = family_.calls.load_key, sector, type, key = *key](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, sector, type,
                        reinterpret_cast<const unsigned char*>(key.constData()), rec);
        },
        family_.success[kVerify]);
}

void MifarePage::read_block(const QAbstractButton* b) {
    if (!checked_sector_block(kNoReadSector, kNoReadBlock)) return;
    const int sector = sector_->currentIndex(), block = block_->currentIndex();
    auto data = std::make_shared<std::array<unsigned char, 16>>();
    run_and_inform(
        b,
        [call = family_.calls.read, sector, block, data](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, static_cast<unsigned char>(sector),
                        static_cast<unsigned char>(block), data->data(), rec);
        },
        family_.success[kRead], true,
        [this, data, sector, block] {
            const QByteArray bytes(reinterpret_cast<const char*>(data->data()), 16);
            if (card_view_) {
                // The whole card is shown: the block's own row is brought up to date.
                const int row = vemo::texts::mifare_absolute_block(sector, block);
                grid_->set_bytes(row * 16, bytes);
                mark_card();
                return;
            }
            show_block_layout();
            grid_->set_bytes(0, bytes);
            shown_block_ = vemo::texts::mifare_absolute_block(sector, block);
            mark_row(0, shown_block_, false);
        });
}

void MifarePage::write_block(const QAbstractButton* b) {
    if (!checked_sector_block(kNoWriteSector, kNoWriteBlock)) return;
    const int row = block_row();
    const auto bytes = grid_->bytes(row * 16, 16);
    if (!bytes) {
        const int bad = grid_->first_bad_cell();
        shell_.error_box(tr_(kBadCell).arg(bad / 16 + 1).arg(bad % 16 + 1));
        return;
    }
    const auto sector = static_cast<unsigned char>(sector_->currentIndex());
    const auto block = static_cast<unsigned char>(block_->currentIndex());
    run_and_inform(
        b,
        [call = family_.calls.write, sector, block, data = *bytes](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, sector, block,
                        reinterpret_cast<const unsigned char*>(data.constData()), rec);
        },
        family_.success[kWrite], true,
        [this] {
            if (card_view_) mark_card();
        });
}

void MifarePage::value_operation(const QAbstractButton* b, int which) {
    if (!checked_sector_block(kNoValueSector[which], kNoValueBlock[which])) return;
    QLineEdit* box = which == 0 ? increase_ : which == 1 ? decrease_ : initial_;
    const char* fallback = which == 0   ? kDefaultIncrease
                           : which == 1 ? kDefaultDecrease
                                        : kDefaultInitial;
    const auto value = checked_value(box, kWrongValue[which], fallback);
    if (!value) return;
    const auto sector = static_cast<unsigned char>(sector_->currentIndex());
    const auto block = static_cast<unsigned char>(block_->currentIndex());
    const MifareExports::Write call = which == 0   ? family_.calls.increment
                                      : which == 1 ? family_.calls.decrement
                                                   : family_.calls.init_value;
    run_and_inform(
        b,
        [call, sector, block, v = *value](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, sector, block,
                        reinterpret_cast<const unsigned char*>(v.constData()), rec);
        },
        family_.success[kInc + which]);
}

void MifarePage::read_eeprom(const QAbstractButton* b) {
    const auto where = checked_address(true);
    if (!where) return;
    const auto [address, length] = *where;
    auto data = std::make_shared<std::array<unsigned char, 256>>();
    run_and_inform(
        b,
        [call = family_.calls.read_rom, address, length, data](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, static_cast<unsigned char>(address >> 8),
                        static_cast<unsigned char>(address & 0xFF),
                        static_cast<unsigned char>(length), data->data(), rec);
        },
        family_.success[kReadRom], false,
        [this, data, length] {
            show_block_layout();
            grid_->set_bytes(0, QByteArray(reinterpret_cast<const char*>(data->data()), length));
        });
}

void MifarePage::write_eeprom(const QAbstractButton* b) {
    const auto where = checked_address(true);
    if (!where) return;
    const auto [address, length] = *where;
    const auto bytes = grid_->bytes(0, length);
    if (!bytes) {
        const int bad = grid_->first_bad_cell();
        shell_.error_box(tr_(kBadCell).arg(bad / 16 + 1).arg(bad % 16 + 1));
        return;
    }
    run_and_inform(
        b,
        [call = family_.calls.write_rom, address, length, data = *bytes](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, static_cast<unsigned char>(address >> 8),
                        static_cast<unsigned char>(address & 0xFF),
                        static_cast<unsigned char>(length),
                        reinterpret_cast<const unsigned char*>(data.constData()), rec);
        },
        family_.success[kWriteRom], false);
}

void MifarePage::import_key(const QAbstractButton* b) {
    const auto where = checked_address(false);
    if (!where) return;
    const int address = where->first;
    run_and_inform(
        b,
        [call = family_.calls.import_key, address](const Link& l, char* rec) {
            return call(l.handle, l.use_addr, l.mac_addr, static_cast<unsigned char>(address >> 8),
                        static_cast<unsigned char>(address & 0xFF), rec);
        },
        family_.success[kImport]);
}

// ---- Card image --------------------------------------------------------------------------

std::optional<std::vector<MifareKey>> MifarePage::checked_keys() {
    const auto first = checked_key();
    if (!first) return std::nullopt;
    std::vector<MifareKey> keys;
    auto add = [&](const QByteArray& k) {
        MifareKey key;
        std::copy(k.begin(), k.end(), key.begin());
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    add(*first);
    const QStringList words =
        keys_->text().split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    for (const QString& w : words) {
        const auto k = hex_bytes(w, 12);
        if (!k) {
            shell_.error_box(tr_(kWrongKeys));
            return std::nullopt;
        }
        add(*k);
    }
    return keys;
}

bool MifarePage::save_image(const QString& path, const QByteArray& bytes) {
    QString why;
    if (save_file(path, bytes, &why)) return true;
    shell_.error_box_and_status(tr_(kSaveFailed).arg(path, why));
    return false;
}

void MifarePage::dump_to(const QString& path) {
    const auto keys = checked_keys();
    if (!keys) return;
    auto dump = std::make_shared<MifareDump>();
    Command c;
    c.caption = tr_(kDumpCaption);
    c.result_text = vemo::texts::mifare_card_result_text;
    c.call = [calls = &family_.calls, keys = *keys, dump](const Link& l, char* rec) {
        std::string all;
        *dump = mifare_dump(*calls, l, keys, [&all](const char* one) { append_record(all, one); });
        std::memcpy(rec, all.c_str(), all.size() + 1);
        return dump->result;
    };
    c.on_success = [this, dump, path] {
        show_card(dump->image);
        const MifareImage& image = dump->image;
        std::vector<std::string> comments;
        const QString serial =
            hex_text(QByteArray(reinterpret_cast<const char*>(dump->serial.data()),
                                static_cast<qsizetype>(dump->serial.size())),
                     QString());
        comments.push_back("serial number " + serial.toStdString());
        const auto summary = mifare_dump_summary(*dump, true);
        for (const Text& line : summary)
            comments.push_back(line.en);
        const QByteArray file = QByteArray::fromStdString(mifare_image_file(image, comments));
        if (image.whole()) {
            if (save_image(path, file))
                shell_.information_box_and_status(tr_(kDumped).arg(image.blocks()).arg(path));
            return;
        }
        const QString missing = text_lines(summary, shell_.lang());
        if (!confirm_(missing + QStringLiteral("\r\n\r\n") + tr_(kSavePartial).arg(path))) {
            shell_.information_box_and_status(tr_(kNotSaved) + QStringLiteral("\r\n\r\n") +
                                              missing);
            return;
        }
        if (save_image(path, file))
            shell_.information_box_and_status(tr_(kDumpedPartial).arg(path) +
                                              QStringLiteral("\r\n\r\n") + missing);
    };
    shell_.run_command(std::move(c));
}

std::optional<MifareImage> MifarePage::read_image(const QString& path) {
    QFile file;
    if (QString why; !open_for_reading(file, path, &why)) {
        shell_.error_box(tr_(kOpenFailed).arg(path, why));
        return std::nullopt;
    }
    // One byte more than the largest image tells a larger file from an image.
    const QByteArray content = file.read(static_cast<qint64>(kMaxMifareImageFile) + 1);
    if (content.size() > static_cast<qsizetype>(kMaxMifareImageFile)) {
        shell_.error_box(tr_(kOpenFailed).arg(path, tr_(kTooLarge)));
        return std::nullopt;
    }
    Text error;
    auto image = read_mifare_image(content.toStdString(), error);
    if (!image) {
        shell_.error_box(tr_(kNoImage).arg(path, QString::fromStdString(error.in(shell_.lang()))));
        return std::nullopt;
    }
    if (image->four_k() != family_.calls.four_k) {
        shell_.error_box(tr_(kWrongFamily)
                             .arg(path)
                             .arg(QString::fromLatin1(image->four_k() ? "S70" : "S50"))
                             .arg(QString::fromLatin1(family_.calls.name)));
        return std::nullopt;
    }
    return image;
}

void MifarePage::load_from(const QString& path) {
    const auto keys = checked_keys();
    if (!keys) return;
    const auto image = read_image(path);
    if (!image) return;
    show_card(*image);

    const bool trailers = with_trailers_->isChecked();
    auto plan = std::make_shared<MifareWritePlan>(mifare_write_plan(*image, trailers));
    if (plan->malformed_sector >= 0) {
        shell_.error_box(tr_(kBadTrailer).arg(two(plan->malformed_sector)));
        return;
    }
    const QString rn = QStringLiteral("\r\n");
    const Lang lang = shell_.lang();
    QString question = tr_(kConfirmLoad)
                           .arg(path)
                           .arg(plan->data_blocks)
                           .arg(trailers ? tr_(kWithTrailers).arg(plan->trailers) : QString());
    if (plan->trailers > 0)
        question += rn + rn + tr_(kTrailersWritten) + rn +
                    text_lines(mifare_trailer_lines(*image, *plan, true), lang);
    if (!plan->skipped.empty())
        question += rn + rn + tr_(kNotWritten) + rn + problem_lines(plan->skipped, lang);
    question += rn + rn + tr_(kOverwritten);
    if (!confirm_(question)) return;

    auto result = std::make_shared<MifareWriteBack>();
    Command c;
    c.caption = tr_(kLoadCaption);
    c.result_text = vemo::texts::mifare_card_result_text;
    c.call = [calls = &family_.calls, image = *image, plan, keys = *keys, result](const Link& l,
                                                                                  char* rec) {
        std::string all;
        *result = mifare_write_back(*calls, l, image, *plan, keys,
                                    [&all](const char* one) { append_record(all, one); });
        std::memcpy(rec, all.c_str(), all.size() + 1);
        return result->result;
    };
    c.on_success = [this, plan, result] {
        std::vector<MifareProblem> all = plan->skipped;
        all.insert(all.end(), result->problems.begin(), result->problems.end());
        if (all.empty()) {
            shell_.information_box_and_status(tr_(kLoaded).arg(result->written));
            return;
        }
        shell_.error_box_and_status(tr_(kLoadedWithProblems).arg(result->written) +
                                    QStringLiteral("\r\n") + problem_lines(all, shell_.lang()));
    };
    shell_.run_command(std::move(c));
}

}  // namespace vemo::demo
