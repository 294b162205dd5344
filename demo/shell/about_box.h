// The About box: the program's icon, its version text and one line about it.
#pragma once

#include <QDialog>

namespace vemo::demo {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace vemo::demo
