#include "movement_test_page.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <array>
#include <memory>
#include <mutex>

#include "counter_label.h"
#include "demo/shell/factory_marker.h"
#include "procedures/test_texts.h"
#include "test_worker.h"
#include "texts/status_text.h"
#include "ui/channel_diagram.h"
#include "ui/rate_chart.h"

namespace vemo::demo {
namespace {

constexpr Pair kOptionsGroup{"走卡选项", "Movement Option"};
constexpr Pair kOptions[kMoveOptions] = {
    {"移动到读磁卡位置", "Move to Read Magcard Position"},
    {"移动到IC卡位置", "Move to IC card Position"},
    {"自动检测IC卡型号", "Get ICCard Number"},
    {"移动到前端夹卡位置", "Move to holding position"},
    {"移动到前端不夹卡位置", "Move to non-holding position"},
    {"移动卡片到回收箱中", "Move to Retrieve Bin"},
};
constexpr Pair kCountsGroup{"测试统计", "Test Counters"};
// The counters' rows: the steps by their short names.
constexpr Pair kStepNames[kMoveOptions] = {
    {"读磁卡位置", "Magcard Pos"},
    {"IC卡位置", "IC card Pos"},
    {"读卡号", "Card Number"},
    {"前端夹卡位置", "Holding Pos"},
    {"前端不夹卡位置", "Nonholding Pos"},
    {"回收箱", "Retrieve Bin"},
};
constexpr Pair kSend{"发送命令", "Send Cmd"};
constexpr Pair kSuccess{"命令成功", "Sus Cmd"};
constexpr Pair kRate{"成功率", "Sus Rate"};
constexpr Pair kMedian{"耗时中位数", "Median ms"};
constexpr Pair kP95{"95%耗时", "95th pct ms"};
constexpr Pair kCardNumberLabel{"卡片类型", "Card Number"};
constexpr Pair kDiff{"与上次不同", "Diff Count"};
constexpr Pair kUnknown{"未知类型", "Unknown Count"};
constexpr Pair kSetCount{"设置次数", "Set Count"};
constexpr Pair kInterval{"命令间隔", "Cmd Interval"};
constexpr Pair kMs{"ms", "ms"};
constexpr Pair kStart{"开始测试", "Starte Test"};
constexpr Pair kStop{"停止测试", "Stop Test"};
constexpr Pair kClear{"清空统计", "Clear Count"};
constexpr Pair kExport{"导出结果…", "Export results…"};
constexpr Pair kPositionLabel{"卡片位置", "Card Position"};
constexpr Pair kPositionFailed{"查询卡片位置失败", "Query card position failed!"};
constexpr Pair kRetrieveGroup{"回收计数", "Retrieve Count"};
constexpr Pair kReadRetrieve{"读回收卡数", "Read Retrieve Count"};
constexpr Pair kClearRetrieve{"清除回收卡数", "Clear Retrieve Count"};
constexpr Pair kChartTitle{"各步骤成功率", "Success rate per step"};
constexpr Pair kChartX{"循环次数", "Cycles"};
constexpr Pair kChartY{"%", "%"};
constexpr Pair kExportTitle{"导出测试结果", "Export results"};
constexpr Pair kExportFailed{"导出测试结果失败: %s", "Export results failed: %s"};
constexpr const char* kCreateThreadFailed = "Create Thread Failed!";

const char* const kOptionIds[kMoveOptions] = {"1335", "1336", "1337", "1338", "1339", "1340"};
const char* const kCounterIds[kMoveOptions][3] = {
    {"1364", "1365", "1366"}, {"1367", "1368", "1369"}, {"1370", "1371", "1372"},
    {"1375", "1376", "1377"}, {"1378", "1379", "1380"}, {"1381", "1382", "1383"}};
// The steps whose command times stand beside each option's counters.
const int kTimedSteps[kMoveOptions] = {MoveTest::kMagnetic,   MoveTest::kIc,
                                       MoveTest::kNumberRf,   MoveTest::kHolding,
                                       MoveTest::kNonHolding, MoveTest::kRetrieve};
const QColor kStepColours[kMoveOptions] = {QColor(125, 0, 0),   QColor(0, 125, 0),
                                           QColor(0, 0, 125),   QColor(125, 0, 125),
                                           QColor(0, 110, 125), QColor(140, 90, 0)};

}  // namespace

class MovementTestPage::Report : public WorkerReport<MoveTestReport> {
  public:
    using WorkerReport::WorkerReport;
    void position(const std::uint8_t* data) override {
        std::lock_guard l(m_);
        failed_ = data == nullptr;
        if (data) std::copy(data, data + 3, bytes_.begin());
        has_position_ = true;
    }
    void card_number(const std::string& number) override {
        std::lock_guard l(m_);
        number_ = number;
    }
    struct Shown {
        std::optional<std::array<std::uint8_t, 3>> bytes;  // empty: the query failed
        bool has_position = false;
        std::optional<std::string> number;
    };
    Shown take() {
        std::lock_guard l(m_);
        Shown s;
        s.has_position = has_position_;
        if (has_position_ && !failed_) s.bytes = bytes_;
        s.number.swap(number_);
        has_position_ = false;
        return s;
    }

