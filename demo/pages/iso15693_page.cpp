#include "iso15693_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "card_calls.h"
#include "demo/shell/shell_texts.h"
#include "hex_text.h"
#include "texts/contactless_text.h"

namespace vemo::demo {
namespace {

// Controls.
constexpr Pair kWithUid{"是否带UID", "With UID"};
constexpr Pair kUidLabel{"UID", "UID"};
constexpr Pair kStartLabel{"起始块", "Start Block"};
constexpr Pair kCountLabel{"块数", "Block Count"};
constexpr Pair kPatternLabel{"写入数据(HEX)", "Data(HEX)"};
constexpr Pair kLockLabel{"要锁定的块", "Block to Lock"};
constexpr Pair kAfiLabel{"AFI(HEX)", "AFI(HEX)"};
constexpr Pair kDsfidLabel{"DSFID(HEX)", "DSFID(HEX)"};
constexpr Pair kDisplayLabel{"接收数据", "Received Data"};
constexpr Pair kUidGroup{"卡片", "Card"};
constexpr Pair kReadGroup{"读块", "Read Blocks"};
constexpr Pair kWriteGroup{"写块", "Write Blocks"};
constexpr Pair kLockGroup{"锁定块", "Lock Block"};
constexpr Pair kAfiGroup{"AFI 和 DSFID", "AFI and DSFID"};
constexpr Pair kSecurityGroup{"安全位", "Security Status"};
constexpr Pair kMoveGroup{"卡片移动", "Move Card"};

constexpr Pair kGetUid{"获取UID", "Get UID"};
constexpr Pair kRead{"读块", "Read Blocks"};
constexpr Pair kWrite{"写块", "Write Blocks"};
constexpr Pair kInfo{"系统信息", "System Information"};
constexpr Pair kLock{"锁定块", "Lock Block"};
constexpr Pair kWriteAfi{"写AFI", "Write AFI"};
constexpr Pair kLockAfi{"锁定AFI", "Lock AFI"};
constexpr Pair kWriteDsfid{"写DSFID", "Write DSFID"};
constexpr Pair kLockDsfid{"锁定DSFID", "Lock DSFID"};
constexpr Pair kChoose{"选择卡", "Select Card"};
constexpr Pair kSecurity{"读安全位", "Read Security Status"};
constexpr Pair kFeed{"进卡到非接触卡位置", "Feed to Non-Contacted Position"};
constexpr Pair kMoveRf{"移动到非接触卡位置", "Move to Non-Contacted Position"};
constexpr Pair kEject{"弹卡", "Eject"};

// Status texts.
constexpr Pair kGetUidOk{"获取UID成功!", "Get UID successfully!"};
constexpr Pair kReadOk{"读块数据成功!", "Read block data successfully!"};
constexpr Pair kWriteOk{"写块数据成功!", "Write block data successfully!"};
constexpr Pair kInfoOk{"读卡片信息成功!", "Read card information successfully!"};
constexpr Pair kLockOk{"锁定块成功!", "Lock block successfully!"};
constexpr Pair kWriteAfiOk{"写AFI数据成功!", "Write AFI data successfully!"};
constexpr Pair kLockAfiOk{"锁定AFI成功!", "Lock AFI successfully!"};
constexpr Pair kWriteDsfidOk{"写DSFID数据成功!", "Write DSFID data successfully!"};
constexpr Pair kLockDsfidOk{"锁定DSFID成功!", "Lock DSFID successfully!"};
constexpr Pair kChooseOk{"选择卡成功!", "Select card successfully!"};
// The machine page's texts for the same three movements.
constexpr Pair kFeedOk{"\"进卡到非接触卡位置\"命令执行成功, 请从前端插入卡片",
                       "\"Feed, Move to Non-Contacted Position\" command executed successfully, "
                       "please insert card from the front"};
constexpr Pair kMoveRfOk{"\"移动卡到读磁卡位置\"命令执行成功",
                         "\"Move to Read Magcard Position\" command executed successfully"};
constexpr Pair kEjectOk{"\"移动卡到不夹卡位置\"命令执行成功",
                        "\"Move to Noholding Position\" command executed successfully"};

// Displays.
constexpr Pair kReadShown{"实际读取块数为：%1，读取数据如下\r\n",
                          "Blocks actually read: %1, the data read:\r\n"};
constexpr Pair kWriteShown{
    "实际写入的块数为:%1如果实际写入的块数小于要写入的块数，可能是块被锁或要写入的块不存在,\r\n"
    "每块写入的数据均为：%2",
    "Blocks actually written: %1. If fewer blocks were written than asked, a block may be locked "
    "or not exist,\r\nthe data written to each block: %2"};
constexpr Pair kSecurityShown{"实际读取保护位数为：%1，读取数据如下\r\n",
                              "Security status bytes actually read: %1, the data read:\r\n"};

// Checks.
constexpr Pair kNoUid{"请输入UID", "Please input the UID"};
constexpr Pair kNoPattern{"请输入8字节待写入的HEX数据!",
                          "Please input 8 HEX digits of data to write!"};
constexpr Pair kNoSecurityRange{"请输入要读的安全位起始块和块数!",
                                "Please input the start block and the block count of the security "
                                "status to read!"};
constexpr Pair kNoAfi{"请输入要写入AFI数据!", "Please input the AFI data to write!"};
constexpr Pair kNoDsfid{"请输入要写入的DSFID数据!", "Please input the DSFID data to write!"};
constexpr Pair kOutOfRange{"块号和块数应为0到255之间的十进制数!",
                           "Block numbers and counts are decimal numbers from 0 to 255!"};
constexpr Pair kUidTitle{"提示：", "Message:"};
constexpr Pair kLockNeedsUid{"锁定块必需带UID，请勾选上\"是否带UID\"!",
                             "Lock block needs the UID, please tick \"With UID\"!"};
constexpr Pair kWriteAfiNeedsUid{"写AFI必需带UID，请勾选上\"是否带UID\"!",
                                 "Write AFI needs the UID, please tick \"With UID\"!"};
constexpr Pair kLockAfiNeedsUid{"锁定AFI必需带UID，请勾选上\"是否带UID\"!",
                                "Lock AFI needs the UID, please tick \"With UID\"!"};
constexpr Pair kDsfidNeedsUid{"锁定DSFID必需带UID，请勾选上\"是否带UID\"!",
                              "Lock DSFID needs the UID, please tick \"With UID\"!"};
constexpr Pair kChooseNeedsUid{"选择卡必需带UID，请勾选上\"是否带UID\"!",
                               "Select card needs the UID, please tick \"With UID\"!"};
constexpr Pair kNone{"", ""};

// A box that keeps only decimal digits, or hexadecimal digits shown upper case, as they are
// typed or pasted.
void filtered(QLineEdit* box, bool hex) {
    QObject::connect(box, &QLineEdit::textEdited, box, [box, hex](const QString& text) {
        QString kept;
        for (QChar c : text) {
            if (hex) c = c.toUpper();
            if ((c >= u'0' && c <= u'9') || (hex && c >= u'A' && c <= u'F')) kept += c;
        }
        if (kept != text) {
            const int at = box->cursorPosition() - static_cast<int>(text.size() - kept.size());
            box->setText(kept);
            box->setCursorPosition(std::max(0, at));
        }
    });
}

}  // namespace

Iso15693Page::Iso15693Page(Shell& shell, QWidget* parent) : Page(shell, parent) {
    auto box = [](const char* id, const char* text, int length, bool hex) {
        auto* e = new QLineEdit(QString::fromLatin1(text));
        e->setObjectName(QString::fromLatin1(id));
        e->setMaxLength(length);
        // Room for the most digits the box takes, of the widest kind.
        const QString widest(length, hex ? u'D' : u'0');
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(widest) + 12);
        filtered(e, hex);
        return e;
    };
    auto group = [this](const Pair& p) { return texted(new QGroupBox(tr_(p)), p); };
    auto button = [this](const Pair& caption, const char* id,
                         std::function<void(const QAbstractButton*)> on) {
        QPushButton* b = sending_button(caption, std::move(on));
        b->setObjectName(QString::fromLatin1(id));
        return b;
    };
    // Commands that take the UID (when ticked) and nothing else.
    using UidOnly = int (*)(VemoHandle, unsigned char, const unsigned char*, char*);
    auto uid_only = [this](UidOnly call, NeedsUid needs, const Pair& untick, const Pair& ok) {
        return [this, call, needs, untick, ok](const QAbstractButton* b) {
            std::array<unsigned char, 8> uid{};
            if (!uid_for(needs, untick, uid)) return;
            const unsigned char use = with_uid_->isChecked() ? 1 : 0;
            run(
                b,
                [call, use, uid](const Link& l, char* rec) {
                    return call(l.handle, use, uid.data(), rec);
                },
                ok);
        };
    };
    with_uid_ = texted(new QCheckBox(tr_(kWithUid)), kWithUid);
    with_uid_->setObjectName(QStringLiteral("1459"));
    sending_control(with_uid_);
    uid_ = box("1019", "", 16, true);
    read_start_ = box("1462", "1", 3, false);
    read_count_ = box("1463", "1", 3, false);
    write_start_ = box("1466", "1", 3, false);
    write_count_ = box("1465", "1", 3, false);
    pattern_ = box("1020", "01020304", 8, true);
    lock_block_ = box("1469", "2", 3, false);
    afi_ = box("1467", "0", 2, true);
    dsfid_ = box("1468", "0", 2, true);
    security_start_ = box("1022", "0", 3, false);
    security_count_ = box("1027", "4", 3, false);
    display_ = new QPlainTextEdit;
    display_->setObjectName(QStringLiteral("1021"));
    display_->setReadOnly(true);

