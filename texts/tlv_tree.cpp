#include "tlv_tree.h"

#include <cstdio>
#include <string>

namespace vemo::texts {
namespace {

struct Reader {
    const std::uint8_t* data;
    TlvTree& tree;

    // Reads the objects in [at, end) into `out`; false once the data breaks (the tree says how).
    bool read(std::size_t at, std::size_t end, int depth, std::vector<TlvNode>& out) {
        while (at < end) {
            if (data[at] == 0x00 || data[at] == 0xFF) {
                ++at;
                continue;
            }
            TlvNode node;
            node.offset = at;
            const std::uint8_t first = data[at++];
            node.constructed = (first & 0x20) != 0;
            node.tag = first;
            if ((first & 0x1F) == 0x1F) {
                for (int n = 1;; ++n) {
                    if (at >= end) return fail(TlvBreak::TagCut, node, 0);
                    if (n == 4) return fail(TlvBreak::TagTooLong, node, 0);
                    const std::uint8_t b = data[at++];
                    node.tag = node.tag << 8 | b;
                    if (!(b & 0x80)) break;
                }
            }
            if (at >= end) return fail(TlvBreak::LengthCut, node, node.tag);
            std::size_t len = data[at++];
            if (len & 0x80) {
                const std::size_t n = len & 0x7F;
                if (n == 0 || n > 3) return fail(TlvBreak::LengthForm, node, node.tag);
                if (end - at < n) return fail(TlvBreak::LengthCut, node, node.tag);
                len = 0;
                for (std::size_t i = 0; i < n; ++i)
                    len = len << 8 | data[at++];
            }
            if (len > end - at) {
                tree.needed = len;
                tree.left = end - at;
                return fail(TlvBreak::ValueCut, node, node.tag);
            }
            node.length = len;
            node.value.assign(data + at, data + at + len);
            bool inner_ok = true;
            if (node.constructed) {
                if (depth + 1 >= kMaxTlvDepth) return fail(TlvBreak::TooDeep, node, node.tag);
                inner_ok = read(at, at + len, depth + 1, node.children);
            }
            out.push_back(std::move(node));
            if (!inner_ok) return false;
            at += len;
        }
        return true;
    }

    bool fail(TlvBreak why, const TlvNode& node, unsigned tag) {
        tree.broken = why;
        tree.break_offset = node.offset;
        tree.break_tag = tag;
        return false;
    }
};

}  // namespace

TlvTree parse_tlv_tree(const std::uint8_t* data, std::size_t size) {
    TlvTree tree;
    if (size == 0) return tree;
    Reader{data, tree}.read(0, size, 0, tree.nodes);
    return tree;
}

std::string tlv_tag_hex(unsigned tag) {
    char buf[12];
    std::snprintf(buf, sizeof buf,
                  tag > 0xFFFFFF ? "%08X"
                  : tag > 0xFFFF ? "%06X"
                  : tag > 0xFF   ? "%04X"
                                 : "%02X",
                  tag);
    return buf;
}

std::string tlv_value_text(const TlvNode& node) {
    static const unsigned kTextTags[] = {0x50, 0x84, 0x9D, 0x5F20, 0x5F2D, 0x9F0B, 0x9F12, 0x9F4E};
    bool text_tag = false;
    for (unsigned t : kTextTags)
        text_tag = text_tag || t == node.tag;
    if (!text_tag || node.value.empty()) return {};
    for (std::uint8_t b : node.value)
        if (b < 0x20 || b > 0x7E) return {};
    return std::string(node.value.begin(), node.value.end());
}

std::string tlv_break_text(const TlvTree& t, Lang lang) {
    if (t.ok()) return {};
    const bool en = lang == Lang::English;
    const std::string at = std::to_string(t.break_offset);
    const std::string tag = t.break_tag ? tlv_tag_hex(t.break_tag) : std::string("?");
    std::string out = en ? "TLV data breaks at byte " + at + " (tag " + tag + "): "
                         : "TLV 数据在第 " + at + " 字节 (标签 " + tag + ") 处出错: ";
    switch (t.broken) {
        case TlvBreak::None:
            break;
        case TlvBreak::TagCut:
            out += en ? "the data ends inside the tag" : "数据在标签中结束";
            break;
        case TlvBreak::TagTooLong:
            out += en ? "the tag has more than four bytes" : "标签超过四个字节";
            break;
        case TlvBreak::LengthCut:
            out += en ? "the data ends before the length is complete" : "数据在长度域中结束";
            break;
        case TlvBreak::LengthForm:
            out += en ? "this length form is not used (indefinite, or more than three bytes)"
                      : "长度格式不允许 (不定长或超过三个长度字节)";
            break;
        case TlvBreak::ValueCut: {
            const std::string needed = std::to_string(t.needed), left = std::to_string(t.left);
            out += en ? "the length announces " + needed + " bytes, " + left + " are left"
                      : "长度为 " + needed + " 字节, 只剩 " + left + " 字节";
            break;
        }
        case TlvBreak::TooDeep: {
            const std::string depth = std::to_string(kMaxTlvDepth);
            out += en ? "objects nested deeper than " + depth + " levels"
                      : "嵌套超过 " + depth + " 层";
            break;
        }
    }
    return out;
}

}  // namespace vemo::texts
