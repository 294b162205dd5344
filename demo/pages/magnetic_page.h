// The magnetic card page: card entry and movement to the magnetic read position, the manual read
// of one to three tracks (as text or as bits), and the endurance read test with its per-track
// counters, its live chart of the error rates and its exported results.
#pragma once

#include <memory>

#include "page.h"
#include "procedures/read_test.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace vemo::ui {
class RateChart;
}

namespace vemo::demo {

class TestWorker;

class MagneticPage : public Page {
    Q_OBJECT
  public:
    explicit MagneticPage(Shell& shell, QWidget* parent = nullptr);
    ~MagneticPage() override;

    bool stop_work() override;

    void manual_read(const QAbstractButton* button);
    void start_test();
    void stop_test();
    void clear_count();
    // Asks for a file, then export_results_to.
    void export_results();
    bool export_results_to(const QString& path);

    ReadTest& test() { return test_; }
    bool test_running() const;
    QPlainTextEdit* track_display(int track) const { return displays_[track]; }
    vemo::ui::RateChart* chart() const { return chart_; }

  protected:
    void language_changed(Lang lang) override;

  private:
    class Report;
    void show_counts();
    void show_running(bool running);
    void show_tracks(const TrackTexts& texts);
    void test_finished();

    ReadTest test_;
    std::unique_ptr<Report> report_;
    std::unique_ptr<TestWorker> worker_;

    QPlainTextEdit* displays_[3] = {};
    QRadioButton* manual_ascii_ = nullptr;
    QComboBox* manual_tracks_ = nullptr;
    QComboBox* modes_ = nullptr;
    QLineEdit* set_count_ = nullptr;
    QLineEdit* tested_count_ = nullptr;
    QComboBox* test_tracks_ = nullptr;
    QRadioButton* test_ascii_ = nullptr;
    QRadioButton* test_binary_ = nullptr;
    QRadioButton* detect_ = nullptr;
    QRadioButton* no_detect_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QCheckBox* record_box_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* export_ = nullptr;
    // Per track: reads, errors, rate, SS, ES, P, LRC, blank.
    QLabel* counters_[3][8] = {};
    QLabel* read_times_ = nullptr;
    vemo::ui::RateChart* chart_ = nullptr;
    long charted_reads_[3] = {0, 0, 0};
};

}  // namespace vemo::demo
