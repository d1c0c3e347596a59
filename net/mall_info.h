// The back office's answer to "whom do these cookies belong to" (the mall information), as the
// shop capture and the online check read it.
#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "net/http_request.h"

namespace veltrane {

struct MallInfo {
    std::string name;    // between "mallName\":\"" and "\","
    std::string mallId;  // between "\"mallId\":" and ",\""
    // The answer states kLoginInvalidCode (net/back_office_codes.h): the back office's word that
    // the cookies are no (longer a) login.
    bool loginInvalid = false;

    // The answer names a shop: both values are there.
    bool namesAShop() const { return !name.empty() && !mallId.empty(); }
};

// How the request behind a MallInfo went.
struct MallInfoRequest {
    bool outage = false;      // isServiceOutage
    bool tlsRefused = false;  // HttpResponse::tlsRefused
    std::string statusText;
    // The answer set cookies that would have grown the cookie text past kCookieTextLimit
    // (cookie_text.h): they were not merged.
    bool cookiesTooLong = false;
};

// The values of a decoded mall-information answer; empty texts where a marker is missing.
// Anything else (a verification or maintenance page, a refusal with another code, JSON
// without the members, bytes that are no text) gives empty texts and no loginInvalid: it says
// nothing about the login.
MallInfo readMallInfo(std::string_view decodedAnswer);

// True when a request reached no usable answer: it ended in any of the engine's numbered
// failures (no answer, a body that broke off or grew too large, a refused certificate or
// redirect) or the server answered that it is unavailable (status 5xx). Such a request says
// nothing about a login.
bool isServiceOutage(const HttpResponse& response);

// Asks the back office at `backOffice` whom `cookies` belong to; `cookies` is replaced by its
// merge with the cookies the answer sets. Only the back office's own answer counts: one that a
// redirect brought from another origin is the failure 722 (answerFromOrigin), an outage. `outage`
// (when given) tells isServiceOutage. `session` (when given) is the connection to reuse, `stop`
// ends the request early.
MallInfo queryMallInfo(std::string_view backOffice, std::string_view caFile, std::string& cookies,
                       bool* outage = nullptr, HttpSession* session = nullptr,
                       std::stop_token stop = {}, MallInfoRequest* request = nullptr);

}  // namespace veltrane
