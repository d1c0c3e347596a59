// One regular expression run over one GBK text, its matches and capture
// groups handed out by 1-based number.
//
// The rules are those of the classic VBScript regular-expression object:
//  - flags of `execute`: letter case ignored, "^" and "$" matching at line
//    breaks, and all matches collected, unless told otherwise;
//  - "." matches any character but a line feed (a carriage return included);
//    there is no switch that makes it match a line feed;
//  - "^" and "$" in multi-line mode match after and before every "\n" and
//    "\r"; otherwise only at the very start and the very end of the text (not
//    before a final line break);
//  - "\w", "\d", "\s" and "\b" know ASCII characters only;
//  - "\uhhhh" is a Unicode character, a back reference to a group that has not
//    matched matches the empty text, "[]" matches nothing and "[^]" anything;
//  - after an empty match the next search starts one character further on.
// GBK pattern and subject are matched as Unicode (converted to UTF-8), so a
// class or a "." always takes a whole Chinese character; the texts handed out
// are GBK again.
//
// A pattern that does not compile makes `execute` give false; so does "\C"
// (one byte of a character), which is refused. A run that
// exceeds the engine's limits on backtracking (a pathological pattern over a
// large answer) ends there: the matches found before it stand, no more follow.
//
// A matcher is not meant to be shared between threads while it runs; copies
// are independent (the compiled pattern is shared, read-only).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace veltrane {

class PatternMatcher {
  public:
    PatternMatcher();
    ~PatternMatcher();
    PatternMatcher(const PatternMatcher& other);
    PatternMatcher& operator=(const PatternMatcher& other);
    PatternMatcher(PatternMatcher&& other) noexcept;
    PatternMatcher& operator=(PatternMatcher&& other) noexcept;

    // Runs pattern over subject and keeps the matches. With quoteEscape every
    // "#引号" of the pattern stands for a double quote. True when the pattern
    // compiled (even when nothing matched); false leaves no matches. Running
    // the same pattern with the same flags again reuses the compiled form.
    bool execute(std::string_view pattern, std::string_view subject, bool caseSensitive = false,
                 bool multiLine = true, bool global = true, bool quoteEscape = false);

    // The pattern of the last `execute` (after "#引号" replacement); empty
    // before the first.
    std::string patternText() const;

    // The subject of the last `execute` with every match replaced by
    // replacement, in which "$1".."$99" stand for a group, "$&" for the match,
    // "$`" and "$'" for the text before and after it and "$$" for "$". Empty
    // when the last `execute` failed or there was none.
    std::string replace(std::string_view replacement) const;

    // Number of matches of the last `execute`; 0 when it failed.
    int matchCount() const;

    // Text of match `match` (1-based); empty outside 1..matchCount().
    std::string matchText(int match) const;

    // Capture group `group` (1-based) of match `match` (1-based); empty for a
    // number beyond the existing ones and for a group that took no part.
    std::string submatchText(int match, int group) const;

    // Number of capture groups of the pattern when there is a first match,
    // else 0.
    int submatchCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrane
