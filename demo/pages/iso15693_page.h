// The ISO 15693 page: the tag's UID, reading and writing blocks, system information, locking
// blocks, AFI and DSFID, selection, the blocks' security status, and the card movement to the
// antenna.  Card errors (results above 255) are shown with the ISO 15693 error texts.
#pragma once

#include <array>
#include <optional>

#include "page.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace vemo::demo {

class Iso15693Page : public Page {
    Q_OBJECT
  public:
    explicit Iso15693Page(Shell& shell, QWidget* parent = nullptr);

    QPlainTextEdit* display() const { return display_; }

  private:
    enum class NeedsUid { No, Always };
    // The UID to send when "with UID" is ticked (nullopt and a message when the box is wrong);
    // `needs` demands the tick with `untick_message`.
    bool uid_for(NeedsUid needs, const Pair& untick_message, std::array<unsigned char, 8>& uid);
    std::optional<unsigned char> number(QLineEdit* box);
    void plain_box(const Pair& text);
    void display_text(const QString& text);
    void run(const QAbstractButton* button, LibraryCall call, const Pair& success,
             std::function<void()> fill = {});

    void get_uid(const QAbstractButton* button);
    void read_blocks(const QAbstractButton* button);
    void write_blocks(const QAbstractButton* button);
    void system_information(const QAbstractButton* button);
    void read_security(const QAbstractButton* button);
    void write_byte(const QAbstractButton* button, bool afi);

    QCheckBox* with_uid_ = nullptr;
    QLineEdit* uid_ = nullptr;
    QLineEdit* read_start_ = nullptr;
    QLineEdit* read_count_ = nullptr;
    QLineEdit* write_start_ = nullptr;
    QLineEdit* write_count_ = nullptr;
    QLineEdit* pattern_ = nullptr;
    QLineEdit* lock_block_ = nullptr;
    QLineEdit* afi_ = nullptr;
    QLineEdit* dsfid_ = nullptr;
    QLineEdit* security_start_ = nullptr;
    QLineEdit* security_count_ = nullptr;
    QPlainTextEdit* display_ = nullptr;
};

}  // namespace vemo::demo
