// A push button with an icon that is highlighted while the mouse is over it.
#pragma once

#include <QIcon>
#include <QPushButton>

namespace vemo::ui {

class IconButton : public QPushButton {
    Q_OBJECT
  public:
    explicit IconButton(const QIcon& icon, QWidget* parent = nullptr);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool hovered_ = false;
};

}  // namespace vemo::ui
