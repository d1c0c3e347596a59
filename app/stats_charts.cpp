#include "app/stats_charts.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHelpEvent>
#include <QLineF>
#include <QLineSeries>
#include <QMouseEvent>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/qt_text.h"
#include "app/ui_style.h"
#include "journal/journal_days.h"
#include "journal/order_journal.h"

namespace veltrane {
namespace {

using namespace Qt::StringLiterals;

constexpr std::int64_t kHourSeconds = 3600;
constexpr int kLabelPixels = 11;
constexpr int kTitlePixels = 13;
constexpr qreal kTipReach = 12;             // pixels from an update's point that still show its tip
constexpr qsizetype kPointsDrawnUpTo = 48;  // updates drawn as points too (two days' worth)

std::tm chinaTime(std::int64_t unixTime) {
    const std::time_t local = static_cast<std::time_t>(unixTime + kChinaUtcOffset);
    std::tm parts{};
    gmtime_r(&local, &parts);
    return parts;
}

QFont chartFont(int pixels, bool bold = false) {
    QFont font = windowFont(bold);
    font.setPixelSize(pixels);
    return font;
}

// The room right of the plot area: a label centred on the axis's last value ("12-15") reaches
// half its width past the plot area, which the chart's layout does not leave room for.
int rightRoom() {
    return QFontMetrics(chartFont(kLabelPixels)).horizontalAdvance(u"00-00"_s) / 2 + 4;
}

// A chart with the window's look: small margins, no rounded frame, the title in bold.
QChart* plainChart() {
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 2, rightRoom(), 2));
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setTitleFont(chartFont(kTitlePixels, true));
    chart->legend()->setFont(chartFont(kLabelPixels));
    return chart;
}

QValueAxis* countAxis(QChart* chart) {
    auto* axis = new QValueAxis;
    axis->setLabelFormat(u"%d"_s);
    axis->setLabelsFont(chartFont(kLabelPixels));
    axis->setMinorTickCount(0);
    axis->setRange(0, 1);
    chart->addAxis(axis, Qt::AlignLeft);
    return axis;
}

// 0 to a round number a little above `most` (a flat line stays off the frame), in 2 to 5 steps
// of 1, 2 or 5 times a power of ten; at least 0 to 4, so that an empty chart keeps whole steps.
void fitCounts(QValueAxis* axis, qreal most) {
    const qreal room = std::max<qreal>(most * 1.05, 4);
    qreal step = 1;
    while (room / step > 5) {
        const qreal mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        step *= mantissa < 1.5 ? 2 : mantissa < 3 ? 2.5 : 2;
    }
    const qreal top = std::ceil(room / step) * step;
    axis->setTickCount(static_cast<int>(std::lround(top / step)) + 1);
    axis->setRange(0, top);
}

QString listingText(std::int64_t listing) {
    switch (static_cast<ShopListing>(listing)) {
        case ShopListing::kComplete:
            return {};
        case ShopListing::kDetailsFailed:
            return u"部分订单详情未取到"_s;
        case ShopListing::kListingFailed:
            return u"本次更新失败"_s;
        case ShopListing::kCutOff:
            return u"列表不完整"_s;
        case ShopListing::kLoginRefused:
            return u"登录已失效"_s;
    }
    return {};
}

// Which days are labelled ("12-14"): every day of a week; over longer periods every fifth day
// counting back from the last, which is always labelled.
bool labelled(std::size_t index, std::size_t count) {
    return count <= 7 || (count - 1 - index) % 5 == 0;
}

// The tip stays while the mouse is in `area` (of `over`), or until the next tip. A hover's end
// is not waited for: where the tip's own window makes the system report the mouse gone from
// the chart, the tip would otherwise vanish as soon as it is shown.
void showTip(QWidget* over, const QString& text, const QRect& area,
             const QPoint& at = QCursor::pos()) {
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(at, text, over, area);
    }
}

}  // namespace

QString chinaTimeText(std::int64_t unixTime, bool withDate) {
    const std::tm t = chinaTime(unixTime);
    return withDate ? QString::asprintf("%02d-%02d %02d:%02d", t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                        t.tm_min)
                    : QString::asprintf("%02d:%02d", t.tm_hour, t.tm_min);
}

WaitingChart::WaitingChart(QWidget* parent) : QChartView(parent) {
    QChart* chart = plainChart();
    chart->legend()->hide();
    line_ = new QLineSeries;
    QPen pen(kWaitingLineColor);
    pen.setWidthF(1.6);
    line_->setPen(pen);
    line_->setBrush(kWaitingLineColor);  // the points, where they are drawn
    line_->setMarkerSize(7);
    chart->addSeries(line_);
    timeAxis_ = new QCategoryAxis;
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    timeAxis_->setLabelsFont(chartFont(kLabelPixels));
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    countAxis_ = countAxis(chart);
    line_->attachAxis(timeAxis_);
    line_->attachAxis(countAxis_);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    connect(line_, &QLineSeries::hovered, this, [this](const QPointF& point, bool over) {
        if (over) {
            showTip(viewport(), tipAt(point.x()), {});
        }
    });
}

