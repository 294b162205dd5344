// The main window: connection controls, language choice, device-number selector, the tabbed
// pages, the communication record and the three-field status line.  It owns the connection
// state, the reporting service and the command runner the pages send through.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "command_runner.h"
#include "connect.h"
#include "lazy_tabs.h"
#include "port_list.h"
#include "port_settings.h"
#include "qt_translation.h"
#include "shell.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vemo::ui {
class StatusField;
class StatusLine;
}  // namespace vemo::ui

namespace vemo::demo {

class ContactPage;
class MachinePage;
class Page;
class RecordView;

class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shell.
    const ConnectionState& connection() const override { return state_; }
    Reporter& reporter() override { return *reporter_; }
    bool run_command(Command command) override;
    bool run_job(const QString& caption, std::function<void()> job,
                 std::function<void()> done) override;
    bool busy() const override { return runner_.busy(); }
    CommandLock& command_lock() override { return runner_.lock(); }
    void port_closed_by_page() override;

    // The window's own reporting (status line, record view, modal boxes); `reporter` replaces it
    // (nullptr: back to the window's own).  The window does not own it.
    Reporter& window_reporter() { return *window_reporter_; }
    void install_reporter(Reporter* reporter);
    // Where the port settings dialog finds ports (default: existing_ports).
    void set_port_source(PortSource source) { port_source_ = std::move(source); }
    CommandRunner& runner() { return runner_; }

    // The buttons' actions.
    void open_port();                             // the settings dialog, then connect_with
    void connect_with(const PortChoice& choice);  // the connection procedure
    void close_port();
    void set_language(bool english);
    void choose_device_number(int index);
    void save_record();  // asks for a file, then save_record_to
    bool save_record_to(const QString& path);
    void clear_record();
    void show_about();

    // Controls, for the tests.
    QPushButton* open_button() const { return open_; }
    QPushButton* close_button() const { return close_; }
    QPushButton* exit_button() const { return exit_; }
    QRadioButton* chinese_button() const { return chinese_; }
    QRadioButton* english_button() const { return english_; }
    QGroupBox* device_group() const { return device_group_; }
    QComboBox* device_list() const { return device_list_; }
    QTabWidget* tabs() const { return tabs_; }
    // The page of tab `tab`; nullptr until the tab has first been shown (each page is built
    // then, so the window starts without building pages nobody opens).
    Page* page(int tab) const;
    MachinePage* machine_page() const;
    ContactPage* contact_page() const;
    RecordView* record_view() const { return record_; }
    QLabel* record_label() const { return record_label_; }
    QPushButton* save_button() const { return save_; }
    QPushButton* clear_button() const { return clear_; }
    QLabel* port_value() const;
    QLabel* version_value() const;
    QLabel* port_caption() const;
    QLabel* version_caption() const;
    QLabel* status_caption() const;
    // The command status text as it was set, with its line ends.
    QString status_text() const { return status_raw_; }
    // The command status text as shown (wrapped, elided).
    vemo::ui::StatusLine* status_line() const { return status_value_; }
    QMenu* help_menu() const { return help_menu_; }
    QAction* about_action() const { return about_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    class WindowReporter;
    friend class WindowReporter;

    std::optional<PortChoice> ask_port_settings();
    void finish_connect(const PortChoice& choice, const ConnectOutcome& outcome);
    // Runs `job` on the runner with the status line saying so, then `done` (see run_job).
    bool start_reported(const QString& caption, std::function<void()> job,
                        std::function<void()> done);
    void show_status(const QString& text);
    void show_closed_values();
    void update_controls();
    // The pages built so far.
    std::vector<Page*> built_pages() const;
    void busy_changed(bool busy);
    void show_busy_cursor(bool busy);
    QString format(const Pair& p, const QString& port, int speed = 0, int device = 0) const;

    ConnectionState state_;
    QtTranslation qt_translation_;
    CommandRunner runner_;
    std::unique_ptr<Reporter> window_reporter_;
    Reporter* reporter_ = nullptr;
    PortSource port_source_;
    QString status_raw_;
    bool exit_pending_ = false;
    bool busy_cursor_ = false;  // the busy cursor is set over the program while a call runs

    QPushButton* open_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* exit_ = nullptr;
    QRadioButton* chinese_ = nullptr;
    QRadioButton* english_ = nullptr;
    QGroupBox* device_group_ = nullptr;
    QComboBox* device_list_ = nullptr;
    LazyTabs* tabs_ = nullptr;
    RecordView* record_ = nullptr;
    QLabel* record_label_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* clear_ = nullptr;
    vemo::ui::StatusField* port_label_ = nullptr;
    vemo::ui::StatusField* port_value_ = nullptr;
    vemo::ui::StatusField* version_label_ = nullptr;
    vemo::ui::StatusField* version_value_ = nullptr;
    vemo::ui::StatusField* status_label_ = nullptr;
    vemo::ui::StatusLine* status_value_ = nullptr;
    QMenu* help_menu_ = nullptr;
    QAction* about_ = nullptr;
};

}  // namespace vemo::demo
