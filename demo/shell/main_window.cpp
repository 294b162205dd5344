#include "main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "about_box.h"
#include "demo/pages/contact_page.h"
#include "demo/pages/contactless_page.h"
#include "demo/pages/iso15693_page.h"
#include "demo/pages/machine_page.h"
#include "demo/pages/magnetic_page.h"
#include "demo/pages/movement_test_page.h"
#include "demo/pages/page.h"
#include "record_view.h"
#include "settings_file.h"
#include "shell_texts.h"
#include "texts/result_text.h"
#include "ui/icon_button.h"
#include "ui/status_field.h"
#include "ui/status_line.h"

// The program's icons live in a static library: their resource is registered once here.
static void load_resources() {
    Q_INIT_RESOURCE(vemo3);
}

namespace vemo::demo {

// The window's own reporting: the status line, the record view and modal message boxes.
class MainWindow::WindowReporter : public Reporter {
  public:
    explicit WindowReporter(MainWindow& w) : w_(w) {}
    void status(const QString& text) override { w_.show_status(text); }
    void record(const QString& text) override { w_.record_->append_record(text); }
    void record_batch(const QStringList& texts) override { w_.record_->append_records(texts); }
    void box(BoxIcon icon, const QString& title, const QString& text) override {
        const QMessageBox::Icon i = icon == BoxIcon::Error         ? QMessageBox::Critical
                                    : icon == BoxIcon::Information ? QMessageBox::Information
                                                                   : QMessageBox::Warning;
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QMessageBox box(i, title, shown, QMessageBox::Ok, &w_);
        box.exec();
    }
    bool confirm(const QString& title, const QString& text) override {
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QMessageBox box(QMessageBox::Warning, title, shown, QMessageBox::Ok | QMessageBox::Cancel,
                        &w_);
        box.setDefaultButton(QMessageBox::Cancel);
        return box.exec() == QMessageBox::Ok;
    }

