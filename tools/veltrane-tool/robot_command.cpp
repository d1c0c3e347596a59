// veltrane-tool robot: the team-chat robots of a data folder (db/机器人.cfg, push/robot_admin.h).
//
//   robot add [--data-dir DIR] NAME ADDRESS [--kind wecom|dingtalk|feishu] [--secret -|SECRET]
//                                    "--secret -" reads it from standard input (one line, not
//                                    echoed on a terminal), out of the process list
//   robot list [--data-dir DIR]      name, kind, masked address, masked secret, last result
//   robot remove [--data-dir DIR] NAME
//   robot test [--data-dir DIR] NAME  sends a check message, prints the platform's answer
//
// Addresses and secrets are never printed unmasked, also not in errors. `test` exits 0 only
// when the platform confirmed the message; every failure exits 1, a wrong command line 2.
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "core/data_directory.h"
#include "core/data_folder_choice.h"
#include "monitor_folder.h"
#include "net/service_addresses.h"
#include "push/push_clock.h"
#include "push/push_paths.h"
#include "push/robot_address.h"
#include "push/robot_admin.h"
#include "secret_input.h"
#include "terminal_text.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_data_folder.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage =
    "robot add [--data-dir DIR] NAME ADDRESS [--kind wecom|dingtalk|feishu] [--secret -]\n"
    "       veltrane-tool robot list|remove NAME|test NAME [--data-dir DIR]\n"
    "--secret - reads the signing secret from standard input, keeping it out of the process\n"
    "list; --secret SECRET also works, but any user of the machine can read it there";

struct RobotCommandLine {
    std::optional<std::string> folder;
    std::optional<std::string> kind;
    std::optional<std::string> secret;
    std::vector<std::string> words;  // action, then its arguments
};

// Takes "--NAME VALUE" or "--NAME=VALUE" out of `args`; false when it is there without a value
// or twice.
bool takeOption(std::vector<std::string>& args, const std::string& name,
                std::optional<std::string>& value) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::optional<std::string> found;
        std::size_t taken = 1;
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                return false;
            }
            found = args[i + 1];
            taken = 2;
        } else if (args[i].starts_with(name + "=")) {
            found = args[i].substr(name.size() + 1);
        } else {
            continue;
        }
        if (value) {
            return false;
        }
        value = found;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i + taken));
        --i;
    }
    return true;
}

std::optional<RobotCommandLine> readCommandLine(std::span<const std::string> args) {
    RobotCommandLine line;
    std::vector<std::string> rest(args.begin(), args.end());
    if (!takeDataDirOption(rest, line.folder) || !takeOption(rest, "--kind", line.kind) ||
        !takeOption(rest, "--secret", line.secret)) {
        return std::nullopt;
    }
    for (const std::string& word : rest) {
        if (word.starts_with("--")) {
            return std::nullopt;
        }
    }
    line.words = std::move(rest);
    return line;
}

// The push files of the folder; with `create`, the db folder is laid out first.
std::optional<PushPaths> pushPaths(const RobotCommandLine& line, bool create, std::ostream& err) {
    const auto folder = resolveToolDataFolder(line.folder, create, err);
    if (!folder) {
        return std::nullopt;
    }
    if (create && prepareDataDirectory(pathToGbk(*folder)).status != DataDirectoryStatus::kReady) {
        err << "veltrane-tool: " << gbkToUtf8(dataFolderFailedMessage().text) << "\n";
        return std::nullopt;
    }
    return pushPathsIn(pathToGbk(*folder));
}

// For list, remove and test: `words` words and no --kind or --secret, then the folder's push
// files. Nothing, with `exitCode` set, on a wrong command line or a missing folder.
std::optional<PushPaths> openForCommand(const RobotCommandLine& line, std::size_t words,
                                        std::ostream& err, int& exitCode) {
    if (line.words.size() != words || line.kind || line.secret) {
        exitCode = usageError(err, kUsage);
        return std::nullopt;
    }
    std::optional<PushPaths> paths = pushPaths(line, false, err);
    exitCode = paths ? kExitOk : kExitFailure;
    return paths;
}

int fail(std::ostream& err, const std::string& gbkProblem) {
    err << "veltrane-tool: " << escapeControls(gbkToUtf8(gbkProblem), false) << "\n";
    return kExitFailure;
}

std::string resultText(const RobotResult& result) {
    std::string text(robotStateText(result.state));
    if (!result.message.empty()) {
        text += ": " + result.message;
    }
    if (!result.time.empty()) {
        text += " (" + result.time + ")";
    }
    return text;
}