  private:
    std::mutex m_;
    bool has_position_ = false;
    bool failed_ = false;
    std::array<std::uint8_t, 3> bytes_{};
    std::optional<std::string> number_;
};

MovementTestPage::MovementTestPage(Shell& shell, QWidget* parent)
    : Page(shell, parent), test_(shell.command_lock()) {
    worker_ = std::make_unique<TestWorker>(shell);
    report_ = std::make_unique<Report>(*worker_);
    connect(worker_.get(), &TestWorker::refresh, this, [this] {
        const Report::Shown s = report_->take();
        if (s.has_position) {
            known_ = s.bytes ? Known::Bytes : Known::Failed;
            if (s.bytes) {
                std::copy(s.bytes->begin(), s.bytes->end(), position_bytes_);
                diagram_->set_channel_status(position_bytes_[0]);
            } else {
                diagram_->clear();
            }
            show_position();
        }
        if (s.number) card_number_->setText(QString::fromStdString(*s.number));
        show_counts();
    });
    connect(worker_.get(), &TestWorker::finished, this, &MovementTestPage::test_finished);

    auto label = [this](const Pair& p) { return texted(new QLabel(tr_(p)), p); };

    // The options; the two front positions exclude each other.  They are locked while a test
    // runs, so every step's counts cover the whole test.
    options_group_ = texted(new QGroupBox(tr_(kOptionsGroup)), kOptionsGroup);
    options_group_->setObjectName(QStringLiteral("1341"));
    auto* ol = new QVBoxLayout(options_group_);
    for (int i = 0; i < kMoveOptions; ++i) {
        options_[i] = named(texted(new QCheckBox(tr_(kOptions[i])), kOptions[i]), kOptionIds[i]);
        options_[i]->setChecked(test_.settings.options[i]);
        ol->addWidget(options_[i]);
        connect(options_[i], &QCheckBox::toggled, this, [this, i](bool on) {
            test_.settings.tick(static_cast<MoveOption>(i), on);
            for (int k = 0; k < kMoveOptions; ++k)
                if (options_[k]->isChecked() != test_.settings.options[k])
                    options_[k]->setChecked(test_.settings.options[k]);
        });
    }
    ol->addStretch();

    // Set count, interval and the test buttons.
    set_count_ = named(new QLineEdit(QStringLiteral("10000")), "1022");
    set_count_->setMaxLength(5);
    set_count_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), this));
    interval_ = named(new QLineEdit(QStringLiteral("300")), "1021");
    interval_->setMaxLength(4);
    // A minus sign can be typed so that a negative pause is refused where it is read.
    interval_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,4}")), this));
    connect(interval_, &QLineEdit::textChanged, this,
            [this](const QString& t) { test_.settings.interval_ms = t.toInt(); });
    if (!is_factory_computer()) {
        interval_->setText(QStringLiteral("1000"));
        interval_->setEnabled(false);
    }
    test_.settings.interval_ms = interval_->text().toInt();
    start_ = named(texted(new QPushButton(tr_(kStart)), kStart), "1003");
    stop_ = named(texted(new QPushButton(tr_(kStop)), kStop), "1004");
    clear_ = named(texted(new QPushButton(tr_(kClear)), kClear), "1005");
    export_ = named(texted(new QPushButton(tr_(kExport)), kExport), "export");
    connect(start_, &QPushButton::clicked, this, &MovementTestPage::start_test);
    connect(stop_, &QPushButton::clicked, this, &MovementTestPage::stop_test);
    connect(clear_, &QPushButton::clicked, this, &MovementTestPage::clear_count);
    connect(export_, &QPushButton::clicked, this, &MovementTestPage::export_results);
    const int digits = QFontMetrics(set_count_->font()).horizontalAdvance(QStringLiteral("999999"));
    for (QLineEdit* e : {set_count_, interval_})
        e->setMinimumWidth(digits + 12);
    auto* controls = new QWidget;
    auto* cl = new QGridLayout(controls);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(caption(kSetCount, set_count_), 0, 0, 1, 2);
    cl->addWidget(set_count_, 1, 0, 1, 2);
    cl->addWidget(caption(kInterval, interval_), 2, 0, 1, 2);
    cl->addWidget(interval_, 3, 0);
    cl->addWidget(label(kMs), 3, 1);
    cl->addWidget(start_, 4, 0, 1, 2);
    cl->addWidget(stop_, 5, 0, 1, 2);
    cl->addWidget(clear_, 6, 0, 1, 2);
    cl->addWidget(export_, 7, 0, 1, 2);
    cl->setRowStretch(8, 1);

    // The counters.
    auto* counts = texted(new QGroupBox(tr_(kCountsGroup)), kCountsGroup);
    auto* cg = new QGridLayout(counts);
    const Pair heads[5] = {kSend, kSuccess, kRate, kMedian, kP95};
    for (int c = 0; c < 5; ++c)
        cg->addWidget(label(heads[c]), 0, 1 + c, Qt::AlignRight);
    for (int i = 0; i < kMoveOptions; ++i) {
        auto* caption = texted(counter_label(tr_(kStepNames[i]), kStepColours[i]), kStepNames[i]);
        cg->addWidget(caption, 1 + i, 0);
        for (int c = 0; c < 5; ++c) {
            auto* v = counter_label(c == 2 ? QStringLiteral("0.00 %") : QStringLiteral("0"),
                                    c == 2 ? QColor(255, 0, 0) : kStepColours[i]);
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c < 3) v->setObjectName(QString::fromLatin1(kCounterIds[i][c]));
            counters_[i][c] = v;
            cg->addWidget(v, 1 + i, 1 + c);
        }
    }
    card_number_ = named(counter_label(QString(), QColor(0, 0, 125)), "1373");
    card_number_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    diff_ = named(counter_label(QStringLiteral("0"), QColor(0, 0, 0)), "1361");
    unknown_ = named(counter_label(QStringLiteral("0"), QColor(0, 0, 0)), "1374");
    cg->addWidget(named(label(kCardNumberLabel), "1360"), 7, 0);
    cg->addWidget(card_number_, 7, 1, 1, 5);
    auto* others = new QHBoxLayout;
    others->addWidget(label(kDiff));
    others->addWidget(diff_);
    others->addSpacing(24);
    others->addWidget(label(kUnknown));
    others->addWidget(unknown_);
    others->addStretch();
    cg->addLayout(others, 8, 0, 1, 6);

    // The position report, in red, and the channel drawn with the card where the report puts
    // it.  The column is as wide as the longest report line in either language, so the chart
    // beside it keeps its width whatever the report says.
    auto* where = new QWidget;
    auto* wl = new QVBoxLayout(where);
    wl->setContentsMargins(0, 0, 0, 0);
    wl->addWidget(named(label(kPositionLabel), "1456"));
    position_ = named(new QLabel, "1457");
    QPalette red = position_->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    position_->setPalette(red);
    position_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    wl->addWidget(position_);
    diagram_ = new vemo::ui::ChannelDiagram;
    diagram_->setObjectName(QStringLiteral("channel"));
    wl->addWidget(diagram_, 1);
    const QFontMetrics report_font(position_->font());
    QSize report;
    for (std::uint8_t v = 0x30; v <= 0x37; ++v) {
        const std::uint8_t bytes[3] = {v, v, v};
        for (Lang lang : {Lang::Chinese, Lang::English}) {
            const QString text = QString::fromUtf8(vemo::texts::test_position_text(bytes, lang))
                                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            report =
                report.expandedTo(report_font.boundingRect(QRect(), Qt::AlignLeft, text).size());
        }
    }
    position_->setFixedHeight(report.height());
    where->setFixedWidth(std::max(report.width() + 2, diagram_->minimumSizeHint().width()));

    // The retrieve count, hidden as it is in the unit's own program.
    retrieve_group_ = texted(new QGroupBox(tr_(kRetrieveGroup)), kRetrieveGroup);
    auto* rl = new QHBoxLayout(retrieve_group_);
    retrieve_count_ = named(new QLabel, "1470");
    rl->addWidget(named(
        sending_button(kReadRetrieve,
                       [this](const QAbstractButton* b) {
                           auto data = std::make_shared<std::array<std::uint8_t, 48>>();
                           send(
                               b,
                               [data](const Link& l, char* rec) {
                                   return Vemo_RecyclingCount(l.handle, l.use_addr, l.mac_addr,
                                                              data->data(), rec);
                               },
                               {"", ""},
                               [this, data] {
                                   retrieve_count_->setText(QString::asprintf("%d", (*data)[0]));
                               });
                       }),
        "1006"));
    rl->addWidget(named(
        sending_button(kClearRetrieve,
                       [this](const QAbstractButton* b) {
                           send(
                               b,
                               [](const Link& l, char* rec) {
                                   return Vemo_RecyclingClear(l.handle, l.use_addr, l.mac_addr,
                                                              rec);
                               },
                               {"", ""}, [this] { retrieve_count_->setText(QStringLiteral("0")); });
                       }),
        "1007"));
    rl->addWidget(retrieve_count_);
    retrieve_group_->setVisible(false);

    chart_ = new vemo::ui::RateChart(
        std::vector<QColor>(std::begin(kStepColours), std::end(kStepColours)));
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->set_legend_alignment(Qt::AlignRight);

    auto* top = new QHBoxLayout;
    top->addWidget(options_group_);
    top->addWidget(counts, 1);
    top->addWidget(controls);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chart_, 1);
    bottom->addWidget(where);
    auto* page = new QVBoxLayout(body());
    page->setContentsMargins(4, 4, 4, 4);
    page->setSpacing(2);
    page->addLayout(top);
    page->addLayout(bottom, 1);
    page->addWidget(retrieve_group_);

    language_changed(shell.lang());
}

