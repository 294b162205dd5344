// A drop-down list that fits the width its layout gives it: an item too long for the closed box
// is shown cut with "…" and whole in the tool tip; the open list shows every item whole.
#pragma once

#include <QComboBox>

namespace vemo::ui {

class ElidingComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The text the closed box shows for its current item.
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showPopup() override;

  private:
    int text_width() const;
};

}  // namespace vemo::ui
