#include "net/mall_info.h"

#include "net/back_office_codes.h"
#include "net/cookie_text.h"
#include "net/service_addresses.h"
#include "text/text_cut.h"
#include "text/url_decode.h"

namespace veltrane {

MallInfo readMallInfo(std::string_view decodedAnswer) {
    return MallInfo{textBetween(decodedAnswer, "mallName\":\"", "\","),
                    textBetween(decodedAnswer, "\"mallId\":", ",\""),
                    saysLoginInvalid(decodedAnswer)};
}

bool isServiceOutage(const HttpResponse& response) {
    // statusText starts with the status code, or with the number of the engine's failure.
    return !answeredWhole(response) || response.statusText.starts_with('5');
}

MallInfo queryMallInfo(std::string_view backOffice, std::string_view caFile, std::string& cookies,
                       bool* outage, HttpSession* session, std::stop_token stop,
                       MallInfoRequest* request) {
    HttpRequestOptions options;
    options.caFile = std::string(caFile);
    options.session = session;
    options.stop = std::move(stop);
    options.answerFromOrigin = true;
    HttpResponse response;
    const std::string answer = httpRequest(mallInfoUrl(backOffice), cookies, options, &response);
    if (outage != nullptr) {
        *outage = isServiceOutage(response);
    }
    if (request != nullptr) {
        // A merge that was taken gives the same text when asked again; only a refused one fails.
        const bool tooLong = !cookies.empty() &&
                             !cookieMergeFits(cookies, collectSetCookies(response.returnedHeaders));
        *request = MallInfoRequest{isServiceOutage(response), response.tlsRefused,
                                   response.statusText, tooLong};
    }
    return readMallInfo(urlDecode(answer, true));
}

}  // namespace veltrane