void WaitingChart::showSeries(const WaitingSeries& series, const QString& title, bool oneShop) {
    shown_ = series;
    oneShop_ = oneShop;
    chart()->setTitle(title);
    line_->replace(series.points);
    // A lone update has no line to draw: few updates are drawn as points too.
    line_->setPointsVisible(series.points.size() <= kPointsDrawnUpTo);
    qreal most = 0;
    for (const QPointF& point : series.points) {
        most = std::max(most, point.y());
    }
    fitCounts(countAxis_, most);
    markTimeAxis(series.from, series.to);
}

void WaitingChart::markTimeAxis(std::int64_t from, std::int64_t to) {
    for (const QString& label : timeAxis_->categoriesLabels()) {
        timeAxis_->remove(label);
    }
    const bool days = to - from > kDaySeconds;
    const std::int64_t step = days ? kDaySeconds : 3 * kHourSeconds;
    timeAxis_->setStartValue(static_cast<qreal>(from));
    // A little room after the last update, whose point would be cut in half by the plot's edge.
    const std::int64_t after = std::max<std::int64_t>(1, (to - from) / 60);
    timeAxis_->setRange(static_cast<qreal>(from), static_cast<qreal>(to + after));
    // Marks on whole steps of China time, after the window's start; days are labelled as the
    // bars' are, counting back from the last.
    const std::int64_t local = from + kChinaUtcOffset;
    const std::int64_t first = local - local % step + step - kChinaUtcOffset;
    const std::size_t count = to < first ? 0 : static_cast<std::size_t>((to - first) / step) + 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (days && !labelled(i, count)) {
            continue;
        }
        const std::int64_t mark = first + static_cast<std::int64_t>(i) * step;
        const std::tm t = chinaTime(mark);
        const bool midnight = t.tm_hour == 0;
        const QString label = days || midnight
                                  ? QString::asprintf("%02d-%02d", t.tm_mon + 1, t.tm_mday)
                                  : QString::asprintf("%02d:00", t.tm_hour);
        timeAxis_->append(label, static_cast<qreal>(mark));
    }
}

const WaitingPoint* WaitingChart::nearest(qreal x) const {
    const std::vector<WaitingPoint>& points = shown_.detail;
    if (points.empty()) {
        return nullptr;
    }
    const auto after = std::lower_bound(points.begin(), points.end(), x,
                                        [](const WaitingPoint& point, qreal time) {
                                            return static_cast<qreal>(point.time) < time;
                                        });
    if (after == points.end()) {
        return &points.back();
    }
    if (after != points.begin() &&
        x - static_cast<qreal>((after - 1)->time) < static_cast<qreal>(after->time) - x) {
        return &*(after - 1);
    }
    return &*after;
}

QString WaitingChart::tipAt(qreal x) const {
    const WaitingPoint* point = nearest(x);
    if (point == nullptr) {
        return {};
    }
    QStringList lines{chinaTimeText(point->time, true), u"等待成团 %1 单"_s.arg(point->waiting)};
    if (point->hidden > 0) {
        lines << u"其中屏蔽 %1 单"_s.arg(point->hidden);
    }
    if (oneShop_) {
        const QString listing = listingText(point->failures);
        if (!listing.isEmpty()) {
            lines << listing;
        }
    } else if (point->failures > 0) {
        lines << u"%1 个店铺更新失败"_s.arg(point->failures);
    }
    return lines.join(u'\n');
}

// Qt's own tooltip event (the mouse resting over the chart) would find no tip on the chart's
// items and hide the tip the hover has shown: the charts answer it with their own tips.
bool WaitingChart::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QChartView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    tipNear(help->pos(), help->globalPos());
    return true;
}

void WaitingChart::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    tipNear(event->position().toPoint(), event->globalPosition().toPoint());
}

// Along the line the tip follows the mouse from update to update; away from it, it goes.
void WaitingChart::tipNear(const QPoint& at, const QPoint& global) {
    const QPointF scene = mapToScene(at);
    const WaitingPoint* point = nearest(chart()->mapToValue(scene, line_).x());
    if (point == nullptr) {
        return;
    }
    const QPointF drawn = chart()->mapToPosition(
        QPointF(static_cast<qreal>(point->time), static_cast<qreal>(point->waiting)), line_);
    if (QLineF(drawn, scene).length() <= kTipReach) {
        showTip(viewport(), tipAt(static_cast<qreal>(point->time)), {}, global);
    } else if (QToolTip::isVisible()) {
        QToolTip::hideText();
    }
}

