// The page 统计 of the main window: what became of the orders, read from the order journal
// (db/订单历史.sqlite).
//
//   top row   时段 (今天, 7天, 30天), 店铺 (全部店铺 or one shop), the state of the figures,
//             导出CSV and 保存图片
//   charts    the orders waiting over the last 24 hours (今天) or 7 days, and per day of the
//             period the orders that left in time and those that ran out (app/stats_charts.h)
//   table     per shop and goods of the period (app/stats_table_model.h), sortable by column
//
// Reading. The journal is read on the page's own reader thread (app/stats_loader.h) and the
// result is shown by a queued call on the GUI thread, so the window never waits for the disk.
// The page reads when it is shown, when a chooser changes, and after each order update while
// it is shown (reloadAfterUpdates). Only the newest read's result is shown. A journal that is
// not there yet, or cannot be read, is said in words in place of the charts; nothing is
// written to it.
//
// Files. 导出CSV writes the table as it is sorted (app/stats_export.h), suggested in the
// user's documents folder; 保存图片 writes the two charts as a PNG picture, suggested in the
// pictures folder. The outcome (the file written, or why not) is shown in the state line.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/stats_figures.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;
class QTreeView;

namespace veltrane {

class DayBarsChart;
class StatsLoader;
class StatsTableModel;
class WaitingChart;

struct StatsPageControls {
    QComboBox* period;         // 组合框_统计时段
    QComboBox* shop;           // 组合框_统计店铺
    QLabel* state;             // 透明标签_统计状态
    QPushButton* exportCsv;    // 按钮_导出CSV
    QPushButton* savePicture;  // 按钮_保存图片
    QStackedWidget* views;     // the figures, or the notice in their place
    QWidget* charts;           // both charts (what 保存图片 saves)
    WaitingChart* waiting;     // 图表_等待成团
    DayBarsChart* days;        // 图表_每日离开
    QTreeView* table;          // 列表_商品统计
    QLabel* notice;            // 透明标签_统计提示: why there are no figures
};

class StatsPage final : public QWidget {
    Q_OBJECT

  public:
    explicit StatsPage(QWidget* parent = nullptr);
    ~StatsPage() override;

    const StatsPageControls& controls() const { return c_; }
    StatsTableModel& tableModel() const { return *model_; }

    // The journal to read (GBK); until it is set the page says there is no history.
    void setJournalPath(std::string gbkPath);
    // The current Unix time (default: the system's).
    void setClock(std::function<std::int64_t()> now) { now_ = std::move(now); }
    // Asks where to save: the dialog's title, the suggested file, the filter; an empty answer
    // is a cancel. Default: the system's save dialog.
    using SaveAsker = std::function<QString(const QString& title, const QString& suggested,
                                            const QString& filter)>;
    void setSaveAsker(SaveAsker ask) { askSavePath_ = std::move(ask); }

    // Reads again after every order update: when `updateButton` (按钮_更新订单, disabled while
    // an update runs) is enabled again, while the page is shown.
    void reloadAfterUpdates(QWidget* updateButton);
    // Reads the journal again with the choosers' period and shop.
    void reload();

    // The files of the two buttons, written to `path`; false when not written (the state
    // line says why).
    bool exportCsv(const QString& path);
    bool savePicture(const QString& path);

  signals:
    // A read has been shown (its figures or its failure).
    void shown();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildTopRow();
    QWidget* buildFigures();
    void showRead(std::uint64_t serial, StatsData data);
    void showFailure(const JournalFailure& failure);
    void updateShopChoices(const std::vector<std::string>& shops);
    void askAndExportCsv();
    void askAndSavePicture();
    QString suggestedFile(bool picture) const;
    void tell(const QString& line, bool failure);

    StatsPageControls c_{};
    StatsTableModel* model_ = nullptr;
    QSortFilterProxyModel* sorted_ = nullptr;
    std::string journalPath_;
    std::function<std::int64_t()> now_;
    SaveAsker askSavePath_;
    QWidget* updateButton_ = nullptr;
    std::uint64_t latest_ = 0;   // the newest read asked for
    std::int64_t shownNow_ = 0;  // the time of the figures shown
    // Last: its thread is joined before the widgets it reports to go.
    std::unique_ptr<StatsLoader> loader_;
};

}  // namespace veltrane
