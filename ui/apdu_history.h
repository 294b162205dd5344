// The C-APDU list of the card pages: an editable list of the commands sent, newest first, ending
// in the entry that clears it.  The operator types a command as hexadecimal digits or picks one
// sent before; the list can keep itself in the program's settings so it survives a restart.
#pragma once

#include <QComboBox>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "texts/language.h"

namespace vemo::ui {

class ApduHistory : public QComboBox {
    Q_OBJECT
  public:
    // The entries of a new or cleared list.
    static constexpr const char* kDefaultCommand = "0084000008";  // GET CHALLENGE, 8 bytes
    static constexpr const char* kClearEntry = "Clear History Record......";
    // Commands kept besides the clear entry; the oldest goes first.
    static constexpr int kMaxCommands = 50;
    // The longest command taken: the longest APDU the unit takes (a contactless APDU without the
    // address byte).
    static constexpr int kMaxCommandBytes = 590;
    // What a page shows, in an error box, for a command that take_command refuses.
    static constexpr vemo::texts::Pair kNotHexText{
        "输入到C-APDU中的数据错误\r\n\r\n请以十六进制形式输入数据",
        "Input wrong data in \"C-APDU\" ComboBox\r\n\r\nPlease input data (hexadeimal number)"};

    // `settings_key` names the QSettings value the list is kept in (empty: not kept).
    explicit ApduHistory(const QString& settings_key = QString(), QWidget* parent = nullptr);

    // The bytes of `text`: an even count of hexadecimal digits, at most kMaxCommandBytes bytes,
    // and nothing else; nullopt for anything else, an empty text included.
    static std::optional<std::vector<std::uint8_t>> parse(const QString& text);

    // The command in the edit field as bytes, entered at the top of the list when it is new.
    // A text that is not a command selects the first entry and gives nullopt.
    std::optional<std::vector<std::uint8_t>> take_command();

    // Back to the default command and the clear entry, the first one selected.
    void reset_entries();
    // The commands of the list, without the clear entry.
    QStringList commands() const;

  private:
    void load();
    void save() const;

    QString key_;
};

}  // namespace vemo::ui
