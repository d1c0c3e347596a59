// The page 统计 drawn offscreen from a journal with known content, written with the journal's
// own recordUpdate: the charts' values, the table's rows, the tips, the picture, the CSV file,
// the journal missing or damaged, and the reads after an update and on navigation.
#include "app/stats_page.h"

#include <QAbstractSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/click_label.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "app/stats_charts.h"
#include "app/stats_table_model.h"
#include "app/timed_message_box.h"
#include "journal/order_journal.h"
#include "qt_test_env.h"
#include "tests/text/utf8_literal.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::utf8;
using testing::waitUntil;

// Upper bound in milliseconds for each wait on an asynchronous read or a tooltip.
constexpr int kWaitMs = 30000;

// 2026-12-14 00:00 China time, and hours after it.
constexpr std::int64_t kDay0 = 1797177600;
// Hours after kDay0 become whole seconds, with the fraction dropped. For example at(1) = kDay0 +
// 3600 = 1797181200, and at(-23.5) = kDay0 - 84600.
constexpr std::int64_t at(double hours) {
    return kDay0 + static_cast<std::int64_t>(hours * 3600);
}

// The group id is "G" plus the number, and the deadline is 24 hours after placing. So a2, placed
// at -22, has its deadline at at(2).
JournalOrder placed(const std::string& number, double hours, const std::string& goods) {
    return JournalOrder{number, "G" + number, goods, "默认", at(hours), at(hours) + 24 * 3600};
}

// The waiting and hidden counts are stored exactly as given, not counted from the orders. That
// lets a listing report a hidden order that is not among those passed.
JournalShop listing(const std::string& name, ShopListing how, std::vector<JournalOrder> orders,
                    int waiting, int hidden = 0) {
    return JournalShop{name, how, waiting, hidden, std::move(orders)};
}

JournalUpdate update(double hours, std::vector<JournalShop> shops) {
    JournalUpdate update;
    update.time = at(hours);
    update.shops = std::move(shops);
    return update;
}

// 店A lists a1 (00:30, 101[苹果]) and a2 (day -1 02:00, =1+1[梨]); 店B lists b1 (day -1 00:30,
// 101[苹果]).
//   01:00  all three waiting, one of 店A's hidden; b1 listed past its deadline (00:30)
//   03:00  a1 gone: left in time after 2.5 h; a2 listed past its deadline (02:00); 店B's
//          listing failed (b1 carried over)
//   25:00  a2 and b1 gone, both seen after their deadlines: ran out; a3 (24:30, 101[苹果]) new
//          at 店A
// The page looks at 25:30 (12-15 01:30).
class StatsPageTest : public ::testing::Test {
  protected:
    // Writes the three updates described above through the journal's own recordUpdate. The page's
    // clock is then fixed at at(25.5), so the periods, labels and tips do not depend on the real
    // time.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        journalPath = fromQt(folder.filePath(u"订单历史.sqlite"_s));
        JournalResult<OpenedJournal> opened = Journal::open(journalPath);
        ASSERT_TRUE(opened) << journalFailureText(opened.failure());
        journal = std::move(opened->journal);
        const JournalOrder a1 = placed("a1", 0.5, "101[苹果]");
        const JournalOrder a2 = placed("a2", -22, "=1+1[梨]");
        const JournalOrder a3 = placed("a3", 24.5, "101[苹果]");
        const JournalOrder b1 = placed("b1", -23.5, "101[苹果]");
        record(update(1, {listing("店A", ShopListing::kComplete, {a1, a2}, 2, 1),
                          listing("店B", ShopListing::kComplete, {b1}, 1)}));
        record(update(3, {listing("店A", ShopListing::kComplete, {a2}, 1),
                          listing("店B", ShopListing::kListingFailed, {b1}, 1)}));
        record(update(25, {listing("店A", ShopListing::kComplete, {a3}, 1),
                           listing("店B", ShopListing::kComplete, {}, 0)}));

