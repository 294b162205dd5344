#include "apdu_history.h"

#include <QSettings>

namespace vemo::ui {

ApduHistory::ApduHistory(const QString& settings_key, QWidget* parent)
    : QComboBox(parent), key_(settings_key) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);  // the page enters a command once it is checked
    setMaxVisibleItems(20);
    reset_entries();
    load();
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (itemText(index) == QLatin1String(kClearEntry)) {
            reset_entries();
            save();
        }
    });
}

std::optional<std::vector<std::uint8_t>> ApduHistory::parse(const QString& text) {
    if (text.isEmpty() || text.size() % 2 != 0 || text.size() > 2 * kMaxCommandBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(text.size() / 2));
    auto nibble = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        return -1;
    };
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = nibble(text[i]);
        const int lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ApduHistory::take_command() {
    const QString text = currentText();
    auto bytes = parse(text);
    if (!bytes) {
        setCurrentIndex(0);
        return std::nullopt;
    }
    if (findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
        insertItem(0, text);
        // The clear entry stays last; the oldest command makes room.
        while (count() - 1 > kMaxCommands)
            removeItem(count() - 2);
        setCurrentIndex(0);
        save();
    }
    return bytes;
}

void ApduHistory::reset_entries() {
    clear();
    addItem(QString::fromLatin1(kDefaultCommand));
    addItem(QString::fromLatin1(kClearEntry));
    setCurrentIndex(0);
}

QStringList ApduHistory::commands() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        if (itemText(i) != QLatin1String(kClearEntry)) out << itemText(i);
    return out;
}

void ApduHistory::load() {
    if (key_.isEmpty()) return;
    const QStringList kept = QSettings().value(key_).toStringList();
    if (kept.isEmpty()) return;
    clear();
    // What the settings file holds is checked like typed input (so an entry is at most the
    // longest command); anything else is left out, and the list keeps its first kMaxCommands.
    for (const QString& c : kept) {
        if (count() >= kMaxCommands) break;
        if (parse(c) && findText(c, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) addItem(c);
    }
    if (count() == 0) addItem(QString::fromLatin1(kDefaultCommand));
    addItem(QString::fromLatin1(kClearEntry));
    setCurrentIndex(0);
}

void ApduHistory::save() const {
    if (key_.isEmpty()) return;
    QSettings().setValue(key_, commands());
}

}  // namespace vemo::ui
