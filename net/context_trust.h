// The trust stores of a context's runs: one TrustStores kept by the context for its whole life,
// shared by every order update, online check, usage counter and push it runs, so that the
// system's authorities and the 证书文件 are loaded once per process and again only when one of
// those files changes.
#pragma once

#include <memory>

#include "core/app_context.h"
#include "net/http_session.h"

namespace veltrane {

// The context's TrustStores (made on the first call), after forgetting the stores whose files
// changed since they were loaded. Call it once at the start of a run and hand the result to
// the run's sessions; a store a running request holds stays valid whatever happens here.
std::shared_ptr<TrustStores> contextTrustStores(AppContext& context);

}  // namespace veltrane
