// Work on many shops at once: up to N worker threads, each with its own HttpSession (its own
// connection; one trust store loaded for all of them), take the shops in list order, one shop at a
// time each; the requests of one shop stay on one worker, one after another.
#pragma once

#include <functional>
#include <stop_token>

#include "net/http_session.h"

namespace veltrane {

// Calls work(index, session, stop) once for every index 0..count-1 on up to `workers` threads
// (at least 1, never more than count) and returns when all of them are done. The threads are
// owned by this call and joined before it returns. Once `stop` is requested no further index
// is handed out; the token passed to work is triggered as well, so running requests end
// within about a second.
void forEachShopInParallel(int count, int workers, std::stop_token stop,
                           const std::function<void(int, HttpSession&, std::stop_token)>& work);

}  // namespace veltrane