        page.setClock([] { return at(25.5); });
        // A fixed size keeps the layout, the pixel counts and the label positions checked below
        // repeatable.
        page.resize(1248, 488);
    }

    void record(const JournalUpdate& update) {
        JournalResult<RecordedUpdate> recorded = journal->recordUpdate(update);
        ASSERT_TRUE(recorded) << journalFailureText(recorded.failure());
    }

    // Runs `action` and waits for the page to show the read it started.
    bool readAfter(const std::function<void()>& action) {
        // reads is raised by the shown signal. Success means at least one read finished after
        // action ran.
        const int before = reads;
        action();
        return waitUntil([&] { return reads > before; }, kWaitMs);
    }

    bool showPage(std::string path) {
        // This connects a fresh counter on each call. The damaged-journal test calls it twice, so
        // each read there adds two, which still satisfies reads > before.
        QObject::connect(&page, &StatsPage::shown, [this] { ++reads; });
        return readAfter([&] {
            page.setJournalPath(std::move(path));
            page.show();
        });
    }

    const StatsPageControls& c() const { return page.controls(); }

    // Each point's x is a journal time in seconds, as produced by at(), and y is the waiting count
    // at that update.
    QList<QPointF> linePoints() const { return c().waiting->line()->points(); }
    QStringList dayLabels() const {
        // The first horizontal axis of the days chart is treated as a QCategoryAxis. With no axis
        // the result is an empty list.
        auto axes = c().days->chart()->axes(Qt::Horizontal);
        return axes.isEmpty() ? QStringList()
                              : static_cast<QCategoryAxis*>(axes.first())->categoriesLabels();
    }
    QList<qreal> barValues(QBarSet* set) const {
        QList<qreal> values;
        for (int i = 0; i < set->count(); ++i) {
            values << set->at(i);
        }
        return values;
    }
    // Reads the display text of every cell in the model's row order, so a sort applied to the view
    // shows up here.
    QList<QStringList> tableRows() const {
        QList<QStringList> rows;
        QAbstractItemModel* model = c().table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                cells << model->index(row, column).data().toString();
            }
            rows << cells;
        }
        return rows;
    }

    QTemporaryDir folder;
    std::string journalPath;
    std::unique_ptr<Journal> journal;
    StatsPage page;
    int reads = 0;
};

