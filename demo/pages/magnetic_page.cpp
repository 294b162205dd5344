#include "magnetic_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <array>
#include <memory>
#include <mutex>

#include "card_calls.h"
#include "counter_label.h"
#include "demo/shell/factory_marker.h"
#include "procedures/test_texts.h"
#include "test_worker.h"
#include "texts/result_text.h"
#include "ui/rate_chart.h"

namespace vemo::demo {
namespace {

using Data = std::array<std::uint8_t, 300>;

constexpr Pair kManualGroup{"手动读卡", "Manual Read"};
constexpr Pair kMoveGroup{"进卡及移动卡", "Feed and Move Card"};
constexpr Pair kTestGroup{"自动测试", "Auto Test"};
constexpr Pair kCountGroup{"测试统计", "Test Counters"};
constexpr Pair kTrackNames[3] = {{"一轨", "Track 1"}, {"二轨", "Track 2"}, {"三轨", "Track 3"}};
constexpr Pair kAscii{"ASCII 模式", "ASCII Mode"};
constexpr Pair kBinary{"BINARY 模式", "BINARY Mode"};
constexpr Pair kRead{"读磁卡", "Read"};
constexpr Pair kFeed{"进卡到读磁卡位", "Feed to Read Magcard Pos"};
constexpr Pair kFeedMagOnly{"只进磁卡到读磁卡位", "Feed(MagCard) to Read Magcard Pos"};
constexpr Pair kMoveMag{"移动卡到读磁卡位置", "Move to Read Magcard Pos"};
constexpr Pair kMoveGate{"移动卡到前端不夹卡位置", "Move to Nonholding Pos"};
constexpr Pair kMoveRetrieve{"移动卡到回收箱中", "Move to Reitrieve Box"};
constexpr Pair kTestWay{"测试方式", "Test Way"};
constexpr Pair kSetCount{"设置次数", "Set Count"};
constexpr Pair kTestedCount{"测试次数", "Tested Count"};
constexpr Pair kTestTrack{"测试轨道", "Track"};
constexpr Pair kDetect{"检测磁卡", "Detect Magcard"};
constexpr Pair kNoDetect{"不检测磁卡", "No Detect Magcard"};
constexpr Pair kInterval{"间隔", "Interval"};
constexpr Pair kMs{"ms", "ms"};
constexpr Pair kRecordComm{"记录通讯记录", "Record Communication"};
constexpr Pair kStart{"开始测试", "Start Test"};
constexpr Pair kStop{"停止测试", "Stop Test"};
constexpr Pair kClear{"清空计数", "Clear Count"};
constexpr Pair kExport{"导出结果…", "Export results…"};
constexpr Pair kCounterNames[8] = {
    {"读卡次数:", "Read Count:"}, {"错误次数:", "Error Count:"}, {"错误率:", "Error Rate:"},
    {"SS错误:", "SS Error:"},     {"ES错误:", "ES Error:"},      {"P错误:", "P Error:"},
    {"LRC错误:", "LRC Error:"},   {"空白轨道:", "Blank:"},
};
constexpr Pair kReadTimes{
    "读卡命令耗时: 中位数 %.2f ms, 95%% %.2f ms (%llu 次)",
    "Read command time: median %.2f ms, 95th percentile %.2f ms (%llu reads)"};
constexpr Pair kChartTitle{"各轨错误率", "Error rate per track"};
constexpr Pair kChartX{"读卡次数", "Reads"};
constexpr Pair kChartY{"%", "%"};
constexpr Pair kExportTitle{"导出测试结果", "Export results"};
constexpr Pair kExportFailed{"导出测试结果失败: %s", "Export results failed: %s"};
constexpr const char* kCreateThreadFailed = "Create Thread failed!";

constexpr Pair kFeedMagOnlyOk{"\"只进磁卡到读卡位置\"命令执行成功, 请从前端插入磁卡",
                              "\"Feed(Magcard) to Read MagCard Position\" command executed "
                              "successfully, please insert card from the front"};
constexpr Pair kMoveMagOk{"\"移动卡到读磁卡位置\"命令执行成功",
                          "\"Move to Read Magcard Position\" command executed successfully, please "
                          "insert card from the front"};
constexpr Pair kMoveGateOk{"\"移动卡到不夹卡位置\"命令执行成功",
                           "\"Move to Noholding Position\" command executed successfully, please "
                           "insert card from the front"};
constexpr Pair kMoveRetrieveOk{"\"移动卡到回收箱中\"命令执行成功",
                               "\"Move to Reitrieve Box\" command executed successfully, please "
                               "insert card from the front"};

const char* const kTrackItems[7] = {"Track 1",   "Track 2",   "Track 3",    "Track 1,2",
                                    "Track 1,3", "Track 2,3", "Track 1,2,3"};
const QColor kTrackColours[3] = {QColor(125, 0, 0), QColor(0, 125, 0), QColor(0, 0, 125)};
const QColor kRateColour(255, 0, 0);

}  // namespace

// What the worker shows: the track displays wait for the next refresh like the rest.
class MagneticPage::Report : public WorkerReport<ReadTestReport> {
  public:
    using WorkerReport::WorkerReport;
    void tracks(const TrackTexts& texts) override {
        std::lock_guard l(m_);
        tracks_ = texts;
    }
    std::optional<TrackTexts> take_tracks() {
        std::lock_guard l(m_);
        std::optional<TrackTexts> t;
        t.swap(tracks_);
        return t;
    }

