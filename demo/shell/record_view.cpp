#include "record_view.h"

#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error) *error = file.errorString();
        return false;
    }
    const QByteArray bytes = saved_text();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace vemo::demo
