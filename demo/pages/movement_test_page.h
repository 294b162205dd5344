// The movement endurance test page: the six movement options, the per-step counters with their
// command times, the card number read at the read positions, the card-position report beside a
// drawing of the channel, a live
// chart of the success rates and the exported results.
#pragma once

#include <memory>

#include "page.h"
#include "procedures/move_test.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vemo::ui {
class ChannelDiagram;
class RateChart;
}  // namespace vemo::ui

namespace vemo::demo {

class TestWorker;

class MovementTestPage : public Page {
    Q_OBJECT
  public:
    explicit MovementTestPage(Shell& shell, QWidget* parent = nullptr);
    ~MovementTestPage() override;

    bool stop_work() override;

    void start_test();
    void stop_test();
    void clear_count();
    void export_results();
    bool export_results_to(const QString& path);

    MoveTest& test() { return test_; }
    bool test_running() const;
    QCheckBox* option(MoveOption o) const { return options_[static_cast<int>(o)]; }
    QLabel* position_report() const { return position_; }
    vemo::ui::ChannelDiagram* channel_diagram() const { return diagram_; }
    QGroupBox* options_group() const { return options_group_; }
    QLabel* card_number() const { return card_number_; }
    vemo::ui::RateChart* chart() const { return chart_; }

  protected:
    void language_changed(Lang lang) override;

  private:
    class Report;
    void show_counts();
    void show_position();
    void test_finished();

    MoveTest test_;
    std::unique_ptr<Report> report_;
    std::unique_ptr<TestWorker> worker_;

    QGroupBox* options_group_ = nullptr;
    QCheckBox* options_[kMoveOptions] = {};
    // Per counted option: sends, successes, rate, median, 95th percentile.
    QLabel* counters_[kMoveOptions][5] = {};
    QLabel* diff_ = nullptr;
    QLabel* unknown_ = nullptr;
    QLabel* card_number_ = nullptr;
    QLabel* position_ = nullptr;
    vemo::ui::ChannelDiagram* diagram_ = nullptr;
    QLineEdit* set_count_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* export_ = nullptr;
    QGroupBox* retrieve_group_ = nullptr;
    QLabel* retrieve_count_ = nullptr;
    vemo::ui::RateChart* chart_ = nullptr;
    long charted_cycles_ = 0;
    // The last position shown: its bytes, or none yet / a failed query.
    enum class Known { None, Failed, Bytes } known_ = Known::None;
    std::uint8_t position_bytes_[3] = {};
};

}  // namespace vemo::demo