  private:
    std::mutex m_;
    std::optional<TrackTexts> tracks_;
};

MagneticPage::MagneticPage(Shell& shell, QWidget* parent)
    : Page(shell, parent), test_(shell.command_lock()) {
    worker_ = std::make_unique<TestWorker>(shell);
    report_ = std::make_unique<Report>(*worker_);
    connect(worker_.get(), &TestWorker::refresh, this, [this] {
        if (auto t = report_->take_tracks()) show_tracks(*t);
        show_counts();
    });
    connect(worker_.get(), &TestWorker::finished, this, &MagneticPage::test_finished);

    auto label = [this](const Pair& p) { return texted(new QLabel(tr_(p)), p); };
    auto radio = [this](const Pair& p) { return texted(new QRadioButton(tr_(p)), p); };
    auto track_list = [](QComboBox* c) {
        for (const char* item : kTrackItems)
            c->addItem(QString::fromLatin1(item));
        c->setCurrentIndex(6);
        return c;
    };

    // The manual read.
    auto* manual = texted(new QGroupBox(tr_(kManualGroup)), kManualGroup);
    auto* mg = new QGridLayout(manual);
    static const char* const kDisplayIds[3] = {"1138", "1020", "1021"};
    QFont display_font(QStringLiteral("Microsoft Sans Serif"));
    display_font.setPointSize(10);
    for (int t = 0; t < 3; ++t) {
        displays_[t] = named(new QPlainTextEdit, kDisplayIds[t]);
        displays_[t]->setFont(display_font);
        displays_[t]->setFixedHeight(QFontMetrics(display_font).lineSpacing() * 2 + 8);
        mg->addWidget(caption(kTrackNames[t], displays_[t]), t, 0);
        mg->addWidget(displays_[t], t, 1, 1, 4);
    }
    manual_ascii_ = named(radio(kAscii), "1025");
    auto* manual_binary = named(radio(kBinary), "1026");
    auto* manual_modes = new QButtonGroup(this);
    manual_modes->addButton(manual_ascii_);
    manual_modes->addButton(manual_binary);
    manual_ascii_->setChecked(true);
    manual_tracks_ = named(track_list(new QComboBox), "1136");
    sending_control(manual_tracks_);
    mg->addWidget(manual_ascii_, 3, 1);
    mg->addWidget(manual_binary, 3, 2);
    mg->addWidget(manual_tracks_, 3, 3);
    mg->addWidget(
        named(sending_button(kRead, [this](const QAbstractButton* b) { manual_read(b); }), "1075"),
        3, 4);
    mg->setColumnStretch(1, 1);
    mg->setColumnStretch(2, 1);

    // Entry and movement.
    auto* moves = texted(new QGroupBox(tr_(kMoveGroup)), kMoveGroup);
    auto* ml = new QVBoxLayout(moves);
    ml->addWidget(named(command_button(kFeed, enter_card('1'), test_text::kFeedMagOk), "1132"));
    ml->addWidget(named(command_button(kFeedMagOnly, enter_card('5'), kFeedMagOnlyOk), "1139"));
    ml->addWidget(named(command_button(kMoveMag, move_card('0'), kMoveMagOk), "1133"));
    ml->addWidget(named(command_button(kMoveGate, move_card('3'), kMoveGateOk), "1134"));
    ml->addWidget(named(command_button(kMoveRetrieve, move_card('4'), kMoveRetrieveOk), "1006"));
    ml->addStretch();

    // The test's controls.
    auto* tests = texted(new QGroupBox(tr_(kTestGroup)), kTestGroup);
    auto* tg = new QGridLayout(tests);
    modes_ = named(new QComboBox, "1001");
    set_count_ = named(new QLineEdit(QStringLiteral("10000")), "1022");
    set_count_->setMaxLength(5);
    set_count_->setValidator(new QIntValidator(0, 99999, set_count_));
    tested_count_ = named(new QLineEdit(QStringLiteral("0")), "1027");
    tested_count_->setReadOnly(true);
    test_tracks_ = named(track_list(new QComboBox), "1137");
    test_ascii_ = named(radio(kAscii), "1023");
    test_binary_ = named(radio(kBinary), "1024");
    auto* test_modes = new QButtonGroup(this);
    test_modes->addButton(test_ascii_);
    test_modes->addButton(test_binary_);
    test_ascii_->setChecked(true);
    detect_ = named(radio(kDetect), "1028");
    no_detect_ = named(radio(kNoDetect), "1029");
    auto* entry_modes = new QButtonGroup(this);
    entry_modes->addButton(detect_);
    entry_modes->addButton(no_detect_);
    no_detect_->setChecked(true);
    interval_ = named(new QLineEdit(QStringLiteral("100")), "1019");
    // Three digits can be typed; the fixed 1000 of other computers is set, not typed.
    interval_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), interval_));
    record_box_ = named(texted(new QCheckBox(tr_(kRecordComm)), kRecordComm), "1397");
    start_ = named(texted(new QPushButton(tr_(kStart)), kStart), "1081");
    stop_ = named(texted(new QPushButton(tr_(kStop)), kStop), "1082");
    clear_ = named(texted(new QPushButton(tr_(kClear)), kClear), "1083");
    export_ = named(texted(new QPushButton(tr_(kExport)), kExport), "export");
    connect(start_, &QPushButton::clicked, this, &MagneticPage::start_test);
    connect(stop_, &QPushButton::clicked, this, &MagneticPage::stop_test);
    connect(clear_, &QPushButton::clicked, this, &MagneticPage::clear_count);
    connect(export_, &QPushButton::clicked, this, &MagneticPage::export_results);
    // The lists and numbers keep room for their longest contents when the page is squeezed.
    for (QComboBox* c : {modes_, test_tracks_, manual_tracks_})
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int digits = QFontMetrics(set_count_->font()).horizontalAdvance(QStringLiteral("999999"));
    for (QLineEdit* e : {set_count_, tested_count_, interval_})
        e->setMinimumWidth(digits + 12);
    tg->addWidget(caption(kTestWay, modes_), 0, 0);
    tg->addWidget(modes_, 0, 1, 1, 2);
    tg->addWidget(caption(kTestTrack, test_tracks_), 0, 3);
    tg->addWidget(test_tracks_, 0, 4, 1, 2);
    tg->addWidget(caption(kSetCount, set_count_), 1, 0);
    tg->addWidget(set_count_, 1, 1);
    tg->addWidget(caption(kTestedCount, tested_count_), 1, 2);
    tg->addWidget(tested_count_, 1, 3);
    tg->addWidget(caption(kInterval, interval_), 1, 4);
    auto* interval_row = new QHBoxLayout;
    interval_row->addWidget(interval_);
    interval_row->addWidget(label(kMs));
    tg->addLayout(interval_row, 1, 5);
    tg->addWidget(test_ascii_, 2, 0, 1, 2);
    tg->addWidget(test_binary_, 2, 2);
    tg->addWidget(detect_, 2, 3, 1, 2);
    tg->addWidget(no_detect_, 2, 5);
    tg->addWidget(record_box_, 3, 0, 1, 3);
    auto* buttons = new QGridLayout;
    buttons->addWidget(start_, 0, 0);
    buttons->addWidget(stop_, 0, 1);
    buttons->addWidget(clear_, 1, 0);
    buttons->addWidget(export_, 1, 1);
    tg->addLayout(buttons, 4, 0, 1, 6);
    tg->setRowStretch(5, 1);

    // What the worker reads, kept up to date as the operator changes it.
    auto interval_now = [this] { test_.settings.interval_ms = interval_->text().toInt(); };
    connect(interval_, &QLineEdit::textChanged, this, interval_now);
    connect(test_tracks_, &QComboBox::currentIndexChanged, this,
            [this](int i) { test_.settings.track_index = i; });
    connect(test_binary_, &QRadioButton::toggled, this,
            [this](bool on) { test_.settings.binary = on; });
    connect(detect_, &QRadioButton::toggled, this,
            [this](bool on) { test_.settings.detect_magcard = on; });
    connect(record_box_, &QCheckBox::toggled, this,
            [this](bool on) { test_.settings.record = on; });
    // Away from the factory the pause between steps is fixed.
    if (!is_factory_computer()) {
        interval_->setText(QStringLiteral("1000"));
        interval_->setEnabled(false);
    }
    interval_now();
    test_.settings.track_index = test_tracks_->currentIndex();

    // The counters: a column per track in the track's colour, the rates in red.
    auto* counts = texted(new QGroupBox(tr_(kCountGroup)), kCountGroup);
    auto* cg = new QGridLayout(counts);
    static const char* const kIds[8][3] = {{"1047", "1048", "1049"}, {"1050", "1051", "1052"},
                                           {"1053", "1054", "1055"}, {"1154", "1155", "1156"},
                                           {"1157", "1158", "1159"}, {"1160", "1161", "1162"},
                                           {"1163", "1164", "1165"}, {"1166", "1167", "1168"}};
    for (int c = 0; c < 8; ++c) {
        auto* caption =
            texted(counter_label(tr_(kCounterNames[c]), QColor(0, 0, 0)), kCounterNames[c]);
        cg->addWidget(caption, 0, 1 + c, Qt::AlignRight);
    }
    for (int t = 0; t < 3; ++t) {
        auto* head = texted(counter_label(tr_(kTrackNames[t]), kTrackColours[t]), kTrackNames[t]);
        cg->addWidget(head, 1 + t, 0);
        for (int c = 0; c < 8; ++c) {
            const bool rate = c == 2;
            counters_[t][c] =
                named(counter_label(rate ? QStringLiteral("0.00") : QStringLiteral("0"),
                                    rate ? kRateColour : kTrackColours[t]),
                      kIds[c][t]);
            counters_[t][c]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cg->addWidget(counters_[t][c], 1 + t, 1 + c);
        }
    }
    read_times_ = new QLabel;
    cg->addWidget(read_times_, 4, 0, 1, 9);
    for (int c = 1; c <= 8; ++c)
        cg->setColumnStretch(c, 1);
    cg->setVerticalSpacing(1);
    mg->setVerticalSpacing(3);
    tg->setVerticalSpacing(3);

    chart_ = new vemo::ui::RateChart({kTrackColours[0], kTrackColours[1], kTrackColours[2]});
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->set_legend_alignment(Qt::AlignRight);

    auto* grid = new QGridLayout(body());
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(manual, 0, 0);
    grid->addWidget(moves, 0, 1);
    grid->addWidget(tests, 1, 0);
    grid->addWidget(chart_, 1, 1);
    grid->addWidget(counts, 2, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);

    language_changed(shell.lang());
    show_counts();
    show_running(false);
}

