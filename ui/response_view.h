// The R-APDU display of the card pages: the response bytes as the operator reads them ("%02X "
// each), what its status word means, and, when the whole data before the status word reads as
// BER-TLV to its last byte, the objects as a tree with the payment-card names of their tags and
// text values as their characters.  Any other data (a challenge's random bytes, a cut record) is
// shown as its bytes alone.  The box also shows plain texts (a card number) with no decoding.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "texts/language.h"

class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace vemo::ui {

class ResponseView : public QWidget {
    Q_OBJECT
  public:
    explicit ResponseView(vemo::texts::Lang lang, QWidget* parent = nullptr);

    // A card's response: data and status word.
    void show_response(const std::uint8_t* response, std::size_t size);
    // A text of the page's own (no status word, no tree).
    void show_text(const QString& text);
    void clear_all();
    // Rewrites the decoding and the column titles in `lang`.
    void set_language(vemo::texts::Lang lang);

    QString text() const;
    QPlainTextEdit* box() const { return box_; }
    QLabel* status_word() const { return status_; }
    QTreeWidget* tree() const { return tree_; }

  private:
    void decode();

    vemo::texts::Lang lang_;
    std::vector<std::uint8_t> response_;
    bool decoded_ = false;  // the box shows response_, not a plain text
    QPlainTextEdit* box_ = nullptr;
    QLabel* status_ = nullptr;
    QTreeWidget* tree_ = nullptr;
};

}  // namespace vemo::ui