DayBarsChart::DayBarsChart(QWidget* parent) : QChartView(parent) {
    QChart* chart = plainChart();
    chart->legend()->setAlignment(Qt::AlignTop);
    chart->legend()->setMarkerShape(QLegend::MarkerShapeRectangle);
    bars_ = new QStackedBarSeries;
    bars_->setBarWidth(0.7);
    leftInTime_ = new QBarSet(u"按时离开"_s);
    leftInTime_->setColor(kLeftInTimeColor);
    leftInTime_->setBorderColor(kLeftInTimeColor);
    ranOut_ = new QBarSet(u"超时未成团"_s);
    ranOut_->setColor(kRanOutColor);
    ranOut_->setBorderColor(kRanOutColor);
    bars_->append(leftInTime_);
    bars_->append(ranOut_);
    chart->addSeries(bars_);
    dayAxis_ = new QCategoryAxis;
    dayAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    dayAxis_->setLabelsFont(chartFont(kLabelPixels));
    dayAxis_->setGridLineVisible(false);
    chart->addAxis(dayAxis_, Qt::AlignBottom);
    countAxis_ = countAxis(chart);
    bars_->attachAxis(dayAxis_);
    bars_->attachAxis(countAxis_);
    setChart(chart);
    connect(bars_, &QStackedBarSeries::hovered, this, [this](bool over, int index, QBarSet*) {
        if (over) {
            showTip(viewport(), tipAt(index), barArea(index));
        }
    });
}

void DayBarsChart::showDays(const DaySeries& days, const QString& title) {
    shown_ = days;
    chart()->setTitle(title);
    for (const QString& label : dayAxis_->categoriesLabels()) {
        dayAxis_->remove(label);
    }
    // Bar i stands at x = i.
    const std::size_t count = days.days.size();
    dayAxis_->setStartValue(-0.5);
    dayAxis_->setRange(-0.5, static_cast<qreal>(count) - 0.5);
    for (std::size_t i = 0; i < count; ++i) {
        if (labelled(i, count)) {
            dayAxis_->append(toQt(days.days[i].substr(5)), static_cast<qreal>(i));
        }
    }
    leftInTime_->remove(0, leftInTime_->count());
    ranOut_->remove(0, ranOut_->count());
    leftInTime_->append(days.leftInTime);
    ranOut_->append(days.ranOut);
    qreal most = 0;
    for (qsizetype i = 0; i < days.leftInTime.size(); ++i) {
        most = std::max(most, days.leftInTime[i] + days.ranOut.value(i));
    }
    fitCounts(countAxis_, most);
}

// As for the line: the mouse resting over a bar shows its tip.
bool DayBarsChart::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QChartView::viewportEvent(event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QPointF value = chart()->mapToValue(mapToScene(help->pos()), bars_);
    const int index = static_cast<int>(std::lround(value.x()));
    const bool onBar = index >= 0 && index < leftInTime_->count() && value.y() >= 0 &&
                       value.y() <= leftInTime_->at(index) + ranOut_->at(index) &&
                       std::abs(value.x() - index) <= bars_->barWidth() / 2;
    showTip(viewport(), onBar ? tipAt(index) : QString(), barArea(index), help->globalPos());
    return true;
}

QRect DayBarsChart::barArea(int index) const {
    const qreal top = countAxis_->max();
    const QPointF corner = chart()->mapToPosition(QPointF(index - 0.5, top), bars_);
    const QPointF opposite = chart()->mapToPosition(QPointF(index + 0.5, 0), bars_);
    return QRect(mapFromScene(corner), mapFromScene(opposite)).normalized();
}

QString DayBarsChart::tipAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= shown_.rows.size()) {
        return {};
    }
    const LeaveFigures& day = shown_.rows[static_cast<std::size_t>(index)];
    QStringList lines{toQt(day.key),
                      u"期初等待 %1 单"_s.arg(day.waitingAtStart),
                      u"期内出现 %1 单"_s.arg(day.seen),
                      u"按时离开 %1 单"_s.arg(day.leftInTime),
                      u"超时未成团 %1 单"_s.arg(day.ranOut),
                      u"无法判断 %1 单"_s.arg(day.unknown),
                      u"期末等待 %1 单"_s.arg(day.waitingAtEnd)};
    if (day.ranOutShare) {
        lines << u"超时占比 %1%"_s.arg(*day.ranOutShare * 100, 0, 'f', 1);
    }
    return lines.join(u'\n');
}

}  // namespace veltrane
