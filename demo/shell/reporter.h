// The reporting service: the status line's command text, the communication record and the
// message boxes.  Tests install one that records what the user would see.
#pragma once

#include <QString>
#include <QStringList>

namespace vemo::demo {

enum class BoxIcon { Error, Information, Warning };

class Reporter {
  public:
    virtual ~Reporter() = default;
    // The command status text of the status line.
    virtual void status(const QString& text) = 0;
    // Appends one command's communication record to the record view.
    virtual void record(const QString& text) = 0;
    // Appends several commands' records, in order (what an endurance test made since the window
    // last heard from it).  The window's record view takes them in as one edit.
    virtual void record_batch(const QStringList& texts) {
        for (const QString& t : texts)
            record(t);
    }
    // A message box; texts keep their "\r\n" line ends.
    virtual void box(BoxIcon icon, const QString& title, const QString& text) = 0;
    // A question box with OK and Cancel before something that cannot be undone; true for OK.
    // A reporter that cannot ask answers Cancel.
    virtual bool confirm(const QString& title, const QString& text) {
        (void)title;
        (void)text;
        return false;
    }
};

}  // namespace vemo::demo