TEST_F(StatsPageTest, TheChartsAndTheTableShowTheJournalOfTheLastSevenDays) {
    ASSERT_TRUE(showPage(journalPath));
    EXPECT_EQ(c().views->currentIndex(), 0);
    EXPECT_EQ(c().period->currentText(), u"7天"_s);
    EXPECT_EQ(c().shop->currentText(), u"全部店铺"_s);

    // These are the three updates: at(1) = 1797181200 with 3 waiting (2 at 店A plus b1), at(3) =
    // 1797188400 with 2, and at(25) = 1797267600 with 1.
    EXPECT_EQ(linePoints(), (QList<QPointF>{{1797181200, 3}, {1797188400, 2}, {1797267600, 1}}));
    EXPECT_EQ(c().waiting->chart()->title(), u"等待成团的订单 · 最近7天 · 全部店铺"_s);
    auto* timeAxis =
        static_cast<QCategoryAxis*>(c().waiting->chart()->axes(Qt::Horizontal).first());
    EXPECT_EQ(timeAxis->categoriesLabels(),
              (QStringList{u"12-09"_s, u"12-10"_s, u"12-11"_s, u"12-12"_s, u"12-13"_s, u"12-14"_s,
                           u"12-15"_s}));

    EXPECT_EQ(dayLabels(), (QStringList{u"12-09"_s, u"12-10"_s, u"12-11"_s, u"12-12"_s, u"12-13"_s,
                                        u"12-14"_s, u"12-15"_s}));
    // Index 5 is kDay0's day, when a1 left in time. Index 6 is the next day, when a2 and b1 were
    // seen past their deadlines and ran out, which gives 2.
    EXPECT_EQ(barValues(c().days->leftInTime()), (QList<qreal>{0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(barValues(c().days->ranOut()), (QList<qreal>{0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(c().days->chart()->title(), u"每日离开的订单 · 7天 · 全部店铺"_s);

    // The 店A 101[苹果] row is built as follows. a1 and a3 appear (2), a1 leaves in time (1), a3 is
    // still waiting at the end (1), the ran-out share is 0 of 1, and the median is a1's 2.5 hours
    // from placing at 0.5 to leaving by 3.
    EXPECT_EQ(tableRows(), (QList<QStringList>{{u"店A"_s, u"101[苹果]"_s, u"0"_s, u"2"_s, u"1"_s,
                                                u"0"_s, u"0"_s, u"1"_s, u"0.0%"_s, u"2.50"_s},
                                               {u"店A"_s, u"=1+1[梨]"_s, u"0"_s, u"1"_s, u"0"_s,
                                                u"1"_s, u"0"_s, u"0"_s, u"100.0%"_s, u""_s},
                                               {u"店B"_s, u"101[苹果]"_s, u"0"_s, u"1"_s, u"0"_s,
                                                u"1"_s, u"0"_s, u"0"_s, u"100.0%"_s, u""_s}}));
    QStringList shops;
    for (int i = 0; i < c().shop->count(); ++i) {
        shops << c().shop->itemText(i);
    }
    EXPECT_EQ(shops, (QStringList{u"全部店铺"_s, u"店A"_s, u"店B"_s}));
    // The count in the state text equals the table's three rows.
    EXPECT_EQ(c().state->text(), u"统计至 12-15 01:30 · 3 行"_s);
    EXPECT_TRUE(c().exportCsv->isEnabled());
    EXPECT_TRUE(c().savePicture->isEnabled());
}

// Period index 0 is today, 1 the default seven days, and 2 thirty days.
TEST_F(StatsPageTest, ThePeriodAndTheShopChooseWhatIsDrawn) {
    ASSERT_TRUE(showPage(journalPath));
    const struct {
        int period;
        QString shop;
        QList<QPointF> line;
        QStringList days;
        QList<qreal> leftInTime;
        QList<qreal> ranOut;
        QList<QStringList> table;
    } cases[] = {
        // Today: the last 24 hours of waiting orders, the bars of 12-15 alone; the table
        // starts with the orders yesterday left waiting.
        {0,
         u"全部店铺"_s,
         {{1797188400, 2}, {1797267600, 1}},
         {u"12-15"_s},
         {0},
         {2},
         {{u"店A"_s, u"101[苹果]"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"0"_s, u"1"_s, u""_s, u""_s},
          {u"店A"_s, u"=1+1[梨]"_s, u"1"_s, u"0"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"100.0%"_s,
           u""_s},
          {u"店B"_s, u"101[苹果]"_s, u"1"_s, u"0"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"100.0%"_s,
           u""_s}}},
        // One shop: its own count, its carried-over order included.
        {1,
         u"店B"_s,
         {{1797181200, 1}, {1797188400, 1}, {1797267600, 0}},
         {u"12-09"_s, u"12-10"_s, u"12-11"_s, u"12-12"_s, u"12-13"_s, u"12-14"_s, u"12-15"_s},
         {0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 1},
         {{u"店B"_s, u"101[苹果]"_s, u"0"_s, u"1"_s, u"0"_s, u"1"_s, u"0"_s, u"0"_s, u"100.0%"_s,
           u""_s}}},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.shop.toStdString() + " " + std::to_string(expected.period));
        // Both combos change inside one action, and the wait ends once any read completes after
        // both changes.
        ASSERT_TRUE(readAfter([&] {
            c().period->setCurrentIndex(expected.period);
            c().shop->setCurrentIndex(c().shop->findText(expected.shop));
        }));
        EXPECT_EQ(linePoints(), expected.line);
        EXPECT_EQ(dayLabels(), expected.days);
        EXPECT_EQ(barValues(c().days->leftInTime()), expected.leftInTime);
        EXPECT_EQ(barValues(c().days->ranOut()), expected.ranOut);
        EXPECT_EQ(tableRows(), expected.table);
    }
    // Thirty days: a bar per day, every fifth day marked back from today; the waiting line
    // covers the thirty days too, marked the same way.
    ASSERT_TRUE(readAfter([&] {
        c().period->setCurrentIndex(2);
        c().shop->setCurrentIndex(0);
    }));
    // One bar per day across the thirty days.
    EXPECT_EQ(c().days->ranOut()->count(), 30);
    const QStringList everyFifthDay{u"11-20"_s, u"11-25"_s, u"11-30"_s,
                                    u"12-05"_s, u"12-10"_s, u"12-15"_s};
    EXPECT_EQ(dayLabels(), everyFifthDay);
    auto* timeAxis =
        static_cast<QCategoryAxis*>(c().waiting->chart()->axes(Qt::Horizontal).first());
    // The waiting line's window ends at the page's clock, at(25.5), and reaches back 30 × 86400
    // seconds.
    EXPECT_EQ(timeAxis->min(), static_cast<qreal>(at(25.5) - 30 * 24 * 3600));
    EXPECT_EQ(timeAxis->categoriesLabels(), everyFifthDay);
    EXPECT_EQ(c().waiting->chart()->title(), u"等待成团的订单 · 最近30天 · 全部店铺"_s);
}

TEST_F(StatsPageTest, HoveringAPointOrABarShowsItsFiguresInATip) {
    ASSERT_TRUE(showPage(journalPath));
    // The tip of the bar after kDay0's day: 2 waiting at its start (a2, b1), a3 appears, both
    // waiting orders run out, 1 waits at the end, and 2 of 2 that left ran out gives 100.0%.
    const QString kDay15Tip =
        u"2026-12-15\n期初等待 2 单\n期内出现 1 单\n按时离开 0 单\n超时未成团 2 单\n无法判断 0 单\n"
        u"期末等待 1 单\n超时占比 100.0%"_s;
    const struct {
        std::function<void()> hover;
        QString tip;
    } cases[] = {
        // Near 01:00, the nearest update is 01:00.
        {[&] { emit c().waiting->line()->hovered(QPointF(at(1.4), 3), true); },
         u"12-14 01:00\n等待成团 3 单\n其中屏蔽 1 单"_s},
        {[&] { emit c().waiting->line()->hovered(QPointF(at(3.2), 2), true); },
         u"12-14 03:00\n等待成团 2 单\n1 个店铺更新失败"_s},
        {[&] { emit c().days->bars()->hovered(true, 5, c().days->leftInTime()); },
         u"2026-12-14\n期初等待 0 单\n期内出现 3 单\n按时离开 1 单\n超时未成团 0 单\n"
         u"无法判断 0 单\n期末等待 2 单\n超时占比 0.0%"_s},
        {[&] { emit c().days->bars()->hovered(true, 6, c().days->ranOut()); }, kDay15Tip},
        {[&] { emit c().days->bars()->hovered(true, 0, c().days->ranOut()); },
         u"2026-12-09\n期初等待 0 单\n期内出现 0 单\n按时离开 0 单\n超时未成团 0 单\n"
         u"无法判断 0 单\n期末等待 0 单"_s},
    };
    // Each hover replaces the tip. The loop moves on only once the exact text for that case is
    // showing.
    for (const auto& expected : cases) {
        expected.hover();
        EXPECT_TRUE(waitUntil([&] { return QToolTip::text() == expected.tip; }, kWaitMs))
            << QToolTip::text().toStdString();
    }

    // The mouse coming to rest (Qt's tooltip event) shows the tip of what it rests on, and a
    // tip already shown stays: on the 12-15 bar, near the 03:00 point, then over nothing.
    const auto rest = [](QChartView* view, QPointF value, QAbstractSeries* series) {
        const QPoint at = view->mapFromScene(view->chart()->mapToPosition(value, series));
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &help);
    };
    const struct {
        QChartView* view;
        QPointF value;
        QAbstractSeries* series;
        QString tip;
    } resting[] = {
        {c().days, {6, 1}, c().days->bars(), kDay15Tip},
        {c().waiting,
         {static_cast<qreal>(at(3)), 2},
         c().waiting->line(),
         u"12-14 03:00\n等待成团 2 单\n1 个店铺更新失败"_s},
    };
    for (const auto& expected : resting) {
        // The tip is hidden first so the wait that follows sees it appear for this case, not
        // linger from the last one.
        QToolTip::hideText();
        ASSERT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }, kWaitMs));
        rest(expected.view, expected.value, expected.series);
        EXPECT_TRUE(waitUntil(
            [&] { return QToolTip::isVisible() && QToolTip::text() == expected.tip; }, kWaitMs))
            << QToolTip::text().toStdString();
    }
    rest(c().days, {3, 1}, c().days->bars());  // 12-12: no bar
    // Resting over a day without a bar hides the tip.
    EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }, kWaitMs));

    // One shop's tip tells how its listing went.
    ASSERT_TRUE(readAfter([&] { c().shop->setCurrentIndex(c().shop->findText(u"店B"_s)); }));
    // With a single shop chosen, the tip reports that shop's own failed listing instead of
    // counting failed shops.
    emit c().waiting->line()->hovered(QPointF(at(3), 1), true);
    EXPECT_TRUE(waitUntil(
        [] { return QToolTip::text() == u"12-14 03:00\n等待成团 1 单\n本次更新失败"_s; }, kWaitMs))
        << QToolTip::text().toStdString();
}

