// The entry point every fuzz target defines (the libFuzzer convention, which AFL++ and
// other engines share), and the check that ends a run when a target finds a broken rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace veltrane::fuzz {

// Aborts with the rule's text when `holds` is false: the engine records the input as a crash.
inline void require(bool holds, const char* rule) {
    if (!holds) {
        std::fprintf(stderr, "broken rule: %s\n", rule);
        std::abort();
    }
}

// Splits a fuzz input into pieces at the byte 0xFF (a byte no GBK or UTF-8 text uses), so
// one input can carry several texts. Missing pieces are empty.
class Pieces {
  public:
    Pieces(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    std::string_view next() {
        const std::size_t cut = rest_.find('\xFF');
        const std::string_view piece = rest_.substr(0, cut);
        rest_ = cut == std::string_view::npos ? std::string_view() : rest_.substr(cut + 1);
        return piece;
    }

  private:
    std::string_view rest_;
};

}  // namespace veltrane::fuzz
