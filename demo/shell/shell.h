// What the pages see of the shell: the connection state, the language, the reporting service,
// and the command runner behind the command-button pattern.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "connection.h"
#include "procedures/command_lock.h"
#include "reporter.h"
#include "texts/language.h"

namespace vemo::demo {

using vemo::texts::Pair;

// One library call: the connection copied when it starts, and the record buffer.
using LibraryCall = std::function<int(const Link& link, char* record)>;

// One library call run through the command-button pattern: the call runs on the runner's
// worker thread with the connection copied at the start and a zeroed record buffer of
// VEMO_RECORD_MAX bytes; then, on the window thread, the record is appended, a failure shows
// its coded text in an "Error" box and the status line, and a success sets the success text
// and runs `on_success` (a query's decoded box, say).
struct Command {
    enum class RecordRule { Always, OnFailure };

    QString caption;  // for the "command running" status text
    LibraryCall call;
    Pair success{"", ""};
    std::function<void()> on_success;
    RecordRule record = RecordRule::Always;
    // The text of a failed call's result; the common result texts when empty (the ISO 15693
    // family reports card errors above 255 with texts of its own).
    std::function<std::string(int result, Lang lang)> result_text;
};

class Shell {
  public:
    virtual ~Shell() = default;
    virtual const ConnectionState& connection() const = 0;
    Lang lang() const { return connection().lang(); }
    QString say(const Pair& p) const { return QString::fromUtf8(p.in(lang())); }
    virtual Reporter& reporter() = 0;
    // The program's "Error" and "Information" boxes, through reporter(); the "_and_status"
    // variants put the same text in the status line before the box opens.
    void error_box(const QString& text);
    void information_box(const QString& text);
    void error_box_and_status(const QString& text);
    void information_box_and_status(const QString& text);
    // Runs `command` through the pattern; false (and nothing sent) while another call runs.
    virtual bool run_command(Command command) = 0;
    // Runs a job of the program's own that is no library call (a PC/SC call, say) on the
    // runner's worker, in turn with the library calls: the status line shows `caption` as
    // running, then `done` runs on the window thread.  False (nothing run) while a call runs.
    virtual bool run_job(const QString& caption, std::function<void()> job,
                         std::function<void()> done) = 0;
    virtual bool busy() const = 0;
    // The lock every library call holds, shared by the runner and the endurance tests' workers.
    virtual CommandLock& command_lock() = 0;
    // A page closed the port itself (after the unit changed its speed): the shell takes the
    // closed state.
    virtual void port_closed_by_page() = 0;
};

}  // namespace vemo::demo
