#include "tools/sim/sim_scenario.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace veltrane::sim {
namespace {

std::string trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool parseInteger(const std::string& text, long long low, long long high, long long& value) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

bool parseFlag(const std::string& text, bool& value) {
    if (text.empty() || text == "yes" || text == "true" || text == "on" || text == "1") {
        value = true;
        return true;
    }
    if (text == "no" || text == "false" || text == "off" || text == "0") {
        value = false;
        return true;
    }
    return false;
}

bool parseSubstitute(const std::string& text, SimSubstitute& value) {
    static const std::map<std::string, SimSubstitute> kNames = {
        {"none", SimSubstitute::None},
        {"verify_page", SimSubstitute::VerifyPage},
        {"busy", SimSubstitute::Busy},
        {"no_order", SimSubstitute::NoOrder},
    };
    const auto it = kNames.find(text);
    if (it == kNames.end()) {
        return false;
    }
    value = it->second;
    return true;
}

constexpr long long kIntMax = std::numeric_limits<int>::max();

bool applyFaultKey(SimFault& fault, const std::string& key, const std::string& value,
                   std::string& error) {
    long long number = 0;
    bool ok = true;
    if (key == "delay_ms") {
        ok = parseInteger(value, 0, kIntMax, number);
        fault.delayMs = static_cast<int>(number);
    } else if (key == "status") {
        ok = parseInteger(value, 100, 599, number);
        fault.status = static_cast<int>(number);
    } else if (key == "times") {
        ok = parseInteger(value, -1, kIntMax, number);
        fault.times = static_cast<int>(number);
    } else if (key == "pad_bytes") {
        ok = parseInteger(value, 0, 1LL << 32, number);
        fault.padBytes = static_cast<std::size_t>(number);
    } else if (key == "reset") {
        ok = parseFlag(value, fault.reset);
    } else if (key == "garbage") {
        ok = parseFlag(value, fault.garbage);
    } else if (key == "truncate") {
        ok = parseFlag(value, fault.truncate);
    } else if (key == "throttle") {
        ok = parseFlag(value, fault.throttle);
    } else if (key == "endless_total") {
        ok = parseFlag(value, fault.endlessTotal);
    } else if (key == "substitute") {
        ok = parseSubstitute(value, fault.substitute);
    } else if (key == "page_orders") {
        ok = parseInteger(value, 0, 1000000, number);
        fault.pageOrders = static_cast<int>(number);
    } else if (key == "stated_total") {
        ok = parseInteger(value, 0, 1LL << 40, number);
        fault.statedTotal = number;
    } else {
        error = "unknown fault key '" + key + "'";
        return false;
    }
    if (!ok) {
        error = "bad value '" + value + "' for " + key;
    }
    return ok;
}

bool parseEndpoints(const std::string& name, std::vector<SimEndpoint>& endpoints) {
    endpoints.clear();
    if (name == "all") {
        endpoints.assign(std::begin(kAllEndpoints), std::end(kAllEndpoints));
        return true;
    }
    SimEndpoint endpoint;
    if (!endpointFromName(name, endpoint)) {
        return false;
    }
    endpoints.push_back(endpoint);
    return true;
}

bool parsePositions(const std::string& text, std::vector<int>& positions) {
    positions.clear();
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        long long position = 0;
        if (!parseInteger(trim(item), 1, kIntMax, position)) {
            return false;
        }
        positions.push_back(static_cast<int>(position));
    }
    return true;
}

bool applyServerKey(SimConfig& config, const std::string& key, const std::string& value,
                    std::string& error) {
    long long number = 0;
    bool ok = true;
    if (key == "seed") {
        ok = parseInteger(value, 0, std::numeric_limits<long long>::max(), number);
        config.seed = static_cast<std::uint64_t>(number);
    } else if (key == "session_seconds") {
        ok = parseInteger(value, 0, kIntMax, number);
        config.sessionSeconds = static_cast<int>(number);
    } else if (key == "counter_start") {
        ok = parseInteger(value, 0, std::numeric_limits<long long>::max() / 2, number);
        config.counterStart = number;
    } else if (key == "base_time") {
        ok = parseInteger(value, 0, 1LL << 40, number);
        config.baseTime = number;
    } else if (key == "port") {
        ok = parseInteger(value, 0, 65535, number);
        config.port = static_cast<int>(number);
    } else if (key == "tls_dir") {
        config.tlsDir = value;
    } else if (key == "robot_rates") {
        ok = parseFlag(value, config.robotRates);
    } else {
        error = "unknown setting '" + key + "'";
        return false;
    }
    if (!ok) {
        error = "bad value '" + value + "' for " + key;
    }
    return ok;
}

bool applyShopKey(SimShopSpec& shop, const std::string& key, const std::string& value,
                  std::string& error) {
    long long number = 0;
    bool ok = true;
    if (key == "mall_id") {
        ok = parseInteger(value, 1, 999999999999LL, number);
        shop.mallId = number;
    } else if (key == "orders") {
        ok = parseInteger(value, 0, 1000000, number);
        shop.orderCount = static_cast<int>(number);
    } else if (key == "null_details") {
        ok = parsePositions(value, shop.nullDetails);
    } else if (key == "session") {
        ok = value == "expired" || value == "valid";
        shop.sessionExpired = value == "expired";
    } else {
        error = "unknown shop key '" + key + "'";
        return false;
    }
    if (!ok) {
        error = "bad value '" + value + "' for " + key;
    }
    return ok;
}

