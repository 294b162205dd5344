#include "shell.h"

#include "shell_texts.h"

namespace vemo::demo {

void Shell::error_box(const QString& text) {
    reporter().box(BoxIcon::Error, QString::fromLatin1(text::kErrorTitle), text);
}

void Shell::information_box(const QString& text) {
    reporter().box(BoxIcon::Information, QString::fromLatin1(text::kInformationTitle), text);
}

// The status line is written first, so that it already says what the box says while the box
// is up.
void Shell::error_box_and_status(const QString& text) {
    reporter().status(text);
    error_box(text);
}

void Shell::information_box_and_status(const QString& text) {
    reporter().status(text);
    information_box(text);
}

}  // namespace vemo::demo
