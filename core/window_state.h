// The main window's controls as the program's working model.
//
// Workflows read and write the window only through this interface; the Qt window is one
// implementation, MemoryWindowState (core/memory_window_state.h) another. Every text is GBK.
//
// Contract for every implementation:
// - Every method may be called from any thread at any time. Each call is atomic: a reader
//   sees a list either wholly before or wholly after a concurrent whole-list replacement.
// - Reads return copies (snapshots); nothing returned refers into the implementation.
// - Row indices count from 0. An index out of range reads as nothing (std::nullopt, false)
//   and a write to it changes nothing and gives false.
// - A worker thread never waits for the GUI thread inside these calls.
// - A timer period set on the GUI thread takes effect before that timer's next tick.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace veltrane {

// One row of the shop list 超级列表框_店铺 (seven text columns).
struct ShopRow {
    static constexpr int kColumnCount = 7;

    std::string number{};      // 0 序号: row index + 1
    std::string name{};        // 1 店名: the section name in 店铺.cfg
    std::string shopId{};      // 2 编号: 店铺编号
    std::string waiting{};     // 3 待团: 等待成团, "待查" when missing
    std::string hidden{};      // 4 筛选团: 筛选成团, "待查" when missing
    std::string loginCache{};  // 5 登录缓存: the sealed text as stored, or plain "登录已失效"
    std::string updateTime{};  // 6 更新时间

    // Column access by index 0..6; an index out of range gives an empty text (read) or
    // nullptr (write).
    const std::string& column(int index) const;
    std::string* mutableColumn(int index);

    bool operator==(const ShopRow&) const = default;
};

// One row of the order list 超级列表框_订单 (thirteen text columns and a check mark), with what
// the list draws besides the texts.
struct OrderRow {
    static constexpr int kColumnCount = 13;

    std::string number{};    // 0 序号: row index + 1
    std::string shopName{};  // 1 店名: record field 1
    std::string variant{};   // 2 套餐: record field 3
    std::string goods{};     // 3 商品: record field 4
    std::string groupId{};   // 4 团号: record field 5
    std::string time{};      // 5 时间: record field 6 as a date-time text
    std::string receiver{};  // 6 姓名: field 7, part 1
    std::string mobile{};    // 7 电话: field 7, part 2
    std::string province{};  // 8 省域: field 7, part 3
    std::string city{};      // 9 市域: field 7, part 4
    std::string district{};  // 10 区域: field 7, part 5
    std::string address{};   // 11 地址: field 7, part 6
    std::string timeLeft{};  // 12 剩余时间: "5时12分", "已超时", or empty (unreadable time)
    bool checked = false;    // the row's check box
    std::string orderNumber{};  // record field 2 (not shown): tells the orders apart
    // The order's time (seconds since 1970 UTC) as read once from the stored field 6;
    // nothing when it cannot be read. Every count of the time left starts from it.
    std::optional<std::int64_t> placedAt{};
    // Seconds until the group runs out (negative once it has); nothing for an unreadable
    // time. The list sorts by it on a click on the 剩余时间 title.
    std::optional<std::int64_t> secondsLeft{};
    bool warn = false;     // can still be saved, less time left than the warning limit: red
    bool expired = false;  // no time left (已超时): drawn grey, sorted after the others
    bool isNew = false;    // first seen by the last order update: marked until the next one

    const std::string& column(int index) const;
    std::string* mutableColumn(int index);

    bool operator==(const OrderRow&) const = default;
};

// What the order list is narrowed to (both empty: every listed order). Texts as typed or
// chosen, GBK.
struct OrderFilter {
    std::string goods{};  // the goods chosen in 组合框_筛选商品; empty: every goods
    std::string text{};   // applied from 编辑框_订单_过滤: receiver name, province, city,
                          // district or address must contain it; empty: no narrowing
    bool operator==(const OrderFilter&) const = default;
};

// Title and width in pixels of one list column. The order list's widths add up to what its
// 1232 pixels show beside a vertical scroll bar, 剩余时间 included.
struct ColumnSpec {
    const char* title;
    int width;
};
extern const ColumnSpec kShopColumns[ShopRow::kColumnCount];
extern const ColumnSpec kOrderColumns[OrderRow::kColumnCount];

// Controls that carry a text the workflows read or write.
enum class TextControl {
    kShopNavigation,   // 导航_店铺登录: "店铺登录[valid/rows]"
    kOrderNavigation,  // 导航_待团订单: "待团订单[shown/total]"
    kCountdown,        // 透明标签_倒计时
    kUsageCounter,     // 透明标签_使用次数
    kUpdateInterval,   // 编辑框_更新间隔: minutes, as typed
    kUpdateFeature,    // 编辑框_设置_更新特征: receiver feature that hides orders
    kAddressBar,       // 编辑框_地址栏: the browser page's address bar
    kOrderFilter,     // 编辑框_订单_过滤: as typed; applied on Enter or 按钮_订单_筛选
    kUpdateProblems,  // the shop list's tip: which shops the last update could not fetch, and why
    // The order page's bar (and the tray icon's tip): how old the listed orders are when the
    // last update could not list every shop; empty when it could
    kOrderListNotice,
};
inline constexpr int kTextControlCount = 10;

// The text a control shows when the window is created (the form's initial text). The
// address bar's initial text depends on the back-office address and is empty here.
const char* initialControlText(TextControl control);