int addCommand(const RobotCommandLine& line, std::ostream& out, std::ostream& err) {
    if (line.words.size() != 3) {
        return usageError(err, kUsage);
    }
    std::optional<RobotKind> kind;
    if (line.kind) {
        kind = robotKindFromName(*line.kind);
        if (!kind) {
            err << "veltrane-tool: --kind is wecom, dingtalk or feishu\n";
            return kExitUsage;
        }
    }
    const std::optional<PushPaths> paths = pushPaths(line, true, err);
    if (!paths) {
        return kExitFailure;
    }
    const std::string name = utf8ToGbk(line.words[1]);
    if (gbkToUtf8(name) != line.words[1]) {
        return fail(err, "机器人名称不是有效的 UTF-8 文字");
    }
    std::string secret = line.secret.value_or("");
    if (secret == "-") {
        std::string problem;
        const std::optional<std::string> typed = readSecretLine(STDIN_FILENO, err, problem);
        if (!typed) {
            err << "veltrane-tool: " << problem << "\n";
            return kExitFailure;
        }
        secret = *typed;
    }
    const RobotAddition added = addRobot(*paths, name, line.words[2], kind, secret);
    if (!added.robot) {
        return fail(err, added.problem);
    }
    const RobotSettings& robot = *added.robot;
    out << "added " << terminalField(robot.name) << " (" << robotKindName(robot.kind) << ", "
        << maskedRobotAddress(robot.kind, robot.address) << (robot.secret.empty() ? "" : ", signed")
        << ")\n";
    return kExitOk;
}

int listCommand(const RobotCommandLine& line, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    const std::optional<PushPaths> paths = openForCommand(line, 1, err, exitCode);
    if (!paths) {
        return exitCode;
    }
    const std::optional<std::vector<RobotListing>> robots = listRobots(*paths);
    if (!robots) {
        return fail(err, "机器人设置无法读取");
    }
    for (const RobotListing& robot : *robots) {
        out << terminalField(robot.name) << "\t" << robotKindName(robot.kind) << "\t"
            << robot.maskedAddress << "\t"
            << (robot.maskedSecret.empty() ? "-" : robot.maskedSecret) << "\t"
            << (robot.readable ? terminalField(resultText(robot.last))
                               : terminalField("设置无法读取：请删除后重新添加"))
            << "\n";
    }
    return kExitOk;
}

int removeCommand(const RobotCommandLine& line, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    const std::optional<PushPaths> paths = openForCommand(line, 2, err, exitCode);
    if (!paths) {
        return exitCode;
    }
    const std::string name = utf8ToGbk(line.words[1]);
    switch (removeRobot(*paths, name)) {
        case RobotRemoveResult::kRemoved:
            out << "removed " << terminalField(name) << "\n";
            return kExitOk;
        case RobotRemoveResult::kUnknown:
            return fail(err, "没有名为 " + name + " 的机器人");
        case RobotRemoveResult::kWriteFailed:
            break;
    }
    return fail(err, "机器人设置无法写入：请检查数据文件夹");
}

const char* outcomeWord(RobotOutcome outcome) {
    switch (outcome) {
        case RobotOutcome::kDelivered:
            return "delivered";
        case RobotOutcome::kRetry:
            return "not delivered (would be tried again)";
        case RobotOutcome::kPermanent:
            return "refused";
    }
    return "";
}

int testCommand(const RobotCommandLine& line, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    const std::optional<PushPaths> paths = openForCommand(line, 2, err, exitCode);
    if (!paths) {
        return exitCode;
    }
    const std::string name = utf8ToGbk(line.words[1]);
    SystemPushClock clock;
    const RobotPostOptions options{loadServiceAddresses(paths->settings).caFile, nullptr, {}};
    const RobotCheck check = checkRobot(*paths, name, clock, options);
    if (check.status == RobotCheckStatus::kUnknownRobot) {
        return fail(err, "没有名为 " + name + " 的机器人");
    }
    if (check.status == RobotCheckStatus::kUnreadable) {
        return fail(err, "机器人设置无法读取：请删除后重新添加");
    }
    const RobotReply& reply = check.exchange.reply;
    if (reply.answered) {
        out << "HTTP " << reply.httpStatus << " " << escapeControls(reply.body, false) << "\n";
    } else {
        out << escapeControls(reply.failureText, false) << "\n";
    }
    const RobotAnswer& answer = check.exchange.answer;
    out << outcomeWord(answer.outcome)
        << (answer.outcome == RobotOutcome::kDelivered
                ? ""
                : ": " + escapeControls(answer.message, false))
        << "\n";
    if (!check.recorded) {
        err << "veltrane-tool: the result could not be written to the robot settings\n";
    }
    return answer.outcome == RobotOutcome::kDelivered && check.recorded ? kExitOk : kExitFailure;
}

}  // namespace

int runRobotCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const std::optional<RobotCommandLine> line = readCommandLine(args);
    if (!line || line->words.empty()) {
        return usageError(err, kUsage);
    }
    const std::string& action = line->words[0];
    if (action == "add") {
        return addCommand(*line, out, err);
    }
    if (action == "list") {
        return listCommand(*line, out, err);
    }
    if (action == "remove") {
        return removeCommand(*line, out, err);
    }
    if (action == "test") {
        return testCommand(*line, out, err);
    }
    return usageError(err, kUsage);
}

}  // namespace veltrane::tool