// Pixels of exactly this colour in the picture.
int pixelsOf(const QImage& image, const QColor& color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // QColor::rgb() gives an opaque value, so only red, green and blue are compared.
            count += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
        }
    }
    return count;
}

// How far the last label of the chart's category axis reaches past the chart's right edge
// (negative: inside).
qreal lastLabelOverhang(QChart* chart) {
    // The last label is treated as centred on its category's end value. Its x position plus half
    // its width, minus the chart width, gives the overhang.
    auto* axis = static_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).first());
    const QString label = axis->categoriesLabels().last();
    const qreal x =
        chart->mapToPosition(QPointF(axis->endValue(label), 0), chart->series().first()).x();
    return x + QFontMetricsF(axis->labelsFont()).horizontalAdvance(label) / 2 -
           chart->size().width();
}

TEST_F(StatsPageTest, ALoneUpdateIsDrawnAndTheLastLabelsAreWhole) {
    const std::string once = fromQt(folder.filePath(u"一次.sqlite"_s));
    {
        // Opened inside its own block, so the journal is released before the page reads the same
        // file.
        JournalResult<OpenedJournal> opened = Journal::open(once);
        ASSERT_TRUE(opened) << journalFailureText(opened.failure());
        const JournalOrder c1 = placed("c1", 24, "7[杯]");
        ASSERT_TRUE(opened->journal->recordUpdate(
            update(25, {listing("店C", ShopListing::kComplete, {c1}, 1)})));
    }
    ASSERT_TRUE(showPage(once));
    ASSERT_EQ(linePoints().size(), 1);
    // A single update has no segment to draw, yet the line's colour must still appear on screen.
    EXPECT_GT(pixelsOf(c().waiting->grab().toImage(), kWaitingLineColor), 10);
    // Whole: the update at the page's time is not cut in half by the plot's edge.
    QChart* chart = c().waiting->chart();
    const QPointF drawn = chart->mapToPosition(linePoints().first(), c().waiting->line());
    // The point's marker must fit, right half included, inside the plot area.
    EXPECT_LE(drawn.x() + c().waiting->line()->markerSize() / 2, chart->plotArea().right());
    // Every period is checked on both charts, since each period places and labels its axis
    // differently.
    for (int period : {0, 1, 2}) {
        SCOPED_TRACE(period);
        ASSERT_TRUE(readAfter([&] { c().period->setCurrentIndex(period); }));
        EXPECT_LE(lastLabelOverhang(c().waiting->chart()), 0);
        EXPECT_LE(lastLabelOverhang(c().days->chart()), 0);
    }
}

