#include "push/robot_post.h"

#include <cstdlib>

#include "net/http_request.h"
#include "push/robot_address.h"
#include "push/robot_signing.h"
#include "text/charset.h"

namespace veltrane {
namespace {

constexpr int kPhaseTimeoutSeconds = 15;
constexpr int kDeadlineSeconds = 30;
constexpr std::size_t kAnswerLimit = std::size_t{1} << 20;

int statusCodeOf(const std::string& statusText) {
    return std::atoi(statusText.c_str());
}

void maskAll(std::string& text, const std::string& secret) {
    if (secret.empty()) {
        return;
    }
    const std::string mask = maskSecret(secret);
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + mask.size())) {
        text.replace(at, secret.size(), mask);
    }
}

}  // namespace

RobotExchange postToRobot(const RobotSettings& robot, std::string_view body, std::int64_t unixMs,
                          const RobotPostOptions& options) {
    RobotExchange exchange;
    const SignedRequest request =
        signRobotRequest(robot.kind, robot.address, robot.secret, body, unixMs);
    if (!request.ok) {
        exchange.answer =
            RobotAnswer{RobotOutcome::kPermanent, false, 0, "cannot sign the message"};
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
    exchange.reply.answered = answeredWhole(response);
    if (exchange.reply.answered) {
        exchange.reply.httpStatus = statusCodeOf(response.statusText);
        exchange.reply.body = std::move(response.bodyBytes);
    } else {
        exchange.reply.failureText = gbkToUtf8(response.statusText);
    }
    // Read as received; only what the user may see is masked.
    exchange.answer = classifyRobotReply(robot.kind, exchange.reply);
    exchange.reply.body = withoutRobotSecrets(robot, exchange.reply.body);
    exchange.answer.message = withoutRobotSecrets(robot, exchange.answer.message);
    return exchange;
}

std::string withoutRobotSecrets(const RobotSettings& robot, std::string_view text) {
    std::string cleaned(text);
    maskAll(cleaned, robotCredential(robot.kind, robot.address));
    maskAll(cleaned, robot.secret);
    return cleaned;
}

}  // namespace veltrane
