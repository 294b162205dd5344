// The rate chart: whole-number ticks, the rate axis clear of 100 %, curves that can be told
// apart where they lie on each other, and a legend that shows every name whole.
#include <QLegend>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>
#include <cmath>

#include "ui/rate_chart.h"

using vemo::ui::RateChart;

class RateChartTest : public QObject {
    Q_OBJECT
  private slots:
    void tickSteps() {
        struct Case {
            double span;
            double step;
        } cases[] = {{10, 2},   {7, 2},  {12, 2},  {13, 5},     {1, 1},      {0, 1},
                     {100, 20}, {30, 5}, {61, 20}, {1000, 200}, {2500, 500}, {12345, 5000}};
        for (const Case& c : cases)
            QVERIFY2(vemo::ui::tick_step(c.span, 6) == c.step, qPrintable(QString::number(c.span)));
    }

    void axesEndOnWholeTicksAndClearOfTheFrame() {
        RateChart chart({Qt::red, Qt::blue});
        struct Case {
            double x, y;
            double x_max, x_step, y_max, y_step;
        } cases[] = {
            {3, 100, 10, 2, 105, 20},  // few points: 0..10 in steps of 2, not 2.5
            {13, 96, 15, 5, 105, 20},  // 96 % rounds up to 100 and gets the margin
            {51, 42, 60, 10, 50, 10},
            {1234, 4.2, 1500, 500, 10, 2},
        };
        for (const Case& c : cases) {
            chart.clear();
            chart.add(0, 1, c.y);
            chart.add(1, c.x, c.y / 2);
            chart.redraw();
            const QString where = QStringLiteral("%1/%2").arg(c.x).arg(c.y);
            QVERIFY2(chart.x_axis()->max() == c.x_max, qPrintable(where));
            QVERIFY2(chart.x_axis()->tickInterval() == c.x_step, qPrintable(where));
            QVERIFY2(chart.y_axis()->max() == c.y_max, qPrintable(where));
            QVERIFY2(chart.y_axis()->tickInterval() == c.y_step, qPrintable(where));
            QCOMPARE(chart.x_axis()->tickType(), QValueAxis::TicksDynamic);
            QCOMPARE(chart.x_axis()->tickAnchor(), 0.0);
        }
    }

    void curvesDifferWhereTheyOverlap() {
        const std::vector<QColor> colours(6, Qt::darkGreen);  // the same colour on purpose
        RateChart chart(colours);
        const auto& curves = chart.curves();
        QCOMPARE(curves.size(), std::size_t{6});
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const QPen a = curves[i]->pen();
            if (i > 0) QVERIFY(a.widthF() < curves[i - 1]->pen().widthF());  // wider ones below
            for (std::size_t k = 0; k < i; ++k) {
                const QPen b = curves[k]->pen();
                QVERIFY2(a.style() != b.style() || a.dashPattern() != b.dashPattern(),
                         qPrintable(QStringLiteral("curves %1 and %2").arg(i).arg(k)));
            }
        }
        QCOMPARE(chart.chart()->legend()->markerShape(), QLegend::MarkerShapeFromSeries);
    }

    void legendShowsTheNamesWhole() {
        const QStringList names = {
            QStringLiteral("Magcard Pos"),    QStringLiteral("IC card Pos"),
            QStringLiteral("Card Number"),    QStringLiteral("Holding Pos"),
            QStringLiteral("Nonholding Pos"), QStringLiteral("Retrieve Bin")};
        RateChart chart(std::vector<QColor>(6, Qt::black));
        chart.set_texts(QStringLiteral("Success rate per step"), QStringLiteral("Cycles"),
                        QStringLiteral("%"), names);
        chart.set_legend_alignment(Qt::AlignRight);
        for (int i = 0; i < 6; ++i)
            chart.add(i, 1, 100);
        chart.redraw();
        chart.resize(chart.minimumSizeHint().width() + 120, chart.minimumSizeHint().height());
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTRY_COMPARE(chart.legend_texts().size(), 6);
        QStringList shown = chart.legend_texts();
        shown.sort();
        QStringList sorted = names;
        sorted.sort();
        QCOMPARE(shown, sorted);
        // A squeezed chart cuts them, and the check sees it.
        chart.resize(120, 200);
        QTRY_VERIFY(chart.legend_texts() != shown);
    }
};

QTEST_MAIN(RateChartTest)
#include "rate_chart_test.moc"