    auto* card = group(kUidGroup);
    auto* cl = new QGridLayout(card);
    cl->addWidget(with_uid_, 0, 0);
    cl->addWidget(caption(kUidLabel, uid_), 1, 0);
    cl->addWidget(uid_, 1, 1, 1, 2);
    cl->addWidget(button(kGetUid, "1003", [this](const QAbstractButton* b) { get_uid(b); }), 2, 0);
    cl->addWidget(
        button(kChoose, "1014",
               uid_only(Vemo_15693ChooseCard, NeedsUid::Always, kChooseNeedsUid, kChooseOk)),
        2, 1);
    cl->addWidget(
        button(kInfo, "1008", [this](const QAbstractButton* b) { system_information(b); }), 2, 2);

    auto* read = group(kReadGroup);
    auto* rl = new QGridLayout(read);
    rl->addWidget(caption(kStartLabel, read_start_), 0, 0);
    rl->addWidget(read_start_, 0, 1);
    rl->addWidget(caption(kCountLabel, read_count_), 1, 0);
    rl->addWidget(read_count_, 1, 1);
    rl->addWidget(button(kRead, "1004", [this](const QAbstractButton* b) { read_blocks(b); }), 2, 0,
                  1, 2);

    auto* write = group(kWriteGroup);
    auto* wl = new QGridLayout(write);
    wl->addWidget(caption(kStartLabel, write_start_), 0, 0);
    wl->addWidget(write_start_, 0, 1);
    wl->addWidget(caption(kCountLabel, write_count_), 1, 0);
    wl->addWidget(write_count_, 1, 1);
    wl->addWidget(caption(kPatternLabel, pattern_), 2, 0);
    wl->addWidget(pattern_, 2, 1);
    wl->addWidget(button(kWrite, "1007", [this](const QAbstractButton* b) { write_blocks(b); }), 3,
                  0, 1, 2);

