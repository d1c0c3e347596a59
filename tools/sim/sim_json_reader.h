// Reading the JSON bodies robots receive (UTF-8), as strictly as the platforms do: one value,
// valid UTF-8, no trailing commas. Strings keep the length they had on the wire (escaped), the
// form the platforms' byte limits count.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::sim {

struct SimJson {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    std::string text;           // String: decoded; Number: as written
    std::size_t wireBytes = 0;  // String: bytes between the quotes as sent
    std::vector<SimJson> items;
    std::vector<std::pair<std::string, SimJson>> members;

    // The member of an object (nullptr when missing or not an object).
    const SimJson* at(const std::string& name) const;
    // The decoded string of a member, empty when it is missing or no string.
    std::string stringAt(const std::string& name) const;
};

// False for anything that is not exactly one JSON value.
bool readSimJson(const std::string& text, SimJson& value);

}  // namespace veltrane::sim
