// How an endurance test tells its front end (a page of vemo-3, or the command line) what the
// operator sees: status texts, communication records and message boxes.  Texts come in both
// languages; the front end shows the one in use at the moment it shows them.
#pragma once

#include <string>

#include "texts/language.h"

namespace vemo::demo {

using vemo::texts::Lang;
using vemo::texts::Pair;

struct Text {
    std::string zh;
    std::string en;

    Text() = default;
    Text(std::string zh_text, std::string en_text)
        : zh(std::move(zh_text)), en(std::move(en_text)) {}
    Text(const Pair& p) : zh(p.zh), en(p.en) {}  // NOLINT: a pair is a text
    const std::string& in(Lang lang) const { return lang == Lang::English ? en : zh; }
};

enum class TestIcon { Error, Information, Warning };

class TestReport {
  public:
    virtual ~TestReport() = default;
    // The command status text of the status line.
    virtual void status(const Text& text) = 0;
    // One command's communication record, for the record view.
    virtual void record(const std::string& text) = 0;
    // A message box; the test waits until it has been closed (a front end without boxes
    // returns at once).
    virtual void box(TestIcon icon, const Text& title, const Text& text) = 0;
    // Counters changed; the front end reads them when it likes.
    virtual void progress() {}
};

}  // namespace vemo::demo
