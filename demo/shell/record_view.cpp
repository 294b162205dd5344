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
    if (line_count() >= kMaxLines) clear();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The document keeps lines as blocks; CR LF pairs become one line end.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(lines);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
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