MagneticPage::~MagneticPage() {
    test_.stop();
    worker_.reset();  // waits for the worker, whose boxes return at once now
}

bool MagneticPage::test_running() const {
    return worker_->running();
}

bool MagneticPage::stop_work() {
    test_.stop();
    return worker_->running();
}

void MagneticPage::language_changed(Lang lang) {
    const int mode = modes_->currentIndex();
    modes_->clear();
    for (const Pair& p : kReadModes)
        modes_->addItem(QString::fromUtf8(p.in(lang)));
    modes_->setCurrentIndex(mode < 0 ? 0 : mode);
    // A list's own minimum width is not worked out again when its items change.
    modes_->setMinimumWidth(modes_->sizeHint().width());
    QStringList names;
    for (const Pair& p : kTrackNames)
        names << QString::fromUtf8(p.in(lang));
    chart_->set_texts(tr_(kChartTitle), tr_(kChartX), tr_(kChartY), names);
    show_counts();
}

void MagneticPage::show_tracks(const TrackTexts& texts) {
    for (int t = 0; t < 3; ++t)
        displays_[t]->setPlainText(QString::fromUtf8(texts[t].in(shell_.lang())));
}

void MagneticPage::show_counts() {
    const ReadCounts c = test_.counts();
    tested_count_->setText(QString::number(c.counted));
    for (int t = 0; t < 3; ++t) {
        const TrackCounts& k = c.tracks[t];
        const long values[8] = {k.reads, k.errors(), 0, k.ss, k.es, k.p, k.lrc, k.blank};
        for (int i = 0; i < 8; ++i)
            counters_[t][i]->setText(i == 2 ? QString::fromStdString(k.rate_text()) +
                                                  QStringLiteral(" %")
                                            : QString::number(values[i]));
        if (k.reads != charted_reads_[t]) {
            charted_reads_[t] = k.reads;
            if (k.reads > 0) chart_->add(t, static_cast<double>(k.reads), k.rate());
        }
    }
    const StepLog::StepTimes times = test_.log().times(ReadTest::kRead);
    read_times_->setText(QString::asprintf(kReadTimes.in(shell_.lang()), times.median_ms,
                                           times.p95_ms,
                                           static_cast<unsigned long long>(times.calls)));
}

