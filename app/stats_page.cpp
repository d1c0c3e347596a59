/*
 * Builds the 统计 page: a top row with the period and shop choices, a state line and two export
 * buttons, above a stack that switches between the figures (two charts over a sortable table) and
 * a notice. Each change of choice, each showing, and each re-enabling of the watched update button
 * while the page is visible sends a request to the StatsLoader. Results come back as queued calls
 * to showRead, which shows only the newest serial. Exports take the table in its on-screen order
 * and the charts as a grab of their widget.
 */
#include "app/stats_page.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "app/stats_charts.h"
#include "app/stats_export.h"
#include "app/stats_loader.h"
#include "app/stats_table_model.h"
#include "app/ui_style.h"
#include "core/services.h"
#include "journal/journal_days.h"

namespace veltrane {
namespace {

using namespace Qt::StringLiterals;

const QColor kStateColor{96, 96, 96};
const QColor kFailureColor{200, 0, 0};
// These are indices in c_.views: the figures are added first and the notice second.
constexpr int kFiguresPage = 0;
constexpr int kNoticePage = 1;

// Indexed by StatsPeriod, so the combo's order is the enum's: index 1 is 7天.
const QString kPeriodNames[] = {u"今天"_s, u"7天"_s, u"30天"_s};

template <typename W>
W* named(W* widget, const char16_t* name) {
    widget->setObjectName(QString::fromUtf16(name));
    return widget;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

QString noticeOf(const JournalFailure& failure) {
    // A missing journal reads as the first-run hint; any other failure shows its text.
    if (failure.kind == JournalFailureKind::kMissing) {
        return u"还没有订单历史。\n每次更新订单后,这里会显示等待成团的订单,以及按时离开和超时未成团的订单。"_s;
    }
    return u"统计暂时无法显示:\n"_s + toQt(journalFailureText(failure));
}

// The folder a save dialog starts in: the user's folder of that kind, else the home folder.
QString userFolder(QStandardPaths::StandardLocation kind) {
    const QString folder = QStandardPaths::writableLocation(kind);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

}  // namespace

// now_ is the clock each request is stamped from.
StatsPage::StatsPage(QWidget* parent) : QWidget(parent), now_(currentUnixTime) {
    setObjectName(u"统计"_s);
    model_ = new StatsTableModel(this);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    // Columns sort by the model's Qt::UserRole values, not by the text shown.
    sorted_->setSortRole(Qt::UserRole);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(buildTopRow());
    c_.views = new QStackedWidget(this);
    c_.views->addWidget(buildFigures());
    c_.notice = named(new QLabel(c_.views), u"透明标签_统计提示");
    c_.notice->setAlignment(Qt::AlignCenter);
    c_.notice->setWordWrap(true);
    c_.notice->setTextFormat(Qt::PlainText);
    QFont big = windowFont();
    big.setPointSize(big.pointSize() + 3);
    c_.notice->setFont(big);
    c_.views->addWidget(c_.notice);
    layout->addWidget(c_.views, 1);
    // The page starts on the first-run notice, with the export buttons off until a read succeeds.
    showFailure(JournalFailure{JournalFailureKind::kMissing, {}});

    loader_ = std::make_unique<StatsLoader>([this](std::uint64_t serial, StatsData data) {
        // deliver runs on the reader thread; the queued call moves the result onto the page's
        // thread before any widget is touched.
        QMetaObject::invokeMethod(
            this,
            [this, serial, data = std::move(data)]() mutable { showRead(serial, std::move(data)); },
            Qt::QueuedConnection);
    });
    // Both export buttons get their path through this member function object.
    askSavePath_ = [this](const QString& title, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, suggested, filter);
    };
}

StatsPage::~StatsPage() = default;

QWidget* StatsPage::buildTopRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(u"时段:"_s, row));
    c_.period = named(new QComboBox(row), u"组合框_统计时段");
    for (const QString& name : kPeriodNames) {
        c_.period->addItem(name);
    }
    // 7天 is chosen before the signals are connected below, so building the row triggers no read.
    c_.period->setCurrentIndex(static_cast<int>(StatsPeriod::kSevenDays));
    layout->addWidget(c_.period);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(u"店铺:"_s, row));
    c_.shop = named(new QComboBox(row), u"组合框_统计店铺");
    c_.shop->addItem(u"全部店铺"_s);
    c_.shop->setMinimumWidth(200);
    c_.shop->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(c_.shop);
    layout->addSpacing(8);
    c_.state = named(new QLabel(row), u"透明标签_统计状态");
    c_.state->setTextFormat(Qt::PlainText);
    layout->addWidget(c_.state, 1);
    c_.exportCsv = named(new QPushButton(u"导出CSV"_s, row), u"按钮_导出CSV");
    c_.savePicture = named(new QPushButton(u"保存图片"_s, row), u"按钮_保存图片");
    layout->addWidget(c_.exportCsv);
    layout->addWidget(c_.savePicture);

    const auto reread = [this] { reload(); };
    // Both combos reread on any change; the loader folds quick changes into one read.
    connect(c_.period, &QComboBox::currentIndexChanged, this, reread);
    connect(c_.shop, &QComboBox::currentIndexChanged, this, reread);
    connect(c_.exportCsv, &QPushButton::clicked, this, &StatsPage::askAndExportCsv);
    connect(c_.savePicture, &QPushButton::clicked, this, &StatsPage::askAndSavePicture);
    return row;
}

