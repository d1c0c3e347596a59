/*
 * Makes one signed POST to a robot and turns what came back into a RobotExchange. The body is
 * signed for the given moment, and a body that cannot be signed gets a permanent answer without
 * any request. Otherwise the request goes through httpRequest with fixed time limits and an answer
 * cap, and classifyRobotReply judges the reply before its body and failure text are masked.
 */
#include "push/robot_post.h"

#include <cstdlib>

#include "net/http_request.h"
#include "push/robot_address.h"
#include "push/robot_signing.h"
#include "text/charset.h"

namespace veltrane {
namespace {

// Passed as the request's timeoutSeconds and deadlineSeconds; the answer is capped at 1 << 20 =
// 1,048,576 bytes.
constexpr int kPhaseTimeoutSeconds = 15;
constexpr int kDeadlineSeconds = 30;
constexpr std::size_t kAnswerLimit = std::size_t{1} << 20;

// std::atoi reads only leading digits, so a status text that does not start with a number gives 0.
int statusCodeOf(const std::string& statusText) {
    return std::atoi(statusText.c_str());
}

// The host (and port) the robot's address points at, for a failure to reach it.
std::string addressHost(const std::string& address) {
    // The text after "://" (or from the start) up to the first '/', '?' or '#' is cut after its
    // last '@', so "u@h:8443" gives "h:8443"; with none of '/', '?' or '#' the whole rest is
    // taken.
    const std::size_t scheme = address.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = address.find_first_of("/?#", start);
    std::string host = address.substr(start, end == std::string::npos ? end : end - start);
    const std::size_t credentials = host.rfind('@');
    return credentials == std::string::npos ? host : host.substr(credentials + 1);
}

}  // namespace

RobotExchange postToRobot(const RobotSettings& robot, std::string_view body, std::int64_t unixMs,
                          const RobotPostOptions& options) {
    RobotExchange exchange;
    const SignedRequest request =
        signRobotRequest(robot.kind, robot.address, robot.secret, body, unixMs);
    if (!request.ok) {
        // The unsigned body is never sent; the answer is classed permanent.
        exchange.answer = RobotAnswer{
            RobotOutcome::kPermanent, false, 0,
            reinterpret_cast<const char*>(u8"无法签名: 请检查密钥 (cannot sign the message)")};
        return exchange;
    }
    HttpRequestOptions http;
    http.method = kHttpPost;
    http.bodyBytesIn = request.body;
    http.extraHeaders = "Content-Type: application/json; charset=utf-8";
    http.completeHeaders = false;
    http.mergeCookies = false;
    http.noRedirect = true;
    http.timeoutSeconds = kPhaseTimeoutSeconds;
    http.deadlineSeconds = kDeadlineSeconds;
    http.maxAnswerBytes = kAnswerLimit;
    http.caFile = options.caFile;
    http.session = options.session;
    http.stop = options.stop;
    HttpResponse response;
    httpRequest(request.url, http, &response);
    // Status and body are kept only for a whole answer; otherwise the engine's status text, turned
    // from GBK to UTF-8, is the failure.
    exchange.reply.answered = answeredWhole(response);
    if (exchange.reply.answered) {
        exchange.reply.httpStatus = statusCodeOf(response.statusText);
        exchange.reply.body = std::move(response.bodyBytes);
    } else {
        exchange.reply.failureText = gbkToUtf8(response.statusText);
    }
    // Read as received; only what the user may see is masked, before anything is cut.
    const AnswerWording wording{addressHost(robot.address), [&robot](std::string_view text) {
                                    return withoutRobotSecrets(robot, text);
                                }};
    exchange.answer = classifyRobotReply(robot.kind, exchange.reply, wording);
    // Masking the stored reply only after classification leaves classifyRobotReply the bytes as
    // received.
    exchange.reply.body = withoutRobotSecrets(robot, exchange.reply.body);
    exchange.reply.failureText = withoutRobotSecrets(robot, exchange.reply.failureText);
    return exchange;
}

std::string withoutRobotSecrets(const RobotSettings& robot, std::string_view text) {
    // The credential derived from the robot's kind and address is masked first, then the secret.
    std::string cleaned(text);
    maskEveryOccurrence(cleaned, robotCredential(robot.kind, robot.address));
    maskEveryOccurrence(cleaned, robot.secret);
    return cleaned;
}

}  // namespace veltrane
