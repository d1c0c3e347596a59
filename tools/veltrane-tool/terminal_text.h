// Texts from outside (shop names, order fields, notices with server text) made safe for a
// terminal: control characters are shown as escapes instead of reaching the terminal, where
// ESC, CSI and friends could retitle the window, move the cursor or hide output.
#pragma once

#include <string>
#include <string_view>

namespace veltrane::tool {

// `utf8` with every control character written as an escape: C0 characters (0x00-0x1F) and
// DEL as "\xHH", the C1 characters U+0080-U+009F as "\u00HH". With `keepLineBreaks`, line feeds
// (and a carriage return right before one) and tabs stay as they are; without it they are
// escaped too. Bytes that are not UTF-8 are written as "\xHH".
std::string escapeControls(std::string_view utf8, bool keepLineBreaks);

}  // namespace veltrane::tool
