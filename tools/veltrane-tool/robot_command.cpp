// veltrane-tool robot: the team-chat robots of a data folder (db/机器人.cfg, push/robot_admin.h).
//
//   robot add [--data-dir DIR] NAME -|ADDRESS [--kind wecom|dingtalk|feishu] [--secret -|SECRET]
//                                    "-" reads the address, "--secret -" the secret from
//                                    standard input (a line each, the address first, not echoed
//                                    on a terminal), out of the process list and shell history
//   robot change [--data-dir DIR] NAME [--address -|ADDRESS] [--kind K] [--secret -|SECRET]
//                                    changes the robot in place; what waits for it stays
//   robot list [--data-dir DIR]      name, kind, masked address, masked secret, last result
//   robot remove [--data-dir DIR] NAME  also drops what waits for it, and says how much
//   robot test [--data-dir DIR] NAME  sends a check message, prints the platform's answer
//
// Addresses and secrets are never printed unmasked, also not in errors. `test` exits 0 only
// when the platform confirmed the message; every failure (a robot file that cannot be read
// among them) exits 1, a wrong command line 2.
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
    "robot add [--data-dir DIR] NAME - [--kind wecom|dingtalk|feishu] [--secret -]\n"
    "       veltrane-tool robot change [--data-dir DIR] NAME [--address -] [--kind K] "
    "[--secret -]\n"
    "       veltrane-tool robot list|remove NAME|test NAME [--data-dir DIR]\n"
    "- reads the address, --secret - the signing secret from standard input (the address's\n"
    "line first), keeping them out of the process list and the shell history; an address or\n"
    "secret on the command line also works, but any user of the machine can read it there";

