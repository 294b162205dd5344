// The communication record display.  Appending costs time in proportion to the text appended:
// the text goes in at the end of the document, never by re-setting the whole record, and the
// records an endurance test made since the window last heard from it go in as one edit.
#pragma once

#include <QPlainTextEdit>
#include <QStringList>

namespace vemo::demo {

class RecordView : public QPlainTextEdit {
    Q_OBJECT
  public:
    // A record holding this many lines or more is emptied before the next text is appended.
    static constexpr int kMaxLines = 1000;

    explicit RecordView(QWidget* parent = nullptr);

    // Appends one command's record text ("TX: .. \r\n" lines) and scrolls to the last line.
    void append_record(const QString& text);
    // Appends several commands' records as one edit, the view redrawn once: the record holds
    // what appending them one by one would have left.
    void append_records(const QStringList& texts);
    // Complete and partial lines the display holds.
    int line_count() const;
    // The whole record with CR LF line ends, as it is saved.
    QByteArray saved_text() const;
    // Saves the record to `path` (replacing what it held only once the whole record is written);
    // false with `error` naming the file and the reason on failure.
    bool save_to(const QString& path, QString* error = nullptr) const;
};

}  // namespace vemo::demo