QWidget* StatsPage::buildFigures() {
    auto* figures = new QWidget(this);
    auto* layout = new QVBoxLayout(figures);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    c_.charts = new QWidget(figures);
    auto* charts = new QHBoxLayout(c_.charts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(6);
    c_.waiting = named(new WaitingChart(c_.charts), u"图表_等待成团");
    c_.days = named(new DayBarsChart(c_.charts), u"图表_每日离开");
    charts->addWidget(c_.waiting, 1);
    charts->addWidget(c_.days, 1);
    layout->addWidget(c_.charts, 3);

    c_.table = named(new QTreeView(figures), u"列表_商品统计");
    c_.table->setModel(sorted_);
    c_.table->setRootIsDecorated(false);
    c_.table->setUniformRowHeights(true);
    c_.table->setAllColumnsShowFocus(true);
    c_.table->setSortingEnabled(true);
    c_.table->sortByColumn(-1, Qt::AscendingOrder);  // the journal's order until a title is hit
    c_.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // These are the starting widths of the six columns; the last column stretches.
    const int widths[] = {180, 400, 90, 90, 100, 90};
    for (int i = 0; i < 6; ++i) {
        c_.table->setColumnWidth(i, widths[i]);
    }
    c_.table->header()->setStretchLastSection(true);
    layout->addWidget(c_.table, 2);
    return figures;
}

void StatsPage::setJournalPath(std::string gbkPath) {
    journalPath_ = std::move(gbkPath);
    // While hidden, nothing is read; the next showEvent reads from the new path.
    if (isVisible()) {
        reload();
    }
}

void StatsPage::reloadAfterUpdates(QWidget* updateButton) {
    // Only one button is watched at a time, so the old one's filter is removed first.
    if (updateButton_ != nullptr) {
        updateButton_->removeEventFilter(this);
    }
    updateButton_ = updateButton;
    updateButton_->installEventFilter(this);
}

bool StatsPage::eventFilter(QObject* watched, QEvent* event) {
    // A read starts when the watched button becomes enabled while the page is visible; disabling
    // it starts nothing.
    if (watched == updateButton_ && event->type() == QEvent::EnabledChange &&
        updateButton_->isEnabled() && isVisible()) {
        reload();
    }
    // The event is passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

void StatsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

void StatsPage::reload() {
    // Without a path nothing is asked, and the page keeps what it shows.
    if (journalPath_.empty()) {
        return;
    }
    StatsRequest request;
    request.journalPath = journalPath_;
    // currentIndex is -1 when the combo has no item; it is clamped to 0, which is 今天.
    request.period = static_cast<StatsPeriod>(std::max(0, c_.period->currentIndex()));
    // Index 0 is 全部店铺, every shop; any other index sends the shown name, converted by fromQt.
    if (c_.shop->currentIndex() > 0) {
        request.shop = fromQt(c_.shop->currentText());
    }
    request.now = now_();
    // latest_ keeps the newest serial; an older result that arrives later is ignored.
    latest_ = loader_->request(std::move(request));
}

void StatsPage::showRead(std::uint64_t serial, StatsData data) {
    if (serial != latest_) {
        return;  // a newer read is on its way
    }
    // A failure still emits shown, so whatever waits for a read hears of it either way.
    if (data.failure) {
        showFailure(*data.failure);
        emit shown();
        return;
    }
    // The charts are laid out at their size before they are given their series: a chart
    // measures its axes' labels when its series change.
    c_.views->setCurrentIndex(kFiguresPage);
    const StatsRequest& request = data.request;
    const QString shop = request.shop ? toQt(*request.shop) : u"全部店铺"_s;
    const QString period = kPeriodNames[static_cast<int>(request.period)];
    // The bar chart's title names the calendar period, while the line's names the rolling window:
    // for 今天 it says 最近24小时.
    const QString window = request.period == StatsPeriod::kToday
                               ? u"最近24小时"_s
                               : u"最近%1天"_s.arg(periodDays(request.period));
    c_.waiting->showSeries(data.waiting, u"等待成团的订单 · %1 · %2"_s.arg(window, shop),
                           request.shop.has_value());
    c_.days->showDays(data.days, u"每日离开的订单 · %1 · %2"_s.arg(period, shop));
    model_->setRows(std::move(data.table));
    // The shop list is renewed only from every-shop reads, since only those fill shops.
    if (!request.shop) {
        updateShopChoices(data.shops);
    }
    // shownNow_ dates the suggested file names to the read shown, not to the clock.
    shownNow_ = request.now;
    c_.exportCsv->setEnabled(true);
    c_.savePicture->setEnabled(true);
    // The state line gives the read's time in China time and the table's row count.
    tell(u"统计至 %1 · %2 行"_s.arg(chinaTimeText(request.now, true)).arg(model_->rowCount()),
         false);
    emit shown();
}

void StatsPage::showFailure(const JournalFailure& failure) {
    c_.notice->setText(noticeOf(failure));
    c_.views->setCurrentIndex(kNoticePage);
    c_.exportCsv->setEnabled(false);
    c_.savePicture->setEnabled(false);
    tell(QString(), false);
}

// The shops of the last reading of every shop join those already offered; the choice stays.
void StatsPage::updateShopChoices(const std::vector<std::string>& shops) {
    QStringList names;
    // Index 0, 全部店铺, is skipped here and added back first, so it stays first whatever the sort.
    for (int i = 1; i < c_.shop->count(); ++i) {
        names << c_.shop->itemText(i);
    }
    for (const std::string& shop : shops) {
        names << toQt(shop);
    }
    // Old and new names merge, so a shop missing from this read stays offered.
    names.removeDuplicates();
    names.sort();
    const QString chosen = c_.shop->currentText();
    // Signals are blocked, so clearing and refilling the combo does not start reloads.
    const QSignalBlocker quiet(c_.shop);
    c_.shop->clear();
    c_.shop->addItem(u"全部店铺"_s);
    c_.shop->addItems(names);
    // The previous choice is found again by its text; if it is gone, findText gives -1 and the
    // choice falls back to every shop.
    c_.shop->setCurrentIndex(std::max(0, c_.shop->findText(chosen)));
}

void StatsPage::tell(const QString& line, bool failure) {
    c_.state->setText(line);
    setTextColor(c_.state, failure ? kFailureColor : kStateColor);
}

QString StatsPage::suggestedFile(bool picture) const {
    const QString day = toQt(dayText(chinaDay(shownNow_)));
    // For example, 统计-<day>-7天.csv, placed in the documents folder, or .png in the pictures
    // folder.
    const QString name =
        u"统计-%1-%2.%3"_s.arg(day, c_.period->currentText(), picture ? u"png"_s : u"csv"_s);
    return QDir(userFolder(picture ? QStandardPaths::PicturesLocation
                                   : QStandardPaths::DocumentsLocation))
        .filePath(name);
}

void StatsPage::askAndExportCsv() {
    const QString path = askSavePath_(u"导出CSV"_s, suggestedFile(false), u"CSV 文件 (*.csv)"_s);
    // An empty path, which the dialog gives when cancelled, writes nothing.
    if (!path.isEmpty()) {
        exportCsv(path);
    }
}

void StatsPage::askAndSavePicture() {
    const QString path = askSavePath_(u"保存图片"_s, suggestedFile(true), u"PNG 图片 (*.png)"_s);
    if (!path.isEmpty()) {
        savePicture(path);
    }
}

bool StatsPage::exportCsv(const QString& path) {
    std::vector<QStringList> lines{StatsTableModel::columnTitles()};
    // Rows follow the proxy's order, so the file is sorted as on screen; each row maps back to its
    // source row for the model's texts.
    for (int row = 0; row < sorted_->rowCount(); ++row) {
        const int source = sorted_->mapToSource(sorted_->index(row, 0)).row();
        QStringList cells;
        for (int column = 0; column < StatsTableModel::kColumnCount; ++column) {
            cells << StatsTableModel::cellText(model_->rows()[static_cast<std::size_t>(source)],
                                               column);
        }
        lines.push_back(std::move(cells));
    }
    if (const std::optional<QString> failure = writeStatsCsv(path, lines)) {
        tell(u"导出失败: %1"_s.arg(*failure), true);
        return false;
    }
    tell(u"已导出 %1"_s.arg(QDir::toNativeSeparators(path)), false);
    return true;
}

bool StatsPage::savePicture(const QString& path) {
    // grab renders the chart container as a pixmap at its current size.
    if (const std::optional<QString> failure = writePng(path, c_.charts->grab())) {
        tell(u"图片保存失败: %1"_s.arg(*failure), true);
        return false;
    }
    tell(u"图片已保存 %1"_s.arg(QDir::toNativeSeparators(path)), false);
    return true;
}

}  // namespace veltrane