  private:
    MainWindow& w_;
};

namespace {

const QSize kMinimumSize(1024, 600);
const QSize kDefaultSize(1280, 720);
const QColor kCaptionColour(20, 50, 140);
const QColor kValueColour(200, 0, 0);

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), window_reporter_(std::make_unique<WindowReporter>(*this)) {
    load_resources();
    reporter_ = window_reporter_.get();
    // Before any page opens the settings; the operator hears of an unread file once shown.
    if (const auto notice = guard_settings_file())
        QTimer::singleShot(0, this, [this, n = *notice] {
            reporter().box(BoxIcon::Warning, say(text::kMessageTitle), n.text(state_.lang()));
        });
    port_source_ = existing_ports;
    setWindowIcon(QIcon(QStringLiteral(":/icons/vemo3.png")));

    help_menu_ = menuBar()->addMenu(QString());
    about_ = help_menu_->addAction(QString::fromLatin1(text::kAboutEntry));
    connect(about_, &QAction::triggered, this, &MainWindow::show_about);

    auto* central = new QWidget;
    auto* main = new QVBoxLayout(central);
    // Narrow margins leave the height to the pages at 720 px.
    main->setContentsMargins(6, 4, 6, 4);
    main->setSpacing(4);

    // Connection controls, language, device number.
    open_ = new vemo::ui::IconButton(QIcon(QStringLiteral(":/icons/open.png")));
    close_ = new vemo::ui::IconButton(QIcon(QStringLiteral(":/icons/close.png")));
    exit_ = new vemo::ui::IconButton(QIcon(QStringLiteral(":/icons/exit.png")));
    for (QPushButton* b : {open_, close_, exit_})
        b->setMinimumWidth(120);
    connect(open_, &QPushButton::clicked, this, &MainWindow::open_port);
    connect(close_, &QPushButton::clicked, this, &MainWindow::close_port);
    connect(exit_, &QPushButton::clicked, this, &MainWindow::close);

    chinese_ = new QRadioButton(QString::fromUtf8(text::kChineseRadio));
    english_ = new QRadioButton(QString::fromUtf8(text::kEnglishRadio));
    auto* languages = new QButtonGroup(this);
    languages->addButton(chinese_);
    languages->addButton(english_);
    connect(chinese_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) set_language(false);
    });
    connect(english_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) set_language(true);
    });

    device_group_ = new QGroupBox;
    device_list_ = new QComboBox;
    for (int i = 0; i < 8; ++i)
        device_list_->addItem(QString::number(device_number(i)));
    (new QHBoxLayout(device_group_))->addWidget(device_list_);
    // Only a new choice counts: picking the number in use again changes nothing.
    connect(device_list_, &QComboBox::activated, this, [this](int index) {
        if (index != state_.address) choose_device_number(index);
    });

    auto* top = new QHBoxLayout;
    top->addWidget(open_);
    top->addWidget(close_);
    top->addWidget(exit_);
    top->addSpacing(24);
    auto* radios = new QVBoxLayout;
    radios->addWidget(chinese_);
    radios->addWidget(english_);
    top->addLayout(radios);
    top->addSpacing(24);
    top->addWidget(device_group_);
    top->addStretch();
    main->addLayout(top);

    // Pages and the record.  A page is built when its tab is first shown.
    tabs_ = new LazyTabs;
    // In the order of the tab captions.
    const LazyTabs::Maker makers[] = {
        [this] { return new MachinePage(*this); },
        [this] { return new MagneticPage(*this); },
        [this] { return new Iso15693Page(*this); },
        [this] { return new ContactPage(*this); },
        [this] { return new ContactlessPage(*this); },
        [this] { return new MovementTestPage(*this); },
    };
    for (const LazyTabs::Maker& make : makers)
        tabs_->add_lazy_tab(make);
    // Built in the language and busy state of the moment (the pages take both from the shell as
    // they are made); from then on they follow every change with the pages built before.
    connect(tabs_, &LazyTabs::page_built, this, [this](int, QWidget* page) {
        // An exit asked for while a page's test ran happens once the test has ended.
        connect(static_cast<Page*>(page), &Page::work_finished, this, [this] {
            if (exit_pending_) close();
        });
    });

    record_label_ = new QLabel;
    record_ = new RecordView;
    save_ = new QPushButton;
    clear_ = new QPushButton;
    connect(save_, &QPushButton::clicked, this, &MainWindow::save_record);
    connect(clear_, &QPushButton::clicked, this, &MainWindow::clear_record);
    auto* record_column = new QVBoxLayout;
    record_column->addWidget(record_label_);
    record_column->addWidget(record_, 1);
    auto* record_buttons = new QHBoxLayout;
    record_buttons->addWidget(save_);
    record_buttons->addWidget(clear_);
    record_column->addLayout(record_buttons);

    auto* middle = new QHBoxLayout;
    middle->addWidget(tabs_, 3);
    middle->addLayout(record_column, 1);
    main->addLayout(middle, 1);

    // Status line: captions in one colour, values in red.
    port_label_ = new vemo::ui::StatusField(kCaptionColour);
    port_value_ = new vemo::ui::StatusField(kValueColour);
    version_label_ = new vemo::ui::StatusField(kCaptionColour);
    version_value_ = new vemo::ui::StatusField(kValueColour);
    status_label_ = new vemo::ui::StatusField(kCaptionColour);
    status_value_ = new vemo::ui::StatusLine(kValueColour);
    port_value_->setMinimumWidth(160);
    version_value_->setMinimumWidth(160);
    // All fields on the first line: a status text that wraps goes on below its caption's line.
    auto* status = new QHBoxLayout;
    status->addWidget(port_label_, 0, Qt::AlignTop);
    status->addWidget(port_value_, 0, Qt::AlignTop);
    status->addSpacing(16);
    status->addWidget(version_label_, 0, Qt::AlignTop);
    status->addWidget(version_value_, 0, Qt::AlignTop);
    status->addSpacing(16);
    status->addWidget(status_label_, 0, Qt::AlignTop);
    status->addWidget(status_value_, 1);
    main->addLayout(status);

    setCentralWidget(central);
    // Small enough for a 1024 x 768 screen; the pages scroll where they need more.  The default
    // fits a 1280 x 720 screen and, with its frame, a 1366 x 768 one.
    setMinimumSize(kMinimumSize);
    resize(kDefaultSize);

    connect(&runner_, &CommandRunner::busy_changed, this, &MainWindow::busy_changed);
    // An exit asked for while a call ran happens once its result has been reported and the port
    // state is final: a connection made meanwhile is closed again by the close event.
    connect(&runner_, &CommandRunner::finished, this, [this] {
        if (exit_pending_) close();
    });

    // Closed state, Chinese texts.
    set_language(false);
    show_closed_values();
    device_list_->setCurrentIndex(-1);
    show_status(QString::fromUtf8(text::kCaption.in(state_.lang())));
    update_controls();
    tabs_->page_of(tabs_->currentIndex());
}

