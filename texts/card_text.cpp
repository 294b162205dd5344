#include "card_text.h"

#include <algorithm>
#include <cstdio>

namespace vemo::texts {

std::vector<int> selected_tracks(unsigned char selection) {
    static const std::vector<int> kTracks[7] = {{1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3}};
    if (selection < '0' || selection > '6') return {};
    return kTracks[selection - '0'];
}

std::vector<TrackField> walk_tracks(unsigned char selection, const std::uint8_t* data,
                                    std::size_t len, bool* complete) {
    const std::vector<int> tracks = selected_tracks(selection);
    std::vector<TrackField> out;
    if (complete) *complete = false;
    const std::size_t header = 2 * tracks.size();
    if (tracks.empty() || len < header) return out;
    std::size_t at = header;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const std::size_t size = data[2 * i + 1];
        if (size > len - at) return out;
        out.push_back({tracks[i], data[2 * i], data + at, size});
        at += size;
    }
    if (complete) *complete = true;
    return out;
}

std::string track_status_text(std::uint8_t status, Lang lang) {
    static const Pair kTexts[] = {
        {"错误代码: 0x61, SS错误", "Error Code: 0x61, SS Error"},
        {"错误代码: 0x62, ES错误", "Error Code: 0x62, ES Error"},
        {"错误代码: 0x63, P错误", "Error Code: 0x63, P Error"},
        {"错误代码: 0x64, LRC错误", "Error Code: 0x64, LRC Error"},
        {"代码信息: 0x65, 空白轨道", "Code Info: 0x65, Blank Track"},
    };
    if (status < 0x61 || status > 0x65) return {};
    return kTexts[status - 0x61].in(lang);
}

std::string manual_read_status_text(unsigned char selection, int track, std::uint8_t status,
                                    Lang lang) {
    if (selection == '6' && track == 2 && status == 0x65 && lang == Lang::English)
        return "Code Info: 0x65, Blank  Track";
    return track_status_text(status, lang);
}

std::string track_status_words(std::uint8_t status) {
    switch (status) {
        case 0x60:
            return "read";
        case 0x61:
            return "SS error";
        case 0x62:
            return "ES error";
        case 0x63:
            return "parity error";
        case 0x64:
            return "LRC error";
        case 0x65:
            return "blank";
    }
    char b[32];
    std::snprintf(b, sizeof b, "undefined status 0x%02X", status);
    return b;
}

std::string bits_text(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve(size * 8);
    for (std::size_t i = 0; i < size; ++i)
        for (int bit = 0; bit < 8; ++bit)
            out += (data[i] >> bit) & 1 ? '1' : '0';
    return out;
}

std::string activation_type_text(std::uint8_t type, bool sim, Lang lang) {
    if (type != 0x30 && type != 0x31) return {};
    const bool t1 = type == 0x31;
    if (sim)
        return lang == Lang::English
                   ? (t1 ? "Sim card Type = 0x31 T =1 Sim Card"
                         : "Sim card Type = 0x30 T =0 Sim Card")
                   : (t1 ? "Sim card Type = 0x31 T =1 Sim 卡" : "Sim card Type = 0x30 T =0 Sim 卡");
    return lang == Lang::English
               ? (t1 ? "Cpu card Type = 0x31 T =1 Cpu Card" : "Cpu card Type = 0x30 T =0 Cpu Card")
               : (t1 ? "Cpu card Type = 0x31 T =1 Cpu 卡" : "Cpu card Type = 0x30 T =0 Cpu 卡");
}

std::string bank_card_number_text(const std::uint8_t* data, std::size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::size_t n = 0;  // the digits before the separator
    while (n < 2 * size && ((data[n / 2] >> (n % 2 ? 0 : 4)) & 0x0F) != 0x0D)
        ++n;
    std::string out;
    for (std::size_t i = 0; i < n / 2; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0x0F];
        if (i % 2 == 1) out += ' ';
    }
    if (n % 2 == 1) out += kDigits[data[n / 2] >> 4];
    return out;
}

}  // namespace vemo::texts
