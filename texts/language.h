// The two languages every user-visible text comes in.
#pragma once

namespace vemo::texts {

enum class Lang { Chinese, English };

// A text pair: what the program shows in each language.
struct Pair {
    const char* zh;
    const char* en;
    const char* in(Lang lang) const { return lang == Lang::English ? en : zh; }
};

}  // namespace vemo::texts
