#include "memory_logic.h"

#include <QStringList>
#include <cstring>

#include "demo/shell/hex_pair.h"

namespace vemo::demo::memory {
namespace {

bool is_hex_digit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c - 'a' + 10;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

ZoneKind kind_of_area(const char* english_name) {
    if (std::strstr(english_name, "Counting")) return ZoneKind::Counter;
    if (std::strstr(english_name, "PSW") || std::strstr(english_name, "Password"))
        return ZoneKind::Secret;
    if (std::strncmp(english_name, "App Zone ", 9) == 0 && std::strlen(english_name) == 10)
        return ZoneKind::Data;
    return ZoneKind::Fixed;
}

int area_address(const char* text) {
    return QString::fromLatin1(text).toInt(nullptr, 16);
}

}  // namespace

Bytes hex_bytes(const QString& text, int count) {
    Bytes out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        QString pair = text.mid(2 * i, 2);
        out.push_back(hex_pair_to_byte(pair));
    }
    return out;
}

int hex_address(const QString& text) {
    const Bytes b = hex_bytes(text, 2);
    return b[0] * 256 + b[1];
}

bool all_hex(const QString& text) {
    for (QChar c : text)
        if (!is_hex_digit(c.unicode())) return false;
    return true;
}

std::vector<Zone> zones_of(vemo::texts::AreaList areas, int total) {
    std::vector<Zone> out;
    for (std::size_t i = 0; i < areas.count; ++i) {
        const auto& a = areas.areas[i];
        const int start = area_address(a.address);
        const int end = i + 1 < areas.count ? area_address(areas.areas[i + 1].address) : total;
        out.push_back({a.name, start, end - start, kind_of_area(a.name.en)});
    }
    return out;
}

int zone_at(const std::vector<Zone>& zones, int address) {
    for (std::size_t i = 0; i < zones.size(); ++i)
        if (address >= zones[i].start && address < zones[i].start + zones[i].length)
            return static_cast<int>(i);
    return -1;
}

int attempts_left(std::uint8_t counter, int bits) {
    const unsigned mask = bits >= 8 ? 0xFFu : (1u << bits) - 1u;
    int n = 0;
    for (unsigned v = counter & mask; v; v &= v - 1)
        ++n;
    return n;
}

QString attempts_words(int left, Lang lang) {
    if (lang == Lang::English) {
        if (left == 0) return QStringLiteral("locked");
        if (left == 1) return QStringLiteral("1 attempt left");
        return QStringLiteral("%1 attempts left").arg(left);
    }
    if (left == 0) return QString::fromUtf8("已锁定");
    return QString::fromUtf8("剩余%1次").arg(left);
}

void KnownAttempts::read(const std::vector<Counter>& counters, int start, const Bytes& data,
                         QTime when) {
    ++reads_;
    const int end = start + static_cast<int>(data.size());
    for (const Counter& c : counters) {
        if (c.address < start || c.address >= end) continue;
        const int left = attempts_left(data[static_cast<std::size_t>(c.address - start)], c.bits);
        values_[c.address] = {left, when, reads_};
    }
}

QString KnownAttempts::report(const std::vector<Counter>& counters, Lang lang) const {
    static constexpr Pair kReadAt{"（%1 读取）", " (read at %1)"};
    QStringList lines;
    for (const Counter& c : counters) {
        const auto v = values_.find(c.address);
        if (v == values_.end()) continue;
        QString line = QString::fromUtf8(c.name.in(lang)) + QStringLiteral(": ") +
                       attempts_words(v->second.left, lang);
        if (v->second.read != reads_)
            line += QString::fromUtf8(kReadAt.in(lang)).arg(v->second.when.toString(u"HH:mm:ss"));
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

GridFormat format_for(const QString& path) {
    const QString p = path.toLower();
    return p.endsWith(QLatin1String(".txt")) || p.endsWith(QLatin1String(".hex"))
               ? GridFormat::HexText
               : GridFormat::Binary;
}

QByteArray grid_file(const Bytes& bytes, GridFormat format, int per_line) {
    if (format == GridFormat::Binary)
        return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    QByteArray out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += QByteArray::number(bytes[i] >> 4, 16).toUpper();
        out += QByteArray::number(bytes[i] & 0x0F, 16).toUpper();
        const bool line_end = (i + 1) % static_cast<std::size_t>(per_line) == 0;
        out += line_end || i + 1 == bytes.size() ? '\n' : ' ';
    }
    return out;
}

ParsedGrid parse_grid_file(const QByteArray& content, GridFormat format, int capacity) {
    ParsedGrid r;
    if (format == GridFormat::Binary) {
        if (content.size() > capacity) {
            r.problem = ParsedGrid::Problem::TooLong;
            r.where = content.size();
            return r;
        }
        r.bytes.assign(content.begin(), content.end());
        return r;
    }
    qsizetype i = 0;
    const qsizetype n = content.size();
    while (i < n) {
        if (is_blank(content[i])) {
            ++i;
            continue;
        }
        const qsizetype token = i;
        while (i < n && !is_blank(content[i])) {
            if (!is_hex_digit(static_cast<unsigned char>(content[i]))) {
                r = ParsedGrid{};
                r.problem = ParsedGrid::Problem::NotHex;
                r.where = i;
                return r;
            }
            ++i;
        }
        if ((i - token) % 2 != 0) {
            r = ParsedGrid{};
            r.problem = ParsedGrid::Problem::OddDigits;
            r.where = token;
            return r;
        }
        for (qsizetype k = token; k < i; k += 2)
            r.bytes.push_back(
                static_cast<std::uint8_t>(nibble(content[k]) << 4 | nibble(content[k + 1])));
    }
    if (static_cast<int>(r.bytes.size()) > capacity) {
        r.where = static_cast<qsizetype>(r.bytes.size());
        r.bytes.clear();
        r.problem = ParsedGrid::Problem::TooLong;
    }
    return r;
}

}  // namespace vemo::demo::memory
