// Work on many shops at once: up to N worker threads, each with its own HttpSession (its own
// connection; the trust stores the caller hands in shared by all of them), take the shops in
// list order, one shop at a time each; the requests of one shop stay on one worker, one after
// another.
//
// A shop's work that ends in an exception is that shop's failure, never the process's end: the
// exception is caught on the worker, the worker goes on with the next shop, and the caller gets
// the shop's index with a message it can show.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "net/http_session.h"

namespace veltrane {

// A shop whose work did not end normally.
struct ShopWorkFault {
    int index = 0;
    std::string message;  // GBK, for the user: "处理店铺时出错: <what the exception said>"
};

// Calls work(index, session, stop) once for every index 0..count-1 on up to `workers` threads
// (at least 1, never more than count) and returns when all of them are done. The threads are
// owned by this call and joined before it returns. Once `stop` is requested no further index
// is handed out; the token passed to work is triggered as well, so running requests end
// within about a second.
//
// The sessions take their trust stores from `trustStores` (null: a TrustStores of this call's
// own, loaded afresh).
//
// Returns, in index order, the shops whose work threw (whatever it wrote before the throw is
// the caller's to distrust) and, unless a stop was requested, the shops no worker could take
// (no thread or session could be made). Every other index ran its work to the end.
std::vector<ShopWorkFault> forEachShopInParallel(
    int count, int workers, std::stop_token stop,
    const std::function<void(int, HttpSession&, std::stop_token)>& work,
    std::shared_ptr<TrustStores> trustStores = nullptr);

}  // namespace veltrane
