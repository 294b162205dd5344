// The port settings dialog: port, speed, device number, address mode and auto-detect.
#pragma once

#include <QDialog>

#include "connection.h"
#include "port_list.h"
#include "reporter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace vemo::demo {

// What the user chose.
struct PortChoice {
    QString port;
    unsigned speed = 9600;
    std::uint8_t address = 0;
    int address_mode = 0;
    int auto_detect = 0;
};

class PortSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    // Opens with address mode unticked and auto-detect as `auto_detect` says, the first speed
    // and device number selected, and the port list filled from `ports`.
    PortSettingsDialog(Lang lang, int auto_detect, PortSource ports, Reporter& reporter,
                       QWidget* parent = nullptr);

    // False when no port was found: the "not detected serial port" box has been shown.  With
    // auto-detect the dialog is then cancelled (cancelled_for_no_port); without, it stays open
    // with the port field empty, so that a path can be typed.
    bool ports_found() const { return ports_found_; }
    bool cancelled_for_no_port() const;
    PortChoice choice() const;

    QComboBox* port_box() const { return port_; }
    QComboBox* speed_box() const { return speed_; }
    QComboBox* device_box() const { return device_; }
    QLabel* device_label() const { return device_label_; }
    QCheckBox* address_mode_box() const { return address_mode_; }
    QCheckBox* auto_detect_box() const { return auto_detect_; }
    QPushButton* ok_button() const { return ok_; }

  private:
    void fill_ports();
    void address_mode_toggled(bool on);

    Lang lang_;
    PortSource ports_;
    Reporter& reporter_;
    bool ports_found_ = true;
    QComboBox* port_ = nullptr;
    QComboBox* speed_ = nullptr;
    QComboBox* device_ = nullptr;
    QLabel* device_label_ = nullptr;
    QCheckBox* address_mode_ = nullptr;
    QCheckBox* auto_detect_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace vemo::demo
