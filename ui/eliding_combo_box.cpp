#include "eliding_combo_box.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace vemo::ui {

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { setToolTip(text); });
}

int ElidingComboBox::text_width() const {
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this)
        .width();
}

void ElidingComboBox::keep_whole(const QString& text) {
    whole_ = text;
    updateGeometry();
}

QSize ElidingComboBox::minimumSizeHint() const {
    QSize size = QComboBox::minimumSizeHint();
    if (whole_.isEmpty()) return size;
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The label is drawn a pixel in from either side of the edit field.
    const QSize text(fontMetrics().horizontalAdvance(whole_) + 2, fontMetrics().height());
    size.setWidth(std::max(
        size.width(), style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, this).width()));
    return size;
}

QString ElidingComboBox::shown_text() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, text_width());
}

void ElidingComboBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    opt.currentText = shown_text();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void ElidingComboBox::showPopup() {
    view()->setTextElideMode(Qt::ElideNone);
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 24);
    QComboBox::showPopup();
}

}  // namespace vemo::ui