bool applyRobotKey(SimRobotSpec& robot, const std::string& key, const std::string& value,
                   std::string& error) {
    bool ok = true;
    if (key == "kind") {
        ok = robotKindFromName(value, robot.kind);
    } else if (key == "credential") {
        ok = !value.empty() && value.find_first_of(" /?&#%+") == std::string::npos;
        robot.credential = value;
    } else if (key == "secret") {
        robot.secret = value;
    } else if (key == "keyword") {
        robot.keyword = value;
    } else if (key == "ip_refused") {
        ok = parseFlag(value, robot.ipRefused);
    } else {
        error = "unknown robot key '" + key + "'";
        return false;
    }
    if (!ok) {
        error = "bad value '" + value + "' for " + key;
    }
    return ok;
}

}  // namespace

bool parseScenario(const std::string& text, SimConfig& config, std::string& error) {
    enum class Section { Server, Shop, Fault, Robot };
    Section section = Section::Server;
    std::vector<SimEndpoint> faultEndpoints;
    bool shopsGiven = false;
    bool robotsGiven = false;
    std::stringstream stream(text);
    std::string rawLine;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(stream, rawLine)) {
        ++lineNumber;
        std::string line = trim(rawLine);
        if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) {
            line = trim(line.substr(3));
        }
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                return fail("section header without ']'");
            }
            const std::string header = trim(line.substr(1, line.size() - 2));
            const std::size_t space = header.find(' ');
            const std::string kind = header.substr(0, space);
            const std::string name = space == std::string::npos ? "" : trim(header.substr(space));
            if (kind == "server" && name.empty()) {
                section = Section::Server;
            } else if (kind == "shop" && !name.empty()) {
                if (!shopsGiven) {
                    config.shops.clear();
                    shopsGiven = true;
                }
                for (const SimShopSpec& existing : config.shops) {
                    if (existing.name == name) {
                        return fail("shop '" + name + "' given twice");
                    }
                }
                config.shops.push_back(SimShopSpec{});
                config.shops.back().name = name;
                section = Section::Shop;
            } else if (kind == "robot" && !name.empty()) {
                if (!robotsGiven) {
                    config.robots.clear();
                    robotsGiven = true;
                }
                config.robots.push_back(SimRobotSpec{});
                config.robots.back().name = name;
                section = Section::Robot;
            } else if (kind == "fault" && parseEndpoints(name, faultEndpoints)) {
                for (SimEndpoint endpoint : faultEndpoints) {
                    config.faults[endpoint] = SimFault{};
                }
                section = Section::Fault;
            } else {
                return fail("unknown section [" + header + "]");
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::string key = trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        std::string what;
        bool ok = false;
        switch (section) {
            case Section::Server:
                ok = eq != std::string::npos && applyServerKey(config, key, value, what);
                break;
            case Section::Shop:
                ok = eq != std::string::npos && applyShopKey(config.shops.back(), key, value, what);
                break;
            case Section::Robot:
                ok = eq != std::string::npos &&
                     applyRobotKey(config.robots.back(), key, value, what);
                break;
            case Section::Fault:
                ok = true;
                for (SimEndpoint endpoint : faultEndpoints) {
                    ok = ok && applyFaultKey(config.faults[endpoint], key, value, what);
                }
                break;
        }
        if (!ok) {
            return fail(what.empty() ? "expected key = value" : what);
        }
    }
    for (const SimRobotSpec& robot : config.robots) {
        if (robot.credential.empty()) {
            error = "robot '" + robot.name + "' has no credential";
            return false;
        }
    }
    return true;
}

bool loadScenarioFile(const std::string& path, SimConfig& config, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream content;
    content << file.rdbuf();
    if (!parseScenario(content.str(), config, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool parseFaultSpec(const std::string& spec, std::vector<SimEndpoint>& endpoints, SimFault& fault,
                    std::string& error) {
    const std::size_t colon = spec.find(':');
    if (colon == std::string::npos || !parseEndpoints(spec.substr(0, colon), endpoints)) {
        error = "fault '" + spec +
                "': expected ENDPOINT:key[=value],… with ENDPOINT one of "
                "home, mall, list, detail, counter, store, wecom, dingtalk, feishu, all";
        return false;
    }
    fault = SimFault{};
    std::stringstream items(spec.substr(colon + 1));
    std::string item;
    while (std::getline(items, item, ',')) {
        const std::size_t eq = item.find('=');
        const std::string key = trim(item.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(item.substr(eq + 1));
        std::string what;
        if (!applyFaultKey(fault, key, value, what)) {
            error = "fault '" + spec + "': " + what;
            return false;
        }
    }
    return true;
}

}  // namespace veltrane::sim
