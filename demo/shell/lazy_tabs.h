// A tab widget whose pages are built the first time their tab is shown (or asked for): each tab
// holds an empty frame until then, so a window starts without building pages nobody opens.
// The owner builds the page of the tab that is current from the start (page_of(currentIndex()))
// once it is ready to take it.
#pragma once

#include <QTabWidget>
#include <functional>
#include <vector>

namespace vemo::demo {

class LazyTabs : public QTabWidget {
    Q_OBJECT
  public:
    using Maker = std::function<QWidget*()>;

    explicit LazyTabs(QWidget* parent = nullptr);
    ~LazyTabs() override;

    // Adds a tab whose page `make` builds (without a parent; the tab takes it in).
    int add_lazy_tab(Maker make, const QString& caption = QString());
    // The page of `tab`; nullptr until it has been built.
    QWidget* page(int tab) const;
    // The page of the current tab (nullptr before it has been built).
    QWidget* current_page() const { return page(currentIndex()); }
    // The page of `tab`, built now if it was not yet.
    QWidget* page_of(int tab);
    // The tab holding `page`; -1 when none does.
    int tab_of(const QWidget* page) const;
    // Deletes the pages built so far; their tabs are left empty.
    void delete_pages();

  signals:
    // A page has just been built and taken into its tab.
    void page_built(int tab, QWidget* page);

  private:
    std::vector<Maker> makers_;
    std::vector<QWidget*> pages_;
    bool adding_ = false;
};

}  // namespace vemo::demo