Page* MainWindow::page(int tab) const {
    return static_cast<Page*>(tabs_->page(tab));
}

std::vector<Page*> MainWindow::built_pages() const {
    std::vector<Page*> built;
    for (int i = 0; i < tabs_->count(); ++i)
        if (Page* p = page(i)) built.push_back(p);
    return built;
}

MachinePage* MainWindow::machine_page() const {
    return qobject_cast<MachinePage*>(page(0));
}

ContactPage* MainWindow::contact_page() const {
    return qobject_cast<ContactPage*>(page(3));
}

MainWindow::~MainWindow() {
    // Pages must not hear from a runner that outlives them.
    disconnect(&runner_, nullptr, this, nullptr);
    show_busy_cursor(false);
    // A page's test worker takes the runner's command lock: the pages go before the runner.
    tabs_->delete_pages();
}

QLabel* MainWindow::port_value() const {
    return port_value_;
}
QLabel* MainWindow::version_value() const {
    return version_value_;
}
QLabel* MainWindow::port_caption() const {
    return port_label_;
}
QLabel* MainWindow::version_caption() const {
    return version_label_;
}
QLabel* MainWindow::status_caption() const {
    return status_label_;
}

void MainWindow::install_reporter(Reporter* reporter) {
    reporter_ = reporter ? reporter : window_reporter_.get();
}

void MainWindow::show_status(const QString& text) {
    status_raw_ = text;
    status_value_->set_status(text);
}

void MainWindow::show_closed_values() {
    port_value_->setText(say(text::kPortClosedValue));
    version_value_->setText(say(text::kVersionUnknown));
}

void MainWindow::update_controls() {
    const bool open = state_.handle != nullptr;
    const bool busy = runner_.busy();
    open_->setEnabled(!open && !busy);
    close_->setEnabled(open && !busy);
    const bool addressed = open && state_.address_mode;
    device_group_->setEnabled(addressed && !busy);
    device_list_->setEnabled(addressed && !busy);
}

void MainWindow::busy_changed(bool busy) {
    for (Page* p : built_pages())
        p->set_busy(busy);
    update_controls();
    show_busy_cursor(busy);
}