TEST_F(StatsPageTest, TheChartsAreDrawnAndSavedAsAPicture) {
    ASSERT_TRUE(showPage(journalPath));
    const QImage drawn = c().charts->grab().toImage();
    ASSERT_FALSE(drawn.isNull());
    // The bars in their colours (12-14's green, 12-15's red twice as high), the line in blue.
    const int green = pixelsOf(drawn, kLeftInTimeColor);
    const int red = pixelsOf(drawn, kRanOutColor);
    EXPECT_GT(green, 100);
    // The ran-out bar stands 2 high against the left-in-time bar's 1, so it shows well over 1.5
    // times as many pixels.
    EXPECT_GT(red, green * 3 / 2);
    EXPECT_GT(pixelsOf(drawn, kWaitingLineColor), 20);

    const QString file = folder.filePath(u"图表.png"_s);
    ASSERT_TRUE(page.savePicture(file));
    const QImage saved(file);
    // The saved picture matches the grab in size and red pixel count, so it is the same drawing.
    EXPECT_EQ(saved.size(), drawn.size());
    EXPECT_EQ(pixelsOf(saved, kRanOutColor), red);
    EXPECT_EQ(c().state->text(), u"图片已保存 "_s + QDir::toNativeSeparators(file));
}

// Returns an empty string when the file cannot be opened.
std::string fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

