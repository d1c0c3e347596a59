#include "net/context_trust.h"

namespace veltrane {

std::shared_ptr<TrustStores> contextTrustStores(AppContext& context) {
    std::shared_ptr<TrustStores> stores =
        context.trustStores([] { return std::make_shared<TrustStores>(); });
    stores->forgetChanged();
    return stores;
}

}  // namespace veltrane
