#include "port_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "connection/unit_defaults.h"
#include "shell_texts.h"

namespace vemo::demo {

using vemo::texts::Pair;

PortSettingsDialog::PortSettingsDialog(Lang lang, int auto_detect, PortSource ports,
                                       Reporter& reporter, QWidget* parent)
    : QDialog(parent), lang_(lang), ports_(std::move(ports)), reporter_(reporter) {
    auto t = [lang](const Pair& p) { return QString::fromUtf8(p.in(lang)); };
    setWindowTitle(t(text::kSettingsCaption));

    port_ = new QComboBox;
    port_->setEditable(true);  // a path can be typed
    port_->setMinimumContentsLength(28);
    port_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    speed_ = new QComboBox;
    for (unsigned speed : vemo::tools::kProbeSpeeds)
        speed_->addItem(QString::number(speed));
    device_ = new QComboBox;
    for (int i = 0; i < 8; ++i)
        device_->addItem(QString::number(device_number(i)));
    address_mode_ = new QCheckBox(t(text::kAddressMode));
    auto_detect_ = new QCheckBox(t(text::kAutoDetect));
    device_label_ = new QLabel(t(text::kDeviceField));

    auto* form = new QFormLayout;
    form->addRow(new QLabel(t(text::kPortField)), port_);
    form->addRow(new QLabel(t(text::kBaudField)), speed_);
    form->addRow(device_label_, device_);
    auto* buttons = new QDialogButtonBox;
    ok_ = buttons->addButton(t(text::kOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(t(text::kCancel), QDialogButtonBox::RejectRole);
    ok_->setDefault(true);
    // Nothing to connect to without a port name.
    connect(port_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { ok_->setEnabled(!text.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(address_mode_);
    layout->addWidget(auto_detect_);
    layout->addWidget(buttons);

    // Each opening starts with address mode off; auto-detect stays as it was last set.
    address_mode_->setChecked(false);
    auto_detect_->setChecked(auto_detect != 0);
    speed_->setCurrentIndex(0);
    device_->setCurrentIndex(0);
    address_mode_toggled(false);
    connect(address_mode_, &QCheckBox::toggled, this, &PortSettingsDialog::address_mode_toggled);
    connect(auto_detect_, &QCheckBox::toggled, this, [this] { fill_ports(); });
    fill_ports();
}

void PortSettingsDialog::address_mode_toggled(bool on) {
    device_->setEnabled(on);
    device_label_->setEnabled(on);
}

void PortSettingsDialog::fill_ports() {
    const QStringList ports = port_list(ports_, auto_detect_->isChecked());
    port_->clear();
    port_->addItems(ports);
    port_->setCurrentIndex(ports.isEmpty() ? -1 : 0);
    ok_->setEnabled(!port_->currentText().trimmed().isEmpty());
    ports_found_ = !ports.isEmpty();
    if (!ports_found_) {
        reporter_.box(BoxIcon::Error, QString::fromLatin1(text::kErrorTitle),
                      QString::fromUtf8(text::kNoSerialPort.in(lang_)));
        // With auto-detect nothing is left to try: cancel once the dialog runs (or at once when
        // it is already running).  Without, the user may still type a path.
        if (!cancelled_for_no_port()) return;
        if (isVisible())
            reject();
        else
            QTimer::singleShot(0, this, &QDialog::reject);
    }
}

bool PortSettingsDialog::cancelled_for_no_port() const {
    return !ports_found_ && auto_detect_->isChecked();
}

PortChoice PortSettingsDialog::choice() const {
    PortChoice c;
    c.port = port_->currentText().trimmed();
    c.speed = speed_->currentText().toUInt();
    c.address = static_cast<std::uint8_t>(std::max(0, device_->currentIndex()));
    c.address_mode = address_mode_->isChecked() ? 1 : 0;
    c.auto_detect = auto_detect_->isChecked() ? 1 : 0;
    return c;
}

}  // namespace vemo::demo
