#include "shell.h"

#include "shell_texts.h"

namespace vemo::demo {

void Shell::error_box(const QString& text) {
    reporter().box(BoxIcon::Error, QString::fromLatin1(text::kErrorTitle), text);
}

void Shell::information_box(const QString& text) {
    reporter().box(BoxIcon::Information, QString::fromLatin1(text::kInformationTitle), text);
}

void Shell::error_box_and_status(const QString& text) {
    error_box(text);
    reporter().status(text);
}

void Shell::information_box_and_status(const QString& text) {
    information_box(text);
    reporter().status(text);
}

}  // namespace vemo::demo