void MagneticPage::show_running(bool running) {
    // Green on black while a test runs.
    for (QPlainTextEdit* d : displays_) {
        QPalette p = d->palette();
        p.setColor(QPalette::Base, running ? QColor(0, 0, 0) : QColor(255, 255, 255));
        p.setColor(QPalette::Text, running ? QColor(0, 255, 0) : QColor(0, 0, 0));
        d->setPalette(p);
    }
    start_->setEnabled(!running);
    modes_->setEnabled(!running);
}

void MagneticPage::manual_read(const QAbstractButton* b) {
    const int index = manual_tracks_->currentIndex();
    if (const auto why = track_choice_error(index)) {
        shell_.error_box(QString::fromUtf8(why->in(shell_.lang())));
        return;
    }
    for (QPlainTextEdit* d : displays_)
        d->clear();
    const unsigned char selection = static_cast<unsigned char>('0' + index);
    const bool binary = !manual_ascii_->isChecked();
    auto data = std::make_shared<Data>();
    auto len = std::make_shared<int>(0);
    send(
        b,
        [selection, binary, data, len](const Link& l, char* rec) {
            return (binary ? Vemo_ReadMagcardUNDecode : Vemo_ReadMagcardDecode)(
                l.handle, l.use_addr, l.mac_addr, selection, len.get(), data->data(), rec);
        },
        test_text::kReadOk,
        [this, selection, binary, data, len] {
            const std::size_t n = static_cast<std::size_t>(std::clamp(*len, 0, 300));
            show_tracks(track_texts(selection, data->data(), n, binary, true));
        });
}

