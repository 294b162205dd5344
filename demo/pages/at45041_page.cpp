#include "at45041_page.h"

#include <QLineEdit>

#include "memory_texts.h"

namespace vemo::demo {
namespace {

using namespace memory_text;

constexpr Pair kGroup{"卡片信息(AT45041)", "Card Information(AT45041)"};
constexpr Pair kTab{"AT45041", "AT45041"};
constexpr Pair kPageAddress{"页地址", "Page Address"};
constexpr Pair kReadPage{"读页数据", "Read Page Data"};
constexpr Pair kWritePage{"写页数据", "Write Page Data"};

constexpr Pair kResetOk = VEMO_MEMORY_OK("AT45041 卡 复位成功", "AT45041 Card Reset");
constexpr Pair kReadOk = VEMO_MEMORY_OK("AT45041 卡 读页数据成功", "AT45041 Card Read Page Data");
constexpr Pair kWriteOk = VEMO_MEMORY_OK("AT45041 卡 写页数据成功", "AT45041 Card Write Page Data");
constexpr Pair kPageWrong{
    "错误的页地址数据\r\n\r\n请在\"页地址\"文本框中输入2个十六进制数据\r\n\r\n例如: 000A",
    "Wrong \"Page Address\" data\r\n\r\nPlease input 2 hexadecimal number in \"Page Address\" "
    "TextBox\r\n\r\nFor example: 000A"};

// The card map counts pages: 2048 of them, shown in blocks of 128.
constexpr int kPages = 2048, kBlock = 128;

}  // namespace

At45041Page::At45041Page(Shell& shell, QWidget* parent)
    : MemoryPage(shell, kGroup, kTab, kColumns, parent) {
    page_ = hex_box(kPageAddress, QStringLiteral("0000"), "1180");
    button(kReset, &At45041Page::reset_card, "1175");
    button(kReadPage, &At45041Page::read_page, "1176");
    button(kWritePage, &At45041Page::write_page, "1177");
    finish();
}

std::vector<memory::Zone> At45041Page::map_zones() const {
    std::vector<memory::Zone> out;
    for (int start = 0; start < kPages; start += kBlock)
        out.push_back({{"", ""}, start, kBlock, memory::ZoneKind::Data});
    return out;
}

std::pair<int, int> At45041Page::current_range() const {
    if (page_->text().size() != 4) return {0, 0};
    return {memory::hex_address(page_->text()), 1};
}

void At45041Page::zone_chosen(int index) {
    if (index < 0 || index >= kPages / kBlock) return;
    page_->setText(hex4(index * kBlock));
}

bool At45041Page::page_ok() {
    return exact_length(page_, 4, kPageWrong, QStringLiteral("0000"));
}

void At45041Page::reset_card(const QAbstractButton* b) {
    plain(
        b,
        [](const Link& l, char* rec) {
            return Vemo_AT45DB041Reset(l.handle, l.use_addr, l.mac_addr, rec);
        },
        kResetOk);
}

void At45041Page::read_page(const QAbstractButton* b) {
    if (!page_ok()) return;
    const int page = memory::hex_address(page_->text());
    read(
        b, kNotMemory, kPageSize,
        [page](const Link& l, char* rec, std::uint8_t* data) {
            return Vemo_AT45DB041Read(l.handle, l.use_addr, l.mac_addr, page, data, rec);
        },
        kReadOk, Box::Shown);
}

void At45041Page::write_page(const QAbstractButton* b) {
    if (!page_ok()) return;
    const int page = memory::hex_address(page_->text());
    write(
        b, kPageSize,
        [page](const Link& l, char* rec, const std::uint8_t* data) {
            return Vemo_AT45DB041Write(l.handle, l.use_addr, l.mac_addr, page, data, rec);
        },
        kWriteOk);
}

}  // namespace vemo::demo
