// A drop-down list that fits the width its layout gives it: an item too long for the closed box
// is shown cut with "…" and whole in the tool tip; the open list shows every item whole.  One
// text chosen by the page (its default item) always shows whole.
#pragma once

#include <QComboBox>

namespace vemo::ui {

class ElidingComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // The text the closed box shows for its current item.
    QString shown_text() const;
    // The box is never made so narrow that `text` (its default item, say) is cut.
    void keep_whole(const QString& text);
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showPopup() override;

  private:
    int text_width() const;

    QString whole_;
};

}  // namespace vemo::ui