struct RobotCommandLine {
    std::optional<std::string> folder;
    std::optional<std::string> kind;
    std::optional<std::string> secret;
    std::optional<std::string> address;  // change only
    std::vector<std::string> words;      // action, then its arguments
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
        !takeOption(rest, "--secret", line.secret) ||
        !takeOption(rest, "--address", line.address)) {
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
    if (line.words.size() != words || line.kind || line.secret || line.address) {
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

// `value`, or for "-" one line of standard input (`what` names it in the prompt and problems).
std::optional<std::string> givenOrTyped(const std::string& value, const char* what,
                                        std::ostream& err) {
    if (value != "-") {
        return value;
    }
    std::string problem;
    std::optional<std::string> typed = readSecretLine(STDIN_FILENO, err, problem, what);
    if (!typed) {
        err << "veltrane-tool: " << problem << "\n";
    }
    return typed;
}

// The --kind of the command line: nothing when not given; false when it names no kind.
bool readKind(const RobotCommandLine& line, std::optional<RobotKind>& kind, std::ostream& err) {
    if (line.kind) {
        kind = robotKindFromName(*line.kind);
        if (!kind) {
            err << "veltrane-tool: --kind is wecom, dingtalk or feishu\n";
            return false;
        }
    }
    return true;
}

// The robot's name from the command line (UTF-8) in GBK; nothing, with the problem written,
// when it is no UTF-8 text.
std::optional<std::string> robotName(const std::string& word, std::ostream& err) {
    std::string name = utf8ToGbk(word);
    if (gbkToUtf8(name) != word) {
        fail(err, "机器人名称不是有效的 UTF-8 文字");
        return std::nullopt;
    }
    return name;
}

std::string robotSummary(const RobotSettings& robot) {
    return terminalField(robot.name) + " (" + std::string(robotKindName(robot.kind)) + ", " +
           terminalField(maskedRobotAddress(robot.kind, robot.address)) +
           (robot.secret.empty() ? "" : ", signed") + ")";
}

void warn(std::ostream& err, const std::string& gbkWarning) {
    if (!gbkWarning.empty()) {
        err << "veltrane-tool: warning: " << escapeControls(gbkToUtf8(gbkWarning), false) << "\n";
    }
}

int addCommand(const RobotCommandLine& line, std::ostream& out, std::ostream& err) {
    std::optional<RobotKind> kind;
    if (line.words.size() != 3 || line.address) {
        return usageError(err, kUsage);
    }
    if (!readKind(line, kind, err)) {
        return kExitUsage;
    }
    const std::optional<PushPaths> paths = pushPaths(line, true, err);
    const std::optional<std::string> name = paths ? robotName(line.words[1], err) : std::nullopt;
    if (!name) {
        return kExitFailure;
    }
    const std::optional<std::string> address = givenOrTyped(line.words[2], "address", err);
    const std::optional<std::string> secret =
        address ? givenOrTyped(line.secret.value_or(""), "secret", err) : std::nullopt;
    if (!secret) {
        return kExitFailure;
    }
    const RobotAddition added = addRobot(*paths, *name, *address, kind, *secret);
    if (!added.robot) {
        return fail(err, added.problem);
    }
    out << "added " << robotSummary(*added.robot) << "\n";
    warn(err, added.warning);
    return kExitOk;
}

int changeCommand(const RobotCommandLine& line, std::ostream& out, std::ostream& err) {
    RobotEdit edit;
    if (line.words.size() != 2 || (!line.address && !line.kind && !line.secret)) {
        return usageError(err, kUsage);
    }
    if (!readKind(line, edit.kind, err)) {
        return kExitUsage;
    }
    const std::optional<PushPaths> paths = pushPaths(line, false, err);
    const std::optional<std::string> name = paths ? robotName(line.words[1], err) : std::nullopt;
    if (!name) {
        return kExitFailure;
    }
    if (line.address && !(edit.pasted = givenOrTyped(*line.address, "address", err))) {
        return kExitFailure;
    }
    if (line.secret && !(edit.secret = givenOrTyped(*line.secret, "secret", err))) {
        return kExitFailure;
    }
    const RobotChange changed = changeRobot(*paths, *name, edit);
    if (!changed.robot) {
        return fail(err, changed.problem);
    }
    out << "changed " << robotSummary(*changed.robot);
    if (changed.droppedMessages > 0) {
        out << "; " << changed.droppedMessages << " waiting messages in the old kind's format "
            << "dropped, queued again from the order journal by the next push or update";
    }
    out << "\n";
    warn(err, changed.warning);
    return kExitOk;
}

int listCommand(const RobotCommandLine& line, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    const std::optional<PushPaths> paths = openForCommand(line, 1, err, exitCode);
    if (!paths) {
        return exitCode;
    }
    std::string problem;
    const std::optional<std::vector<RobotListing>> robots = listRobots(*paths, &problem);
    if (!robots) {
        return fail(err, problem);
    }
    for (const RobotListing& robot : *robots) {
        out << terminalField(robot.name) << "\t" << robotKindName(robot.kind) << "\t"
            << terminalField(robot.maskedAddress) << "\t"
            << (robot.maskedSecret.empty() ? "-" : terminalField(robot.maskedSecret)) << "\t"
            << terminalField(robot.readable ? resultText(robot.last) : robot.fault) << "\n";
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
    const RobotRemoval removal = removeRobot(*paths, name);
    const std::string dropped = std::to_string(removal.droppedMessages) + " waiting messages";
    switch (removal.result) {
        case RobotRemoveResult::kRemoved:
            out << "removed " << terminalField(name) << " and " << dropped << " for it\n";
            return kExitOk;
        case RobotRemoveResult::kUnknown:
            if (removal.droppedMessages > 0) {
                out << "removed " << dropped << " for " << terminalField(name)
                    << ", no longer a robot\n";
                return kExitOk;
            }
            return fail(err, "没有名为 " + name + " 的机器人");
        case RobotRemoveResult::kDamaged:
            return fail(err, removal.problem);
        case RobotRemoveResult::kWriteFailed:
            break;
    }
    return fail(err, "机器人设置或推送队列无法写入：请检查数据文件夹");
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
        return fail(err, check.problem);
    }
    // The platform's own answer when there is one; a failure to reach it is told once, in the
    // answer's words below (which carry the transfer's own text).
    const RobotReply& reply = check.exchange.reply;
    if (reply.answered) {
        out << "HTTP " << reply.httpStatus << " " << escapeControls(reply.body, false) << "\n";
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
    if (action == "change") {
        return changeCommand(*line, out, err);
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