    auto* lock = group(kLockGroup);
    auto* ll = new QGridLayout(lock);
    ll->addWidget(caption(kLockLabel, lock_block_), 0, 0);
    ll->addWidget(lock_block_, 0, 1);
    ll->addWidget(button(kLock, "1009",
                         [this](const QAbstractButton* b) {
                             std::array<unsigned char, 8> uid{};
                             if (!uid_for(NeedsUid::Always, kLockNeedsUid, uid)) return;
                             const auto block = number(lock_block_);
                             if (!block) return;
                             run(
                                 b,
                                 [uid, block = *block](const Link& l, char* rec) {
                                     return Vemo_15693LockBlock(l.handle, 1, uid.data(), block,
                                                                rec);
                                 },
                                 kLockOk);
                         }),
                  1, 0, 1, 2);

    auto* ids = group(kAfiGroup);
    auto* il = new QGridLayout(ids);
    il->addWidget(caption(kAfiLabel, afi_), 0, 0);
    il->addWidget(afi_, 0, 1);
    il->addWidget(
        button(kWriteAfi, "1011", [this](const QAbstractButton* b) { write_byte(b, true); }), 0, 2);
    il->addWidget(
        button(kLockAfi, "1013",
               uid_only(Vemo_15693LockAFI, NeedsUid::Always, kLockAfiNeedsUid, kLockAfiOk)),
        0, 3);
    il->addWidget(caption(kDsfidLabel, dsfid_), 1, 0);
    il->addWidget(dsfid_, 1, 1);
    il->addWidget(
        button(kWriteDsfid, "1017", [this](const QAbstractButton* b) { write_byte(b, false); }), 1,
        2);
    il->addWidget(
        button(kLockDsfid, "1018",
               uid_only(Vemo_15693LockDSFID, NeedsUid::Always, kDsfidNeedsUid, kLockDsfidOk)),
        1, 3);