TEST(StatsTableModel, GoodsNeverReadShowAsUnknownGoods) {
    LeaveFigures row;
    row.shop = "店A";
    row.waitingAtStart = 2;
    row.waitingAtEnd = 2;
    // A row with an empty key shows the unknown-goods text in the goods column.
    EXPECT_EQ(StatsTableModel::cellText(row, 1), u"未知商品"_s);
    row.key = "101[苹果]";
    EXPECT_EQ(StatsTableModel::cellText(row, 1), u"101[苹果]"_s);
}

TEST_F(StatsPageTest, TheTableIsExportedAsCsvInTheOrderShown) {
    ASSERT_TRUE(showPage(journalPath));
    const QString file = folder.filePath(u"统计.csv"_s);
    // Every field is quoted and each row ends in CRLF. The goods text starting with = is written
    // with a leading ' so a spreadsheet does not treat it as a formula.
    ASSERT_TRUE(page.exportCsv(file));
    // UTF-8 with its byte-order mark; a goods text that would be a formula gets a leading '.
    EXPECT_EQ(
        fileBytes(file),
        utf8(u8"\uFEFF\"店铺\",\"商品\",\"期初等待\",\"期内出现\",\"按时离开\",\"超时未成团\","
             u8"\"无法判断\",\"期末等待\",\"超时占比\",\"离开用时中位数(小时)\"\r\n"
             u8"\"店A\",\"101[苹果]\",\"0\",\"2\",\"1\",\"0\",\"0\",\"1\",\"0.0%\",\"2.50\"\r\n"
             u8"\"店A\",\"'=1+1[梨]\",\"0\",\"1\",\"0\",\"1\",\"0\",\"0\",\"100.0%\",\"\"\r\n"
             u8"\"店B\",\"101[苹果]\",\"0\",\"1\",\"0\",\"1\",\"0\",\"0\",\"100.0%\",\"\"\r\n"));

    // Sorted by the share that ran out, most first: the CSV follows the view.
    c().table->sortByColumn(8, Qt::DescendingOrder);
    ASSERT_TRUE(page.exportCsv(file));
    const std::string sorted = fileBytes(file);
    EXPECT_LT(sorted.find(utf8(u8"\"店B\"")), sorted.find(utf8(u8"\"101[苹果]\",\"0\",\"2\"")));

    // A file that cannot be written is said so, and nothing is left behind.
    const QString nowhere = folder.filePath(u"没有的文件夹/统计.csv"_s);
    // The target folder does not exist, so the write must fail without creating anything.
    EXPECT_FALSE(page.exportCsv(nowhere));
    EXPECT_TRUE(c().state->text().startsWith(u"导出失败: "_s)) << c().state->text().toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(StatsPageTest, TheSaveDialogsStartInTheUsersDocumentsAndPictures) {
    ASSERT_TRUE(showPage(journalPath));
    QStringList suggested;
    // The asker replaces the save dialog. It records the suggested path and returns an empty
    // string, which cancels the save without writing anything or changing the state text.
    page.setSaveAsker([&](const QString&, const QString& path, const QString&) {
        suggested << path;
        return QString();  // cancelled: nothing written, nothing said
    });
    c().exportCsv->click();
    c().savePicture->click();
    ASSERT_EQ(suggested.size(), 2);
    // The name is built from the clock's day and the period text, and placed in the user's
    // documents folder for CSV and pictures folder for PNG.
    EXPECT_EQ(suggested[0],
              QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                  .filePath(u"统计-2026-12-15-7天.csv"_s));
    EXPECT_EQ(suggested[1], QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                                .filePath(u"统计-2026-12-15-7天.png"_s));
    EXPECT_EQ(c().state->text(), u"统计至 12-15 01:30 · 3 行"_s);
}

TEST_F(StatsPageTest, AMissingOrDamagedJournalIsSaidInWordsAndLeftAsItIs) {
    const QString damaged = folder.filePath(u"坏的.sqlite"_s);
    {
        std::ofstream out(damaged.toStdString(), std::ios::binary);
        // 8192 bytes of 'x' are not a valid journal, so opening it fails as damaged.
        out << std::string(8192, 'x');
    }
    const struct {
        QString path;
        QString notice;
    } cases[] = {
        {folder.filePath(u"没有.sqlite"_s),
         u"还没有订单历史。\n每次更新订单后,这里会显示等待成团的订单,以及按时离开和超时未成团的订单。"_s},
        {damaged, u"统计暂时无法显示:\n订单历史已损坏"_s},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.path.toStdString());
        ASSERT_TRUE(showPage(fromQt(expected.path)));
        // Index 1 is the notice view. Export and picture saving stay disabled while the notice is
        // shown.
        EXPECT_EQ(c().views->currentIndex(), 1);
        EXPECT_TRUE(c().notice->text().startsWith(expected.notice))
            << c().notice->text().toStdString();
        EXPECT_FALSE(c().exportCsv->isEnabled());
        EXPECT_FALSE(c().savePicture->isEnabled());
    }
    // Reading a missing journal does not create it.
    EXPECT_FALSE(QFile::exists(folder.filePath(u"没有.sqlite"_s)));
    EXPECT_EQ(fileBytes(damaged), std::string(8192, 'x'));
    // The damaged file keeps its bytes, and no other file sharing its name is created beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(u"坏的"_s),
              (QStringList{u"坏的.sqlite"_s}));

    // The journal comes back: the figures are drawn again.
    ASSERT_TRUE(readAfter([&] { page.setJournalPath(journalPath); }));
    EXPECT_EQ(c().views->currentIndex(), 0);
    EXPECT_EQ(linePoints().size(), 3);
}