// Buttons whose enabled state the workflows change.
enum class Button {
    kUpdateOrders,   // 按钮_更新订单
    kCheckOnline,    // 按钮_检测在线
    kShowAllOrders,  // 按钮_订单_显示全部
    kCaptureShop,    // 按钮_新增店铺
};
inline constexpr int kButtonCount = 4;

// The window's two timers. A period of 0 stops a timer.
enum class Timer {
    kOrderUpdate,  // 时钟_订单更新周期: 0 at start, 1000 while counting down
    kOnlineCheck,  // 时钟_检测店铺在线状态: 300000 from the start
};
inline constexpr int kTimerCount = 2;
inline constexpr int kCountdownPeriodMs = 1000;
inline constexpr int kOnlineCheckPeriodMs = 300000;

// Pages of the tab control 选择夹1.
enum class Page {
    kShops = 0,     // "店铺登录"
    kOrders = 1,    // "待团订单"
    kSettings = 2,  // "软件设置"
    kNewShop = 3,   // "新增店铺" (the embedded browser)
    kStats = 4,     // "统计" (what became of the orders)
};

class WindowState {
  public:
    virtual ~WindowState() = default;

    // ---- shop list 超级列表框_店铺 --------------------------------------------------------
    // Replaces every row in one step; the selection is lost.
    virtual void setShopRows(std::vector<ShopRow> rows) = 0;
    virtual std::vector<ShopRow> shopRows() const = 0;
    virtual int shopRowCount() const = 0;
    virtual std::optional<ShopRow> shopRow(int row) const = 0;
    // Sets one cell (column 0..6) of an existing row.
    virtual bool setShopCell(int row, int column, std::string text) = 0;
    // The selected row, -1 when none.
    virtual int selectedShopRow() const = 0;
    virtual void setSelectedShopRow(int row) = 0;

    // ---- order list 超级列表框_订单 -------------------------------------------------------
    // The rows shown. Replaces every row in one step (check marks as given); the current row
    // becomes -1.
    virtual void setOrderRows(std::vector<OrderRow> rows) = 0;
    // Changes rows in place, in one step: `change` sees every row and says whether it changed
    // it. The rows stay the same orders, so the current row, the check marks and what the
    // window shows of the list (selection, scroll position) stay. Gives whether any row
    // changed. `change` must not call back into the window state.
    virtual bool updateOrderRows(const std::function<bool(OrderRow&)>& change) = 0;
    virtual std::vector<OrderRow> orderRows() const = 0;
    virtual int orderRowCount() const = 0;
    virtual std::optional<OrderRow> orderRow(int row) const = 0;
    // The rows whose check box is ticked, as one snapshot, in the order the list shows them
    // (store order unless a window shows them sorted).
    virtual std::vector<OrderRow> checkedOrderRows() const = 0;
    virtual bool setOrderChecked(int row, bool checked) = 0;
    virtual void setAllOrdersChecked(bool checked) = 0;
    // The current (selected) row, -1 when none.
    virtual int currentOrderRow() const = 0;
    virtual void setCurrentOrderRow(int row) = 0;
    // Whether the state keeps the order rows. One without a window (veltrane-tool's) may keep
    // only how many rows the list shows: the reload then builds no rows for it and tells it
    // that number (setShownOrderCount), which orderRowCount gives back.
    virtual bool keepsOrderRows() const { return true; }
    virtual void setShownOrderCount(int count) { (void)count; }

    // Every order the last reload listed, before the filter narrows them (the shown rows
    // are those of them that pass), and the filter. Kept as given; nothing on screen.
    virtual void setListedOrderRows(std::vector<OrderRow> rows) = 0;
    virtual std::vector<OrderRow> listedOrderRows() const = 0;
    virtual void setOrderFilter(OrderFilter filter) = 0;
    virtual OrderFilter orderFilter() const = 0;
    // The order numbers the last order update announced new: their rows are marked new at
    // every reload until the next update replaces them.
    virtual void setNewOrderNumbers(std::unordered_set<std::string> numbers) = 0;
    virtual std::unordered_set<std::string> newOrderNumbers() const = 0;

    // Widths in pixels of the order list's columns as the user left them; empty: each
    // column's width of kOrderColumns. A list of another length is taken as empty.
    virtual void setOrderColumnWidths(std::vector<int> widths) = 0;
    virtual std::vector<int> orderColumnWidths() const = 0;

    // ---- goods combo 组合框_筛选商品 -------------------------------------------------------
    // Replaces the entries, top entry first; the current entry becomes -1.
    virtual void setGoodsItems(std::vector<std::string> items) = 0;
    virtual std::vector<std::string> goodsItems() const = 0;
    virtual int currentGoodsIndex() const = 0;
    virtual void setCurrentGoodsIndex(int index) = 0;

    // ---- labels and edit boxes ------------------------------------------------------------
    virtual void setText(TextControl control, std::string text) = 0;
    virtual std::string text(TextControl control) const = 0;

    // ---- check box 选择框_更新提示 ----------------------------------------------------------
    virtual void setUpdateNoticeChecked(bool checked) = 0;
    virtual bool updateNoticeChecked() const = 0;

    // ---- buttons, timers, page -------------------------------------------------------------
    virtual void setEnabled(Button button, bool enabled) = 0;
    virtual bool isEnabled(Button button) const = 0;

    virtual void setTimerPeriod(Timer timer, int periodMs) = 0;
    virtual int timerPeriod(Timer timer) const = 0;

    virtual void setCurrentPage(Page page) = 0;
    virtual Page currentPage() const = 0;
};

}  // namespace veltrane
