#include "record_view.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "file_save.h"

namespace vemo::demo {

RecordView::RecordView(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setUndoRedoEnabled(false);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
}

int RecordView::line_count() const {
    const QTextDocument* doc = document();
    const int blocks = doc->blockCount();
    // Text that ends with a line end leaves an empty last block behind it.
    return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void RecordView::append_record(const QString& text) {
    append_records(QStringList{text});
}

void RecordView::append_records(const QStringList& texts) {
    if (texts.isEmpty()) return;
    // Counted as line_count() counts: the line ends held and a last line without its end.
    const QTextDocument* doc = document();
    int ends = doc->blockCount() - 1;
    bool open_line = doc->lastBlock().length() > 1;
    bool empty_first = false;
    QString batch;
    for (const QString& text : texts) {
        if (ends + (open_line ? 1 : 0) >= kMaxLines) {
            // Appended one by one, the record would be emptied here: only what follows stays.
            empty_first = true;
            batch.clear();
            ends = 0;
            open_line = false;
        }
        // The document keeps lines as blocks and takes CR LF, CR and LF each as a line end.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(QChar('\r'), QChar('\n'));
        ends += static_cast<int>(lines.count(QChar('\n')));
        if (!lines.isEmpty()) open_line = !lines.endsWith(QChar('\n'));
        batch += lines;
    }
    // One insert, one layout and one scroll; the view is redrawn once when updates resume.
    setUpdatesEnabled(false);
    if (empty_first) clear();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(batch);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    setUpdatesEnabled(true);
}

QByteArray RecordView::saved_text() const {
    QString text = toPlainText();
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return text.toUtf8();
}

bool RecordView::save_to(const QString& path, QString* error) const {
    QString why;
    if (save_file(path, saved_text(), &why)) return true;
    if (error) *error = path + QStringLiteral(": ") + why;
    return false;
}

}  // namespace vemo::demo