    auto* security = group(kSecurityGroup);
    auto* sl = new QGridLayout(security);
    sl->addWidget(caption(kStartLabel, security_start_), 0, 0);
    sl->addWidget(security_start_, 0, 1);
    sl->addWidget(caption(kCountLabel, security_count_), 1, 0);
    sl->addWidget(security_count_, 1, 1);
    sl->addWidget(button(kSecurity, "1016", [this](const QAbstractButton* b) { read_security(b); }),
                  2, 0, 1, 2);

    auto* moves = group(kMoveGroup);
    auto* ml = new QVBoxLayout(moves);
    ml->addWidget(named(command_button(kFeed, enter_card('6'), kFeedOk), "1005"));
    ml->addWidget(named(command_button(kMoveRf, move_card('0'), kMoveRfOk), "1006"));
    ml->addWidget(named(command_button(kEject, move_card('3'), kEjectOk), "1010"));
    ml->addStretch();

    auto* controls = new QGridLayout;
    controls->addWidget(card, 0, 0, 1, 2);
    controls->addWidget(moves, 0, 2);
    controls->addWidget(read, 1, 0);
    controls->addWidget(write, 1, 1);
    controls->addWidget(security, 1, 2);
    controls->addWidget(lock, 2, 0);
    controls->addWidget(ids, 2, 1, 1, 2);
    controls->setRowStretch(3, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(caption(kDisplayLabel, display_));
    right->addWidget(display_, 1);
    auto* top = new QHBoxLayout(body());
    top->addLayout(controls, 3);
    top->addLayout(right, 2);
}

void Iso15693Page::display_text(const QString& text) {
    // The texts end their lines as message boxes do; the display takes plain line ends.
    display_->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void Iso15693Page::plain_box(const Pair& text) {
    // A box without a caption of its own carries the program's name.
    shell_.reporter().box(BoxIcon::Warning, tr_(text::kCaption), tr_(text));
}

bool Iso15693Page::uid_for(NeedsUid needs, const Pair& untick_message,
                           std::array<unsigned char, 8>& uid) {
    if (!with_uid_->isChecked()) {
        if (needs == NeedsUid::Always) {
            shell_.reporter().box(BoxIcon::Warning, tr_(kUidTitle), tr_(untick_message));
            return false;
        }
        return true;
    }
    const auto bytes = hex_bytes(uid_->text(), 16);
    if (!bytes) {
        plain_box(kNoUid);
        return false;
    }
    std::copy(bytes->begin(), bytes->end(), uid.begin());
    return true;
}

std::optional<unsigned char> Iso15693Page::number(QLineEdit* box) {
    bool ok = false;
    const int n = box->text().toInt(&ok);
    if (box->text().isEmpty()) return 0;  // an empty box counts as 0
    if (!ok || n < 0 || n > 255) {
        plain_box(kOutOfRange);
        return std::nullopt;
    }
    return static_cast<unsigned char>(n);
}

void Iso15693Page::run(const QAbstractButton* b, LibraryCall call, const Pair& success,
                       std::function<void()> fill) {
    Command c;
    c.caption = caption_of(b);
    c.call = std::move(call);
    c.success = success;
    c.result_text = [](int result, Lang lang) {
        return vemo::texts::iso15693_result_text(result, lang);
    };
    c.on_success = [this, success, fill = std::move(fill)] {
        if (fill) fill();
        shell_.information_box(tr_(success));
    };
    shell_.run_command(std::move(c));
}

void Iso15693Page::get_uid(const QAbstractButton* b) {
    auto uid = std::make_shared<std::array<unsigned char, 8>>();
    run(
        b, [uid](const Link& l, char* rec) { return Vemo_15693GetUid(l.handle, uid->data(), rec); },
        kGetUidOk,
        [this, uid] {
            uid_->setText(
                hex_text(QByteArray(reinterpret_cast<const char*>(uid->data()), 8), QString()));
        });
}

void Iso15693Page::read_blocks(const QAbstractButton* b) {
    std::array<unsigned char, 8> uid{};
    if (!uid_for(NeedsUid::No, kNone, uid)) return;
    const auto start = number(read_start_);
    if (!start) return;
    const auto count = number(read_count_);
    if (!count) return;
    struct Answer {
        std::vector<unsigned char> data;
        unsigned char count = 0;
    };
    auto answer = std::make_shared<Answer>();
    answer->data.assign(std::max(4, 4 * *count), 0);
    const unsigned char use = with_uid_->isChecked() ? 1 : 0;
    run(
        b,
        [use, uid, start = *start, count = *count, answer](const Link& l, char* rec) {
            return Vemo_15693ReadData(l.handle, use, uid.data(), start, count, answer->data.data(),
                                      &answer->count, rec);
        },
        kReadOk,
        [this, answer, asked = *count] {
            const int n = std::min<int>(answer->count, asked);
            display_text(
                tr_(kReadShown).arg(answer->count) +
                hex_text(QByteArray(reinterpret_cast<const char*>(answer->data.data()), 4 * n)));
        });
}

void Iso15693Page::write_blocks(const QAbstractButton* b) {
    std::array<unsigned char, 8> uid{};
    if (!uid_for(NeedsUid::No, kNone, uid)) return;
    const auto pattern = hex_bytes(pattern_->text(), 8);
    if (!pattern) {
        plain_box(kNoPattern);
        return;
    }
    const auto start = number(write_start_);
    if (!start) return;
    const auto count = number(write_count_);
    if (!count) return;
    std::vector<unsigned char> data;
    for (int i = 0; i < *count; ++i)
        data.insert(data.end(), pattern->begin(), pattern->end());
    auto written = std::make_shared<unsigned char>(0);
    const unsigned char use = with_uid_->isChecked() ? 1 : 0;
    run(
        b,
        [use, uid, start = *start, count = *count, data, written](const Link& l, char* rec) {
            return Vemo_15693WriteData(l.handle, use, uid.data(), start, count, data.data(),
                                       written.get(), rec);
        },
        kWriteOk,
        [this, written, text = pattern_->text()] {
            display_text(tr_(kWriteShown).arg(*written).arg(text));
        });
}

void Iso15693Page::system_information(const QAbstractButton* b) {
    std::array<unsigned char, 8> uid{};
    if (!uid_for(NeedsUid::No, kNone, uid)) return;
    auto info = std::make_shared<std::array<unsigned char, 15>>();
    const unsigned char use = with_uid_->isChecked() ? 1 : 0;
    run(
        b,
        [use, uid, info](const Link& l, char* rec) {
            return Vemo_15693GetMessage(l.handle, use, uid.data(), info->data(), rec);
        },
        kInfoOk,
        [this, info] {
            display_text(
                QString::fromUtf8(vemo::texts::iso15693_info_text(info->data(), shell_.lang())));
        });
}

void Iso15693Page::read_security(const QAbstractButton* b) {
    std::array<unsigned char, 8> uid{};
    if (!uid_for(NeedsUid::No, kNone, uid)) return;
    if (security_start_->text().isEmpty() || security_count_->text().isEmpty()) {
        plain_box(kNoSecurityRange);
        return;
    }
    const auto start = number(security_start_);
    if (!start) return;
    const auto count = number(security_count_);
    if (!count) return;
    struct Answer {
        std::vector<unsigned char> data;
        unsigned char count = 0;
    };
    auto answer = std::make_shared<Answer>();
    answer->data.assign(std::max<int>(4, *count), 0);
    const unsigned char use = with_uid_->isChecked() ? 1 : 0;
    run(
        b,
        [use, uid, start = *start, count = *count, answer](const Link& l, char* rec) {
            return Vemo_15693ReadSafeBit(l.handle, use, uid.data(), start, count, &answer->count,
                                         answer->data.data(), rec);
        },
        kReadOk,
        [this, answer, asked = *count] {
            const int n = std::min<int>(answer->count, asked);
            display_text(
                tr_(kSecurityShown).arg(answer->count) +
                hex_text(QByteArray(reinterpret_cast<const char*>(answer->data.data()), n)));
        });
}

void Iso15693Page::write_byte(const QAbstractButton* b, bool afi) {
    std::array<unsigned char, 8> uid{};
    if (!uid_for(NeedsUid::Always, afi ? kWriteAfiNeedsUid : kDsfidNeedsUid, uid)) return;
    QLineEdit* box = afi ? afi_ : dsfid_;
    if (box->text().isEmpty()) {
        plain_box(afi ? kNoAfi : kNoDsfid);
        return;
    }
    const auto value = static_cast<unsigned char>(box->text().toUInt(nullptr, 16));
    run(
        b,
        [afi, uid, value](const Link& l, char* rec) {
            return afi ? Vemo_15693WriteAFI(l.handle, 1, uid.data(), value, rec)
                       : Vemo_15693WriteDSFID(l.handle, 1, uid.data(), value, rec);
        },
        afi ? kWriteAfiOk : kWriteDsfidOk);
}

}  // namespace vemo::demo
