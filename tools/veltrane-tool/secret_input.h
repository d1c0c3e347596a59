// A secret typed or piped into standard input (`robot add NAME - --secret -`: a robot's
// address, which holds its key, and its signing secret), so that it never stands on the command
// line, where every user of the machine can read it in the process list and the shell keeps it.
// One line is read; its line end ("\n" or "\r\n") is dropped. When standard input is a terminal,
// a prompt goes to `prompt` and the typing is not echoed (the terminal's mode is restored
// before returning). The secret is never written anywhere by this function.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace veltrane::tool {

// The longest line taken as a secret; a longer one is refused rather than cut.
inline constexpr std::size_t kSecretLineCap = 4096;

// The line read from file descriptor `fd`, or nothing with `problem` set (English, no secret
// in it) when it cannot be read, is empty or is longer than kSecretLineCap. `what` ("secret",
// "address") names it in the prompt and the problems.
std::optional<std::string> readSecretLine(int fd, std::ostream& prompt, std::string& problem,
                                          std::string_view what = "secret");

}  // namespace veltrane::tool