MovementTestPage::~MovementTestPage() {
    test_.stop();
    worker_.reset();
}

bool MovementTestPage::test_running() const {
    return worker_->running();
}

bool MovementTestPage::stop_work() {
    test_.stop();
    return worker_->running();
}

void MovementTestPage::language_changed(Lang lang) {
    QStringList names;
    for (const Pair& p : kStepNames)
        names << QString::fromUtf8(p.in(lang));
    chart_->set_texts(tr_(kChartTitle), tr_(kChartX), tr_(kChartY), names);
    diagram_->set_labels(vemo::ui::ChannelDiagram::labels_in(lang));
    show_position();
    show_counts();
}

void MovementTestPage::show_position() {
    switch (known_) {
        case Known::None:
            position_->clear();
            return;
        case Known::Failed:
            position_->setText(tr_(kPositionFailed));
            return;
        case Known::Bytes: {
            QString text =
                QString::fromUtf8(vemo::texts::test_position_text(position_bytes_, shell_.lang()));
            position_->setText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            return;
        }
    }
}

void MovementTestPage::show_counts() {
    const MoveCounts c = test_.counts();
    for (int i = 0; i < kMoveOptions; ++i) {
        const StepCounts& s = c.steps[i];
        StepLog::StepTimes t = test_.log().times(kTimedSteps[i]);
        if (i == static_cast<int>(MoveOption::CardNumber) && t.calls == 0)
            t = test_.log().times(MoveTest::kNumberContact);
        counters_[i][0]->setText(QString::number(s.sends));
        counters_[i][1]->setText(QString::number(s.successes));
        counters_[i][2]->setText(QString::fromStdString(s.rate_text()) + QStringLiteral(" %"));
        counters_[i][3]->setText(QString::number(t.median_ms, 'f', 2));
        counters_[i][4]->setText(QString::number(t.p95_ms, 'f', 2));
    }
    diff_->setText(QString::number(c.diff));
    unknown_->setText(QString::number(c.unknown));
    if (c.cycles != charted_cycles_) {
        charted_cycles_ = c.cycles;
        // A step whose only command so far is still on the line has no rate yet.
        for (int i = 0; i < kMoveOptions; ++i)
            if (c.steps[i].sends - (c.on_the_line == i ? 1 : 0) > 0)
                chart_->add(i, static_cast<double>(c.cycles), c.settled_rate(i));
    }
}

