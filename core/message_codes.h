// Styles and result codes of the timed message box.
#pragma once

namespace veltrane {

// Style words of the box (button set and icon), as the program uses them.
inline constexpr int kStyleOk = 0;             // one OK button, no icon
inline constexpr int kStyleYesNoWarning = 52;  // Yes and No, exclamation icon
inline constexpr int kStyleOkCancelInfo = 65;  // OK and Cancel, information icon
inline constexpr int kStyleYesNoInfo = 68;     // Yes and No, information icon

// Result: the code of the button that closed the box, minus one.
inline constexpr int kResultOk = 0;
inline constexpr int kResultCancel = 1;
inline constexpr int kResultAbort = 2;
inline constexpr int kResultRetry = 3;
inline constexpr int kResultIgnore = 4;
inline constexpr int kResultYes = 5;
inline constexpr int kResultNo = 6;
// The box closed itself at its time-out (the platform's time-out code 32000, minus one).
// Callers test only kResultYes and kResultOk; this, like every other code, declines.
inline constexpr int kResultTimedOut = 31999;

inline constexpr int kDefaultMessageTimeoutMs = 5000;
// A box that waits for the user's answer and never closes itself (a question whose "yes"
// destroys something).
inline constexpr int kNoMessageTimeout = 0;

}  // namespace veltrane
