// The command status text of the status line: a status field that shows its text in up to two
// lines, wrapped to its width and ended with "…" where even two lines are too short; the whole
// text is always its tool tip.
#pragma once

#include "status_field.h"

namespace vemo::ui {

class StatusLine : public StatusField {
    Q_OBJECT
  public:
    explicit StatusLine(const QColor& colour, QWidget* parent = nullptr);

    // `text` may hold "\r\n" line ends; they are shown as spaces, and as line ends in the tip.
    void set_status(const QString& text);
    QString status() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fit();
    QString full_;
};

}  // namespace vemo::ui
