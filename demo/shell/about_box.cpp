#include "about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "shell_texts.h"

namespace vemo::demo {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(text::kAboutCaption));
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/icons/vemo3.png")).pixmap(48, 48));
    auto* version = new QLabel(QString::fromLatin1(text::kAboutText));
    version->setObjectName(QStringLiteral("version"));
    auto* about = new QLabel(QString::fromLatin1(text::kAboutSecondLine));
    about->setObjectName(QStringLiteral("about"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(version, 0, 1);
    grid->addWidget(about, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
}

}  // namespace vemo::demo