TEST_F(StatsPageTest, TheEndOfAnUpdateReadsAgainWhileThePageIsShown) {
    QPushButton updateButton;
    // The page watches the button. Its return to enabled marks the end of an update and triggers a
    // new read while the page is shown.
    page.reloadAfterUpdates(&updateButton);
    ASSERT_TRUE(showPage(journalPath));
    record(update(25.25, {listing("店A", ShopListing::kComplete, {}, 0),
                          listing("店B", ShopListing::kComplete, {}, 0)}));
    // The update runs with the button disabled; enabling it again ends it.
    updateButton.setEnabled(false);
    ASSERT_TRUE(readAfter([&] { updateButton.setEnabled(true); }));
    // at(25.25) = kDay0 + 90900 = 1797268500, and both shops list nothing at that point, so the
    // last point is 0.
    EXPECT_EQ(linePoints().last(), QPointF(1797268500, 0));
}

TEST(StatsNavigationTest, TheLabelAfterTheSettingsShowsThePageStatsAndMovesTheBar) {
    TimedMessenger messages;
    MainWindow window(messages);
    window.show();
    const MainWindowControls& c = window.controls();
    // The statistics label sits at x 332, and the slide bar moves to that x when the label is
    // pressed.
    EXPECT_EQ(c.statsNavigation->geometry(), QRect(332, 8, 100, 20));
    EXPECT_EQ(c.statsNavigation->text(), u"统计"_s);
    emit c.statsNavigation->pressed();
    EXPECT_EQ(c.tabs->currentWidget(), c.statsPage);
    EXPECT_EQ(c.tabs->currentIndex(), static_cast<int>(Page::kStats));
    EXPECT_EQ(c.slideBar->x(), 332);
    // The chosen label turns black and the others grey; navigating to the shops page sends the bar
    // back to x 8.
    EXPECT_EQ(c.statsNavigation->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(c.settingsNavigation->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    // Without a data folder yet the page says there is no history.
    EXPECT_EQ(c.statsPage->controls().views->currentIndex(), 1);
    window.navigateTo(Page::kShops);
    EXPECT_EQ(c.slideBar->x(), 8);
    EXPECT_EQ(c.statsNavigation->palette().color(QPalette::WindowText), QColor(128, 128, 128));
}

}  // namespace
}  // namespace veltrane
