#include "app/order_list_view.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "orders/order_list.h"

namespace veltrane {

namespace {

void narrowOnWorker(AppContext& context) {
    context.workers.start([&context](std::stop_token) { narrowOrderList(context); });
}

}  // namespace

void connectOrderFilter(const MainWindowControls& controls, AppContext& context,
                        QObject* receiver) {
    QObject::connect(controls.goodsFilter, &QComboBox::activated, receiver, [&context](int index) {
        context.window.setCurrentGoodsIndex(index);
        takeChosenGoods(context.window);
        narrowOnWorker(context);
    });
    const auto applyText = [&context] {
        takeOrderFilterText(context.window);
        narrowOnWorker(context);
    };
    QObject::connect(controls.orderFilter, &QLineEdit::returnPressed, receiver, applyText);
    QObject::connect(controls.filterOrders, &QPushButton::clicked, receiver, applyText);
}

}  // namespace veltrane