void MagneticPage::start_test() {
    if (worker_->running()) return;
    const int mode = modes_->currentIndex();
    if (mode < 0 || mode > 3) return;
    const long target = set_count_->text().toLong();
    if (const auto why = ReadTest::refuse(target)) {
        shell_.error_box(QString::fromUtf8(why->in(shell_.lang())));
        return;
    }
    test_.log().set_language(shell_.lang());
    test_.begin(static_cast<ReadMode>(mode), target);
    const Link link = shell_.connection().link();
    if (!worker_->start([this, link] { test_.run(link, *report_); })) {
        test_.stop();
        shell_.error_box(QString::fromLatin1(kCreateThreadFailed));
        return;
    }
    show_counts();
    show_running(true);
}

void MagneticPage::stop_test() {
    test_.stop();
}

void MagneticPage::clear_count() {
    test_.clear_counts();
    for (long& r : charted_reads_)
        r = 0;
    chart_->clear();
    show_counts();
}

void MagneticPage::test_finished() {
    show_running(false);
    show_counts();
    emit work_finished();
}

void MagneticPage::export_results() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr_(kExportTitle), QStringLiteral("read-test.csv"), QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty()) export_results_to(path);
}

bool MagneticPage::export_results_to(const QString& path) {
    std::string why;
    if (test_.log().export_csv(path.toStdString(), test_.summary(), &why)) return true;
    shell_.error_box(QString::asprintf(kExportFailed.in(shell_.lang()), why.c_str()));
    return false;
}

}  // namespace vemo::demo
