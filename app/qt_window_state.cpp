/*
 * Keeps the window's data in a MemoryWindowState, mirrors it onto the main window's widgets and
 * writes the user's edits back into it. Each setter changes data_ and calls changed with the part
 * it touched. On the GUI thread changed refreshes that part at once; elsewhere it posts one queued
 * refresh per part through context_, and the stale_ flags merge a burst of writes into that one
 * refresh. refresh sets refreshing_ while it pushes data into the widgets, so the handlers
 * installed by connectUserChanges ignore the widgets' echoes. Order rows carry a generation
 * counter under orderSync_, and user check marks and current-row changes land only on the rows the
 * list shows.
 */
#include "app/qt_window_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "app/click_label.h"
#include "app/column_growth.h"
#include "app/main_window.h"
#include "app/qt_text.h"

namespace veltrane {
namespace {

// True when the caller runs on the thread that owns object; changed passes context_, which the
// constructor creates on the GUI thread.
bool onGuiThread(const QObject& object) {
    return QThread::currentThread() == object.thread();
}

// Returns null for controls that are not line edits; refreshTexts then tries them as labels or
// special cases, and connectUserChanges wires textEdited only for non-null results.
QLineEdit* editFor(const MainWindowControls& c, TextControl control) {
    switch (control) {
        case TextControl::kUpdateInterval:
            return c.updateInterval;
        case TextControl::kUpdateFeature:
            return c.updateFeature;
        case TextControl::kAddressBar:
            return c.addressBar;
        case TextControl::kOrderFilter:
            return c.orderFilter;
        default:
            return nullptr;
    }
}

// Labels are written on every text refresh and are not connected back to the data, since the user
// cannot edit them.
QLabel* labelFor(const MainWindowControls& c, TextControl control) {
    switch (control) {
        case TextControl::kShopNavigation:
            return c.shopNavigation;
        case TextControl::kOrderNavigation:
            return c.orderNavigation;
        case TextControl::kCountdown:
            return c.countdown;
        case TextControl::kUsageCounter:
            return c.usageCounter;
        default:
            return nullptr;
    }
}

// The switch has no default, so a compiler can warn about an unlisted Button value; refreshButtons
// uses the result for each index below kButtonCount.
QPushButton* buttonFor(const MainWindowControls& c, Button button) {
    switch (button) {
        case Button::kUpdateOrders:
            return c.updateOrders;
        case Button::kCheckOnline:
            return c.checkOnline;
        case Button::kShowAllOrders:
            return c.showAllOrders;
        case Button::kCaptureShop:
            return c.captureShop;
    }
    return nullptr;
}

// Any Timer other than kOrderUpdate maps to the online-check timer.
QTimer* timerFor(const MainWindowControls& c, Timer timer) {
    return timer == Timer::kOrderUpdate ? c.countdownTimer : c.onlineCheckTimer;
}

// Makes `row` the current and selected row (none: -1). A row already current and selected is
// left alone, and a new current cell is taken in the column at the view's left edge, so that
// the view scrolls no further than to bring the row into sight.
void selectRow(QTreeView* view, int row) {
    QAbstractItemModel* model = view->model();
    QItemSelectionModel* selection = view->selectionModel();
    // Out-of-range rows, including -1 for no selection in the data, clear the selection instead of
    // indexing the model.
    if (row < 0 || row >= model->rowCount()) {
        selection->clear();
        return;
    }
    const QModelIndex current = view->currentIndex();
    // Returning here keeps a refresh that finds the view already right from resetting the
    // selection again.
    if (current.isValid() && current.row() == row && selection->isRowSelected(row)) {
        return;
    }
    // Keeps the current column, or else the leftmost visible logical column; logicalIndexAt(0)
    // gives -1 when no section sits at x 0, hence the clamp to 0.
    const int column =
        current.isValid() ? current.column() : std::max(0, view->header()->logicalIndexAt(0));
    selection->setCurrentIndex(model->index(row, column),
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Where the order list's view stands: the order at its top and both scroll positions.
struct ViewPosition {
    std::string topOrder;  // empty: no row in sight
    // Vertical scroll bar value, used only when topOrder is no longer among the new rows.
    int down = 0;
    // Horizontal scroll bar value, restored in every case.
    int across = 0;
};

ViewPosition viewPositionOf(const QTreeView* list, const OrderTableModel& model) {
    ViewPosition position{
        {}, list->verticalScrollBar()->value(), list->horizontalScrollBar()->value()};
    // indexAt(0,0) gives the view row at the viewport's top-left, and storeRow maps it to an index
    // into model.rows(); a negative result leaves topOrder empty.
    const int top = model.storeRow(list->indexAt(QPoint(0, 0)).row());
    if (top >= 0) {
        position.topOrder = model.rows()[static_cast<std::size_t>(top)].orderNumber;
    }
    return position;
}

// Brings the view back to `position` over new rows: the same order at the top while the list
// still holds it, else the same scroll position.
void restoreViewPosition(QTreeView* list, const OrderTableModel& model,
                         const ViewPosition& position) {
    const std::vector<OrderRow>& rows = model.rows();
    // An empty topOrder skips the search and falls straight through to the saved vertical scroll
    // value.
    const auto top = position.topOrder.empty()
                         ? rows.end()
                         : std::find_if(rows.begin(), rows.end(), [&](const OrderRow& row) {
                               return row.orderNumber == position.topOrder;
                           });
    if (top != rows.end()) {
        // The store index is turned back into the row the sorted list shows before that row is
        // scrolled to the top.
        const int row = model.viewRow(static_cast<int>(top - rows.begin()));
        list->scrollTo(model.index(row, 0), QAbstractItemView::PositionAtTop);
    } else {
        list->verticalScrollBar()->setValue(position.down);
    }
    // Set after refreshOrderColumns has applied the new widths in refreshOrders, so the value
    // lands in the final horizontal range.
    list->horizontalScrollBar()->setValue(position.across);
}

}  // namespace

// context_ is created here on the GUI thread, which makes it the thread test in changed and the
// target of queued refreshes; handlers are connected before the first refresh of every part, whose
// echoes refreshing_ suppresses.
QtWindowState::QtWindowState(MainWindow& window) : window_(window), context_(new QObject) {
    connectUserChanges();
    for (int part = 0; part < kPartCount; ++part) {
        refresh(static_cast<Part>(part));
    }
}

// Deleting context_ also drops the connections made with it as context and any refresh still
// queued to it.
QtWindowState::~QtWindowState() {
    delete context_;
}

// ---- writes from the workflows ------------------------------------------------------------

void QtWindowState::setShopRows(std::vector<ShopRow> rows) {
    data_.setShopRows(std::move(rows));
    changed(kShops);
}

// The widgets are refreshed only when the data accepted the cell, so a rejected row or column
// changes nothing on screen.
bool QtWindowState::setShopCell(int row, int column, std::string text) {
    const bool done = data_.setShopCell(row, column, std::move(text));
    if (done) {
        changed(kShops);
    }
    return done;
}

void QtWindowState::setSelectedShopRow(int row) {
    data_.setSelectedShopRow(row);
    changed(kShops);
}

void QtWindowState::setOrderRows(std::vector<OrderRow> rows) {
    {
        // The generation bump under the lock marks the rows as new; until refreshOrders shows
        // them, the check and current-row handlers drop user changes that would address the old
        // rows' indexes.
        std::lock_guard lock(orderSync_);
        data_.setOrderRows(std::move(rows));
        ++orderGeneration_;
    }
    changed(kOrders);
}

bool QtWindowState::updateOrderRows(const std::function<bool(OrderRow&)>& change) {
    // The same rows: the generation stays, so check marks the user sets meanwhile still count.
    const bool done = data_.updateOrderRows(change);
    if (done) {
        changed(kOrders);
    }
    return done;
}

void QtWindowState::setOrderColumnWidths(std::vector<int> widths) {
    data_.setOrderColumnWidths(std::move(widths));
    changed(kOrderColumns);
}

std::vector<OrderRow> QtWindowState::checkedOrderRows() const {
    std::vector<OrderRow> checked = data_.checkedOrderRows();
    const std::optional<bool> sort = window_.orderModel().timeLeftSortShown();
    if (!sort) {
        return checked;
    }
    // The sort keeps equal rows in store order, so the checked rows sorted alone come in the
    // order the whole list shows them.
    std::vector<OrderRow> shown;
    shown.reserve(checked.size());
    // timeLeftOrder gives the checked rows' positions in sorted order, and the rows are moved out
    // in that order: checked rows A, B, C with order 2, 0, 1 come back as C, A, B.
    for (const int row : OrderTableModel::timeLeftOrder(checked, *sort)) {
        shown.push_back(std::move(checked[static_cast<std::size_t>(row)]));
    }
    return shown;
}

bool QtWindowState::setOrderChecked(int row, bool checked) {
    const bool done = data_.setOrderChecked(row, checked);
    if (done) {
        changed(kOrders);
    }
    return done;
}

void QtWindowState::setAllOrdersChecked(bool checked) {
    data_.setAllOrdersChecked(checked);
    changed(kOrders);
}

void QtWindowState::setCurrentOrderRow(int row) {
    data_.setCurrentOrderRow(row);
    changed(kOrders);
}

void QtWindowState::setGoodsItems(std::vector<std::string> items) {
    data_.setGoodsItems(std::move(items));
    changed(kGoods);
}

void QtWindowState::setCurrentGoodsIndex(int index) {
    data_.setCurrentGoodsIndex(index);
    changed(kGoods);
}

void QtWindowState::setText(TextControl control, std::string text) {
    data_.setText(control, std::move(text));
    changed(kTexts);
}

void QtWindowState::setUpdateNoticeChecked(bool checked) {
    data_.setUpdateNoticeChecked(checked);
    changed(kNotice);
}

void QtWindowState::setEnabled(Button button, bool enabled) {
    data_.setEnabled(button, enabled);
    changed(kButtons);
}

// A period of zero or less makes refreshTimers stop the timer.
void QtWindowState::setTimerPeriod(Timer timer, int periodMs) {
    data_.setTimerPeriod(timer, periodMs);
    changed(kTimers);
}

void QtWindowState::setCurrentPage(Page page) {
    data_.setCurrentPage(page);
    changed(kPage);
}

// ---- pushing the data to the widgets ------------------------------------------------------

void QtWindowState::changed(Part part) {
    // The GUI thread updates the widgets at once; any other thread only marks the part stale and,
    // if it is the first since the last refresh began, posts one.
    if (onGuiThread(*context_)) {
        refresh(part);
        return;
    }
    if (stale_[part].exchange(true)) {
        return;  // a refresh is already on its way and will read this change too
    }
    // Queued to context_, so the lambda runs on the GUI thread and reads data_ when it runs,
    // picking up every write made before it.
    QMetaObject::invokeMethod(
        context_, [this, part] { refresh(part); }, Qt::QueuedConnection);
}

void QtWindowState::refresh(Part part) {
    stale_[part] = false;  // a change after this point posts a new refresh
    // While set, the handlers that check it treat widget signals as echoes of this push and write
    // nothing back.
    refreshing_ = true;
    const MainWindowControls& c = window_.controls();
    switch (part) {
        case kShops:
            refreshShops();
            break;
        case kOrders:
            refreshOrders();
            break;
        case kOrderColumns:
            refreshOrderColumns();
            break;
        case kGoods:
            refreshGoods();
            break;
        case kTexts:
            refreshTexts();
            break;
        case kNotice:
            c.updateNotice->setChecked(data_.updateNoticeChecked());
            break;
        case kButtons:
            refreshButtons();
            break;
        case kTimers:
            refreshTimers();
            break;
        case kPage:
            window_.showPage(data_.currentPage());
            break;
        case kPartCount:
            break;
    }
    refreshing_ = false;
}

void QtWindowState::refreshShops() {
    // The model takes the new rows before the selection, so selectRow checks the row against the
    // new row count.
    window_.shopModel().update(data_.shopRows());
    selectRow(window_.controls().shopList, data_.selectedShopRow());
}

// Copies the rows and current row under the lock and compares generations: only new rows from
// setOrderRows save and restore the view position and regrow the columns, while rows changed in
// place keep the view as it is.
void QtWindowState::refreshOrders() {
    std::vector<OrderRow> rows;
    int current;
    bool otherRows;
    {
        std::lock_guard lock(orderSync_);
        rows = data_.orderRows();
        current = data_.currentOrderRow();
        otherRows = shownOrderGeneration_ != orderGeneration_;
        // Recording this generation as shown lets the user's check marks and current-row changes
        // through again.
        shownOrderGeneration_ = orderGeneration_;
    }
    OrderTableModel& model = window_.orderModel();
    QTreeView* list = window_.controls().orderList;
    // Read before model.update replaces the rows, while the old top row is still in view.
    const std::optional<ViewPosition> position =
        otherRows ? std::optional(viewPositionOf(list, model)) : std::nullopt;
    model.update(std::move(rows));
    // current is a store index; viewRow maps it to where the sorted list shows it.
    selectRow(list, model.viewRow(current));  // -1 stays -1
    if (position) {
        refreshOrderColumns();  // other texts may be cut now
        restoreViewPosition(list, model, *position);
    }
}

std::vector<int> QtWindowState::baseOrderColumnWidths() const {
    std::vector<int> widths = data_.orderColumnWidths();
    // Before any drag the saved widths are empty, and each column's default from kOrderColumns is
    // used in column order.
    if (widths.empty()) {
        for (const ColumnSpec& column : veltrane::kOrderColumns) {
            widths.push_back(column.width);
        }
    }
    return widths;
}

void QtWindowState::refreshOrderColumns() {
    QTreeView* list = window_.controls().orderList;
    const std::vector<int> base = baseOrderColumnWidths();
    // grownColumnWidths widens the base widths from what each column's texts need and the viewport
    // width; the grown values are not written back to data_.
    const std::vector<int> widths =
        grownColumnWidths(base, neededColumnWidths(*list), list->viewport()->width());
    // setColumnWidth emits sectionResized, and holding refreshing_ keeps its handler from saving
    // grown widths as dragged ones; exchange restores the outer value because refresh calls this
    // with the flag already set.
    const bool wasRefreshing = std::exchange(refreshing_, true);
    for (std::size_t i = 0; i < widths.size(); ++i) {
        // Unchanged columns are skipped, sparing resize signals and relayouts.
        if (list->columnWidth(static_cast<int>(i)) != widths[i]) {
            list->setColumnWidth(static_cast<int>(i), widths[i]);
        }
    }
    refreshing_ = wasRefreshing;
}

void QtWindowState::refreshGoods() {
    QComboBox* combo = window_.controls().goodsFilter;
    QStringList items;
    for (const std::string& item : data_.goodsItems()) {
        items << toQt(item);
    }
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) {
        shown << combo->itemText(i);
    }
    // The combo is rebuilt only when its texts differ, since clear and addItems drop the current
    // entry.
    if (shown != items) {
        combo->clear();
        combo->addItems(items);
    }
    // Set from the data every time, which also restores the entry after a rebuild; setCurrentIndex
    // does not emit activated, so nothing is written back.
    combo->setCurrentIndex(data_.currentGoodsIndex());
}

void QtWindowState::refreshTexts() {
    const MainWindowControls& c = window_.controls();
    for (int i = 0; i < kTextControlCount; ++i) {
        const auto control = static_cast<TextControl>(i);
        const QString text = toQt(data_.text(control));
        if (QLineEdit* edit = editFor(c, control)) {
            if (edit->text() != text) {  // leaves the cursor alone while the user types
                edit->setText(text);
            }
        } else if (QLabel* label = labelFor(c, control)) {
            label->setText(text);
        } else if (control == TextControl::kOrderListNotice) {
            // Compared first, so an unchanged notice is not shown again.
            if (text != window_.orderListNotice()) {
                window_.showOrderListNotice(text);
            }
        } else if (control == TextControl::kUpdateProblems) {
            // Shown on hovering the shop list and the countdown line, never in the user's
            // way; shop names as they are, never as markup.
            const QString tip = text.isEmpty() ? QString()
                                               : QStringLiteral("<p style='white-space:pre'>") +
                                                     text.toHtmlEscaped() + QStringLiteral("</p>");
            // white-space:pre keeps the problems' line breaks and spacing in the rich-text tip,
            // and an empty text clears the tip on both widgets.
            for (QWidget* w :
                 {static_cast<QWidget*>(c.shopList), static_cast<QWidget*>(c.countdown)}) {
                if (w->toolTip() != tip) {
                    w->setToolTip(tip);
                }
            }
        }
    }
}

void QtWindowState::refreshButtons() {
    for (int i = 0; i < kButtonCount; ++i) {
        const auto button = static_cast<Button>(i);
        buttonFor(window_.controls(), button)->setEnabled(data_.isEnabled(button));
    }
}

void QtWindowState::refreshTimers() {
    for (int i = 0; i < kTimerCount; ++i) {
        const auto which = static_cast<Timer>(i);
        QTimer* timer = timerFor(window_.controls(), which);
        const int period = data_.timerPeriod(which);
        // Zero or less stops the timer; a running timer is restarted only when its interval
        // differs, since start would reset its countdown.
        if (period <= 0) {
            timer->stop();
        } else if (!timer->isActive() || timer->interval() != period) {
            timer->start(period);
        }
    }
}

// ---- what the user changes ----------------------------------------------------------------

void QtWindowState::connectUserChanges() {
    const MainWindowControls& c = window_.controls();
    // Runs under orderSync_ and writes only while the list shows the current generation, so a
    // click landing between setOrderRows and the refresh that shows those rows is dropped rather
    // than applied to another order at the same index.
    window_.orderModel().setCheckHandler([this](int row, bool checked) {
        std::lock_guard lock(orderSync_);
        if (orderGeneration_ == shownOrderGeneration_) {
            data_.setOrderChecked(row, checked);
        }
    });
    QObject::connect(
        c.orderList->selectionModel(), &QItemSelectionModel::currentRowChanged, context_,
        [this](const QModelIndex& current) {
            // Ignored during a refresh, when selectRow sets the current row from the data itself.
            if (refreshing_) {
                return;
            }
            std::lock_guard lock(orderSync_);
            if (orderGeneration_ == shownOrderGeneration_) {
                // The view row is turned into a store row, so the saved current row does not
                // depend on the sort.
                data_.setCurrentOrderRow(
                    current.isValid() ? window_.orderModel().storeRow(current.row()) : -1);
            }
        });
    // A drag sets the width of its column; the others keep theirs, not what they grew to.
    QObject::connect(
        c.orderList->header(), &QHeaderView::sectionResized, context_,
        [this](int column, int, int width) {
            std::vector<int> widths = baseOrderColumnWidths();
            // Drops resizes made by refreshOrderColumns and sections beyond the known columns; the
            // dragged width replaces only its own entry in the base widths.
            if (refreshing_ || column < 0 || static_cast<std::size_t>(column) >= widths.size()) {
                return;
            }
            widths[static_cast<std::size_t>(column)] = width;
            // Written straight to data_ without changed, so no refresh follows the drag.
            data_.setOrderColumnWidths(std::move(widths));
        });
    // A change in the list's viewport width regrows the columns from the saved widths.
    onViewportWidthChange(c.orderList, [this] { refresh(kOrderColumns); });
    QObject::connect(c.shopList->selectionModel(), &QItemSelectionModel::currentRowChanged,
                     context_, [this](const QModelIndex& current) {
                         if (!refreshing_) {
                             // The shop list's view row is stored as it is, with no store mapping
                             // as in the order list.
                             data_.setSelectedShopRow(current.isValid() ? current.row() : -1);
                         }
                     });
    // activated is emitted only for the user's choices, so no refreshing_ check is needed.
    QObject::connect(c.goodsFilter, &QComboBox::activated, context_,
                     [this](int index) { data_.setCurrentGoodsIndex(index); });
    for (int i = 0; i < kTextControlCount; ++i) {
        const auto control = static_cast<TextControl>(i);
        // textEdited, unlike textChanged, is not emitted by setText, so refreshTexts does not echo
        // back into the data.
        if (QLineEdit* edit = editFor(c, control)) {
            QObject::connect(
                edit, &QLineEdit::textEdited, context_,
                [this, control](const QString& text) { data_.setText(control, fromQt(text)); });
        }
    }
    // clicked is not emitted by setChecked, so a refresh of the notice does not echo back.
    QObject::connect(c.updateNotice, &QCheckBox::clicked, context_,
                     [this](bool checked) { data_.setUpdateNoticeChecked(checked); });
    // currentChanged also fires when the page is switched by code, hence the refreshing_ check;
    // the tab index is taken as the Page value.
    QObject::connect(c.tabs, &QTabWidget::currentChanged, context_, [this](int index) {
        if (!refreshing_) {
            data_.setCurrentPage(static_cast<Page>(index));
        }
    });
}

}  // namespace veltrane
