// veltrane-sim: the simulated merchant back office as a program.
// Prints its base address as one line on standard output, serves until SIGTERM or SIGINT.

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/sim/sim_scenario.h"
#include "tools/sim/sim_server.h"
#include "veltrane_version.h"

namespace {

using namespace veltrane::sim;

constexpr const char* kUsage =
    "usage: veltrane-sim [options]\n"
    "  --scenario FILE        shops, settings and faults (see tools/sim/README.md)\n"
    "  --port N               port on 127.0.0.1 (default: any free port)\n"
    "  --tls DIR              serve HTTPS; writes ca.pem, server.pem, server.key to DIR\n"
    "  --seed N               seed of the generated data\n"
    "  --rtt-ms N             a wire of N ms round trip: every chunk held N/2 ms each way\n"
    "  --session-seconds N    lifetime of a login session (0: no limit)\n"
    "  --counter-start N      first count of the counter page\n"
    "  --fault SPEC           ENDPOINT:key[=value],... (repeatable), e.g. list:delay_ms=500,\n"
    "                         wecom:throttle,times=2 or feishu:status=503\n"
    "  --cookies-out FILE     write a fresh login per shop: name TAB cookie text\n"
    "  --log                  print every request on standard error\n"
    "  --help                 this text\n"
    "  --version              the program's version\n";

struct Options {
    std::string scenario;
    std::string cookiesOut;
    bool log = false;
    std::vector<std::pair<std::string, std::string>> overrides;  // flag, value, in order
};

bool parseNumber(const std::string& text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && value >= low && value <= high;
}

// Applies a flag that changes the configuration. Returns false with `error` on a bad value.
bool applyOverride(const std::string& flag, const std::string& value, SimConfig& config,
                   std::string& error) {
    long long number = 0;
    if (flag == "--fault") {
        std::vector<SimEndpoint> endpoints;
        SimFault fault;
        if (!parseFaultSpec(value, endpoints, fault, error)) {
            return false;
        }
        for (SimEndpoint endpoint : endpoints) {
            config.faults[endpoint] = fault;
        }
        return true;
    }
    if (flag == "--tls") {
        config.tlsDir = value;
        return true;
    }
    bool ok = false;
    if (flag == "--port") {
        ok = parseNumber(value, 0, 65535, number);
        config.port = static_cast<int>(number);
    } else if (flag == "--seed") {
        ok = parseNumber(value, 0, (1LL << 62), number);
        config.seed = static_cast<std::uint64_t>(number);
    } else if (flag == "--session-seconds") {
        ok = parseNumber(value, 0, 1LL << 30, number);
        config.sessionSeconds = static_cast<int>(number);
    } else if (flag == "--rtt-ms") {
        ok = parseNumber(value, 0, 60000, number);
        config.rttMs = static_cast<int>(number);
    } else if (flag == "--counter-start") {
        ok = parseNumber(value, 0, 1LL << 60, number);
        config.counterStart = number;
    }
    if (!ok) {
        error = "bad value '" + value + "' for " + flag;
    }
    return ok;
}

bool parseArguments(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log") {
            options.log = true;
            continue;
        }
        const bool takesValue = arg == "--scenario" || arg == "--cookies-out" || arg == "--port" ||
                                arg == "--tls" || arg == "--seed" || arg == "--session-seconds" ||
                                arg == "--counter-start" || arg == "--fault" || arg == "--rtt-ms";
        if (!takesValue) {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--scenario") {
            options.scenario = value;
        } else if (arg == "--cookies-out") {
            options.cookiesOut = value;
        } else {
            options.overrides.emplace_back(arg, value);
        }
    }
    return true;
}

// One line per shop: name, TAB, the cookie text of a fresh login. Readable by the owner only.
bool writeCookies(SimServer& server, const std::string& path) {
    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    for (const std::string& name : server.shopNames()) {
        const std::string line = name + "\t" + server.login(name) + "\n";
        ok = ok && std::fputs(line.c_str(), file) >= 0;
    }
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (std::string(argv[i]) == "--version") {
            std::cout << "veltrane-sim " VELTRANE_VERSION "\n";
            return 0;
        }
    }
    if (!parseArguments(argc, argv, options, error)) {
        std::cerr << "veltrane-sim: " << error << "\n" << kUsage;
        return 2;
    }
    SimConfig config;
    if (!options.scenario.empty() && !loadScenarioFile(options.scenario, config, error)) {
        std::cerr << "veltrane-sim: " << error << "\n";
        return 2;
    }
    for (const auto& [flag, value] : options.overrides) {
        if (!applyOverride(flag, value, config, error)) {
            std::cerr << "veltrane-sim: " << error << "\n";
            return 2;
        }
    }

    // The server's threads inherit this mask, so the signals reach sigwait below only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    SimServer server;
    if (options.log) {
        server.setRequestObserver([](const SimRequest& request) {
            std::fprintf(stderr, "%s %s %s -> %d\n", endpointName(request.endpoint),
                         request.method.c_str(), request.target.c_str(), request.status);
        });
    }
    const std::string base = server.start(config);
    if (base.empty()) {
        std::cerr << "veltrane-sim: " << server.lastError() << "\n";
        return 1;
    }
    if (!options.cookiesOut.empty() && !writeCookies(server, options.cookiesOut)) {
        std::cerr << "veltrane-sim: cannot write " << options.cookiesOut << "\n";
        server.stop();
        return 1;
    }
    std::cout << base << std::endl;
    for (const std::string& name : server.shopNames()) {
        std::cerr << "shop: " << name << " (" << server.shop(name)->orders.size()
                  << " waiting orders)\n";
    }
    for (const SimRobotSpec& robot : server.robots()) {
        std::cerr << "robot: " << robot.name << " (" << robotKindName(robot.kind)
                  << "): " << server.robotAddress(robot.name)
                  << (robot.secret.empty() ? "" : "  secret: " + robot.secret)
                  << (robot.keyword.empty() ? "" : "  keyword: " + robot.keyword) << "\n";
    }
    std::cerr << "robot messages: " << base << "/sim/robots\n";
    if (!server.caCertPath().empty()) {
        std::cerr << "CA certificate: " << server.caCertPath() << "\n";
    }

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
