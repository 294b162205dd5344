#include "lazy_tabs.h"

#include <QVBoxLayout>

namespace vemo::demo {

LazyTabs::LazyTabs(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int tab) {
        if (!adding_) page_of(tab);
    });
}

LazyTabs::~LazyTabs() {
    // No page is built while the tabs go.
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
}

int LazyTabs::add_lazy_tab(Maker make, const QString& caption) {
    auto* frame = new QWidget;
    (new QVBoxLayout(frame))->setContentsMargins(0, 0, 0, 0);
    makers_.push_back(std::move(make));
    pages_.push_back(nullptr);
    // The first tab added becomes the current one; its page waits for its owner.
    adding_ = true;
    const int tab = addTab(frame, caption);
    adding_ = false;
    return tab;
}

QWidget* LazyTabs::page(int tab) const {
    return tab >= 0 && tab < static_cast<int>(pages_.size()) ? pages_[tab] : nullptr;
}

QWidget* LazyTabs::page_of(int tab) {
    if (tab < 0 || tab >= static_cast<int>(pages_.size())) return nullptr;
    if (!pages_[tab]) {
        QWidget* p = makers_[tab]();
        pages_[tab] = p;
        widget(tab)->layout()->addWidget(p);
        // Shown now with its frame, rather than at the next turn of the event loop.
        if (widget(tab)->isVisible()) p->show();
        emit page_built(tab, p);
    }
    return pages_[tab];
}

int LazyTabs::tab_of(const QWidget* page) const {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (page && pages_[i] == page) return static_cast<int>(i);
    return -1;
}

void LazyTabs::delete_pages() {
    for (QWidget*& p : pages_) {
        delete p;
        p = nullptr;
    }
}

}  // namespace vemo::demo