void MovementTestPage::start_test() {
    if (worker_->running()) return;
    const long count = set_count_->text().toLong();
    if (const auto why = test_.refuse(count)) {
        const BoxIcon icon = why->icon == TestIcon::Warning ? BoxIcon::Warning : BoxIcon::Error;
        shell_.reporter().box(icon, QString::fromUtf8(why->title.in(shell_.lang())),
                              QString::fromUtf8(why->text.in(shell_.lang())));
        return;
    }
    test_.log().set_language(shell_.lang());
    test_.begin(count);
    charted_cycles_ = 0;
    const Link link = shell_.connection().link();
    if (!worker_->start([this, link] { test_.run(link, *report_); })) {
        test_.stop();
        shell_.error_box(QString::fromLatin1(kCreateThreadFailed));
        return;
    }
    start_->setEnabled(false);
    options_group_->setEnabled(false);
}

void MovementTestPage::stop_test() {
    test_.stop();
}

void MovementTestPage::clear_count() {
    test_.clear_counts();
    card_number_->clear();
    chart_->clear();
    charted_cycles_ = test_.counts().cycles;
    show_counts();
}

void MovementTestPage::test_finished() {
    start_->setEnabled(true);
    options_group_->setEnabled(true);
    show_counts();
    emit work_finished();
}

void MovementTestPage::export_results() {
    const QString path =
        QFileDialog::getSaveFileName(this, tr_(kExportTitle), QStringLiteral("movement-test.csv"),
                                     QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty()) export_results_to(path);
}

bool MovementTestPage::export_results_to(const QString& path) {
    std::string why;
    if (test_.log().export_csv(path.toStdString(), test_.summary(), &why)) return true;
    shell_.error_box(QString::asprintf(kExportFailed.in(shell_.lang()), why.c_str()));
    return false;
}

}  // namespace vemo::demo