// The window stays usable while a call runs (it can be moved, the program left), so the cursor
// is the busy one rather than the wait one.  It is gone before a result's box opens.
void MainWindow::show_busy_cursor(bool busy) {
    if (busy == busy_cursor_) return;
    busy_cursor_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

QString MainWindow::format(const Pair& p, const QString& port, int speed, int device) const {
    const QByteArray name = port.toUtf8();
    return QString::asprintf(p.in(state_.lang()), name.constData(), speed, device);
}

bool MainWindow::run_command(Command command) {
    if (runner_.busy()) return false;
    const Link link = state_.link();
    auto record = std::make_shared<std::vector<char>>(VEMO_RECORD_MAX, '\0');
    auto result = std::make_shared<int>(0);
    auto call = command.call;
    const QString caption = command.caption;
    return start_reported(
        caption, [call, link, record, result] { *result = call(link, record->data()); },
        [this, command = std::move(command), record, result] {
            const int rc = *result;
            if (command.record == Command::RecordRule::Always || rc != 0)
                reporter().record(QString::fromLatin1(record->data()));
            if (rc != 0) {
                const QString text = QString::fromUtf8(
                    command.result_text ? command.result_text(rc, state_.lang())
                                        : vemo::texts::result_text(rc, state_.lang()));
                error_box_and_status(text);
                return;
            }
            if (*command.success.zh || *command.success.en) reporter().status(say(command.success));
            if (command.on_success) command.on_success();
        });
}

bool MainWindow::run_job(const QString& caption, std::function<void()> job,
                         std::function<void()> done) {
    return start_reported(caption, std::move(job), std::move(done));
}

// The status line says the call runs while it runs.  Once it has returned, the line shows what
// it showed before, and then whatever the result writes: a call whose success has no text of
// its own leaves the line as it was, never saying "running" after the end.
bool MainWindow::start_reported(const QString& caption, std::function<void()> job,
                                std::function<void()> done) {
    if (runner_.busy()) return false;
    const QString before = status_raw_;
    reporter().status(
        QString::asprintf(text::kCommandRunning.in(state_.lang()), caption.toUtf8().constData()));
    return runner_.start(std::move(job), [this, before, done = std::move(done)] {
        reporter().status(before);
        if (done) done();
    });
}

// ---- Connection -------------------------------------------------------------------------

std::optional<PortChoice> MainWindow::ask_port_settings() {
    PortSettingsDialog dialog(state_.lang(), state_.auto_detect, port_source_, reporter(), this);
    const auto keep_tick = [this, &dialog] {
        state_.auto_detect = dialog.auto_detect_box()->isChecked() ? 1 : 0;
    };
    if (dialog.cancelled_for_no_port()) {
        keep_tick();
        return std::nullopt;
    }
    const int answer = dialog.exec();
    keep_tick();
    if (answer != QDialog::Accepted) return std::nullopt;
    return dialog.choice();
}

void MainWindow::open_port() {
    if (state_.handle || runner_.busy()) return;
    if (const auto choice = ask_port_settings()) connect_with(*choice);
}

void MainWindow::connect_with(const PortChoice& choice) {
    if (state_.handle || runner_.busy()) return;
    state_.speed = choice.speed;
    state_.address = choice.address;
    state_.address_mode = choice.address_mode;
    state_.auto_detect = choice.auto_detect;
    if (!choice.auto_detect)
        reporter().status(QString::asprintf(text::kCommandRunning.in(state_.lang()),
                                            open_->text().toUtf8().constData()));

    auto outcome = std::make_shared<ConnectOutcome>();
    QPointer<MainWindow> self(this);
    // Each probe shows what it tries, in the language of the moment.
    const ProbeProgress progress = [self, choice](unsigned speed, int address) {
        QMetaObject::invokeMethod(
            self,
            [self, choice, speed, address] {
                if (!self) return;
                const bool odd = address >= 0 && address % 2 == 1;
                const Pair& p = address < 0 ? text::kDetecting
                                : odd       ? text::kDetectingAddrOdd
                                            : text::kDetectingAddr;
                self->reporter().status(
                    self->format(p, choice.port, static_cast<int>(speed),
                                 device_number(static_cast<std::uint8_t>(std::max(address, 0)))));
            },
            Qt::QueuedConnection);
    };
    runner_.start([outcome, choice, progress] { *outcome = connect_unit(choice, progress); },
                  [this, outcome, choice] { finish_connect(choice, *outcome); });
}

void MainWindow::finish_connect(const PortChoice& choice, const ConnectOutcome& out) {
    using Kind = ConnectOutcome::Kind;
    const bool addressed = choice.address_mode != 0;
    const int speed = static_cast<int>(out.speed);
    const int device = device_number(out.address);
    switch (out.kind) {
        case Kind::OpenFailed:
            error_box(open_failed_message(out.diagnosis, state_.lang()));
            return;
        case Kind::CloseFailed:
            error_box(say(text::kCloseFailed));
            return;
        case Kind::NotFound:
            reporter().status(say(text::kDetectFailedStatus));
            error_box(format(addressed ? text::kNotDetectedAddr : text::kNotDetected, choice.port));
            return;
        case Kind::InitFailed: {
            const QString first = format(addressed ? text::kInitFailedAddr : text::kInitFailed,
                                         choice.port, speed, device);
            reporter().status(first);
            error_box(first + say(text::kInitFailedHelp));
            if (out.close_failed) error_box(say(text::kCloseFailed));
            return;
        }
        case Kind::Connected:
            break;
    }

    state_.handle = out.handle;
    state_.address = out.address;
    state_.speed = out.speed;
    port_value_->setText(choice.port);
    if (out.version_read) version_value_->setText(out.version);
    if (choice.auto_detect) {
        reporter().status(format(addressed ? text::kDetectedStatusAddr : text::kDetectedStatus,
                                 choice.port, speed, device));
        information_box(format(addressed ? text::kDetectedBoxAddr : text::kDetectedBox, choice.port,
                               speed, device) +
                        say(text::kDetectedBoxEnd));
    } else {
        const QString message =
            format(addressed ? text::kInitOkAddr : text::kInitOk, choice.port, speed, device);
        information_box_and_status(message);
    }
    if (addressed) device_list_->setCurrentIndex(out.address);
    update_controls();
}

void MainWindow::close_port() {
    if (!state_.handle || runner_.busy()) return;
    if (Vemo_CommClose(state_.handle) != 0) {
        error_box(say(text::kCloseFailed));
        return;
    }
    port_closed_by_page();
    reporter().status(say(text::kPortClosed));
}

void MainWindow::port_closed_by_page() {
    state_.handle = nullptr;
    show_closed_values();
    device_list_->setCurrentIndex(-1);
    update_controls();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    bool working = false;
    for (Page* p : built_pages())
        working = p->stop_work() || working;
    if (runner_.busy() || working) {
        // The call on the line ends within its own time limits, a test at its next check; the
        // window closes then.
        exit_pending_ = true;
        event->ignore();
        return;
    }
    exit_pending_ = false;
    if (state_.handle) {
        if (Vemo_CommClose(state_.handle) != 0) error_box(say(text::kCloseFailed));
        state_.handle = nullptr;
    }
    event->accept();
}

// ---- Device number, language, record, About ---------------------------------------------

void MainWindow::choose_device_number(int index) {
    if (index < 0 || index > 7) return;
    state_.address = static_cast<std::uint8_t>(index);
    reporter().box(BoxIcon::Warning, QString::fromLatin1(text::kInformationTitle),
                   QString::asprintf(text::kDeviceNumberChosen.in(state_.lang()),
                                     device_number(state_.address)));
}

void MainWindow::set_language(bool english) {
    state_.english = english ? 1 : 0;
    const Lang lang = state_.lang();
    qt_translation_.apply(lang);
    auto t = [lang](const Pair& p) { return QString::fromUtf8(p.in(lang)); };
    setWindowTitle(t(text::kCaption));
    help_menu_->setTitle(t(text::kHelpMenu));
    open_->setText(t(text::kOpen));
    close_->setText(t(text::kClose));
    exit_->setText(t(text::kExit));
    device_group_->setTitle(t(text::kDeviceNumberGroup));
    record_label_->setText(t(text::kRecordLabel));
    save_->setText(t(text::kSaveRecord));
    clear_->setText(t(text::kClearRecord));
    port_label_->setText(t(text::kPortLabel));
    version_label_->setText(t(text::kVersionLabel));
    status_label_->setText(t(text::kCmdStatusLabel));
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabText(i, t(text::kTabs[i]));
    for (Page* p : built_pages())
        p->apply_language(lang);
    // The closed-state words follow the language; a port name or version stays as it is.
    auto closed_word = [&](QLabel* label, const Pair& p) {
        const QString now = label->text();
        if (now == QString::fromUtf8(p.zh) || now == QString::fromUtf8(p.en)) label->setText(t(p));
    };
    closed_word(port_value_, text::kPortClosedValue);
    closed_word(version_value_, text::kVersionUnknown);
    // The radio button follows without applying the language a second time.
    QRadioButton* chosen = english ? english_ : chinese_;
    if (!chosen->isChecked()) {
        const QSignalBlocker quiet(chosen);
        chosen->setChecked(true);
    }
}

void MainWindow::save_record() {
    QFileDialog dialog(this, QString::fromLatin1(text::kSaveTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilter(QString::fromLatin1(text::kSaveFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    save_record_to(dialog.selectedFiles().constFirst());
}

bool MainWindow::save_record_to(const QString& path) {
    QString why;
    if (record_->save_to(path, &why)) return true;
    error_box(QString::asprintf(text::kSaveFailed.in(state_.lang()), why.toUtf8().constData()));
    return false;
}

void MainWindow::clear_record() {
    record_->clear();
}

void MainWindow::show_about() {
    AboutBox box(this);
    box.exec();
}

}  // namespace vemo::demo
