// The two charts of the page 统计 (Qt Charts), drawn from app/stats_figures.h's series:
//   WaitingChart   a line of the orders waiting after each update, its updates drawn as points
//                  too while they are few (a lone update is a point); the time axis is marked in
//                  China time, the marketplace's (every 3 hours over 24 hours, every day over
//                  7 days, every fifth day back from the last over longer periods). Hovering
//                  the line shows the nearest update in a tip, which follows
//                  the mouse along the line: its time, the orders waiting, hidden ones and
//                  failed shops (or, for one shop, how its listing went) where there were any.
//   DayBarsChart   a bar per day, stacked: orders that left in time (green) and those that ran
//                  out (red); every day of a week is marked, every fifth day (back from today)
//                  of a longer period. Hovering a bar shows the day's figures in a tip.
// A tip also shows where the mouse comes to rest (Qt's tooltip event), and stays while the
// mouse is over what it tells of.
// Both are drawn in the window's font, with small margins, to read at the window's size; the
// right margin leaves room for the half of the last axis label that reaches past the plot.
#pragma once

#include <QChartView>
#include <QString>

#include "app/stats_figures.h"

class QBarSet;
class QCategoryAxis;
class QLineSeries;
class QStackedBarSeries;
class QValueAxis;

namespace veltrane {

class WaitingChart final : public QChartView {
  public:
    explicit WaitingChart(QWidget* parent = nullptr);

    // `oneShop`: the series is one shop's (its listing is told in the tips, not failed shops).
    void showSeries(const WaitingSeries& series, const QString& title, bool oneShop);

    QLineSeries* line() const { return line_; }
    // The tip of the update nearest to the time `x` (Unix seconds); empty without updates.
    QString tipAt(qreal x) const;

  protected:
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    const WaitingPoint* nearest(qreal x) const;
    // Shows the tip of the update drawn near `at` (the view's coordinates), or hides it.
    void tipNear(const QPoint& at, const QPoint& global);
    void markTimeAxis(std::int64_t from, std::int64_t to);

    QLineSeries* line_ = nullptr;
    QCategoryAxis* timeAxis_ = nullptr;
    QValueAxis* countAxis_ = nullptr;
    WaitingSeries shown_;
    bool oneShop_ = false;
};

class DayBarsChart final : public QChartView {
  public:
    explicit DayBarsChart(QWidget* parent = nullptr);

    void showDays(const DaySeries& days, const QString& title);

    QStackedBarSeries* bars() const { return bars_; }
    QBarSet* leftInTime() const { return leftInTime_; }
    QBarSet* ranOut() const { return ranOut_; }
    // The tip of the day at `index`; empty outside the days shown.
    QString tipAt(int index) const;

  protected:
    bool viewportEvent(QEvent* event) override;

  private:
    // The column of the day's bar, in the view's coordinates: its tip stays while the mouse
    // is in it.
    QRect barArea(int index) const;
    QStackedBarSeries* bars_ = nullptr;
    QBarSet* leftInTime_ = nullptr;
    QBarSet* ranOut_ = nullptr;
    QCategoryAxis* dayAxis_ = nullptr;
    QValueAxis* countAxis_ = nullptr;
    DaySeries shown_;
};

inline const QColor kLeftInTimeColor{67, 160, 71};
inline const QColor kRanOutColor{229, 57, 53};
inline const QColor kWaitingLineColor{0, 136, 255};

// China time of a Unix time: "12-14 15:05" (with the date) or "15:05".
QString chinaTimeText(std::int64_t unixTime, bool withDate);

}  // namespace veltrane
