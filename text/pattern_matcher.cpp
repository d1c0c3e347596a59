#include "text/pattern_matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "text/charset.h"

namespace veltrane {

namespace {

constexpr std::string_view kQuoteToken = "#引号";

// Bounds of one run: a pathological pattern over a large answer stops here
// instead of backtracking for minutes.
constexpr uint32_t kMatchLimit = 5'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// "\C" (one code unit) is refused: it would split a character of the UTF-8 subject, which the
// engine, told not to check UTF, does not survive.
constexpr uint32_t kFixedOptions = PCRE2_UTF | PCRE2_NO_UTF_CHECK | PCRE2_MATCH_UNSET_BACKREF |
                                   PCRE2_ALLOW_EMPTY_CLASS | PCRE2_ALT_BSUX |
                                   PCRE2_NEVER_BACKSLASH_C;

// Contexts are read-only once made and shared by every matcher.
const pcre2_compile_context* compileContext() {
    static pcre2_compile_context* const context = [] {
        pcre2_compile_context* c = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(c, PCRE2_NEWLINE_ANYCRLF);
        pcre2_set_bsr(c, PCRE2_BSR_ANYCRLF);
        return c;
    }();
    return context;
}

const pcre2_match_context* matchContext() {
    static pcre2_match_context* const context = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(c, kMatchLimit);
        pcre2_set_depth_limit(c, kDepthLimit);
        pcre2_set_heap_limit(c, kHeapLimitKiB);
        return c;
    }();
    return context;
}

struct CompiledPattern {
    pcre2_code* code = nullptr;
    uint32_t groups = 0;
    ~CompiledPattern() { pcre2_code_free(code); }
};

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

std::string replaceQuoteTokens(std::string_view pattern) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = pattern.find(kQuoteToken); at != std::string_view::npos;
         at = pattern.find(kQuoteToken, from)) {
        out.append(pattern.substr(from, at - from));
        out += '"';
        from = at + kQuoteToken.size();
    }
    out.append(pattern.substr(from));
    return out;
}

// The classic engine's "." matches everything but a line feed, a carriage
// return included, while "^" and "$" see both as line ends. The engine's
// newline setting serves the anchors; every "." outside a class becomes a
// class that excludes the line feed only.
std::string dotsExcludeLineFeedOnly(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 16);
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            out += c;
            out += pattern[++i];
        } else if (inClass) {
            out += c;
            inClass = c != ']';
        } else if (c == '[') {
            out += c;
            // A "]" right after "[" or "[^" closes the class at once ("[]"
            // matches nothing, "[^]" anything).
            if (i + 1 < pattern.size() && pattern[i + 1] == '^') {
                out += pattern[++i];
            }
            if (i + 1 < pattern.size() && pattern[i + 1] == ']') {
                out += pattern[++i];
            } else {
                inClass = true;
            }
        } else if (c == '.') {
            out += "[^\\n]";
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t utf8Length(unsigned char lead) {
    if (lead < 0xC0) {
        return 1;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

struct PatternMatcher::Impl {
    bool hasRun = false;
    bool compiled = false;  // the last `execute` compiled its pattern
    std::string pattern;    // GBK, as run
    uint32_t options = 0;
    bool global = true;
    std::shared_ptr<const CompiledPattern> code;
    MatchData matchData;              // belongs to `code`; never shared between matchers
    std::string subject;              // UTF-8
    std::vector<PCRE2_SIZE> offsets;  // (groups + 1) start/end pairs per match
    int matches = 0;

    Impl() = default;
    Impl(const Impl& o)
        : hasRun(o.hasRun),
          compiled(o.compiled),
          pattern(o.pattern),
          options(o.options),
          global(o.global),
          code(o.code),
          subject(o.subject),
          offsets(o.offsets),
          matches(o.matches) {}

    std::size_t pairsPerMatch() const { return code ? code->groups + 1 : 1; }

    // The UTF-8 text of pair `pair` of match `match` (both 0-based), or
    // nothing when it does not exist or took no part.
    std::optional<std::string_view> piece(int match, std::size_t pair) const {
        if (match < 0 || match >= matches || pair >= pairsPerMatch()) {
            return std::nullopt;
        }
        const PCRE2_SIZE* p = &offsets[(match * pairsPerMatch() + pair) * 2];
        if (p[0] == PCRE2_UNSET || p[1] < p[0]) {
            return std::nullopt;
        }
        return std::string_view(subject).substr(p[0], p[1] - p[0]);
    }

    bool compile(uint32_t wanted) {
        if (code && options == wanted && compiled) {
            return true;  // same pattern and flags as the last run
        }
        options = wanted;
        code.reset();
        matchData.reset();
        const std::string utf8 = dotsExcludeLineFeedOnly(gbkToUtf8(pattern));
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        pcre2_code* raw =
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), wanted, &error,
                          &errorOffset, const_cast<pcre2_compile_context*>(compileContext()));
        if (raw == nullptr) {
            return false;
        }
        pcre2_jit_compile(raw, PCRE2_JIT_COMPLETE);
        auto compiledPattern = std::make_shared<CompiledPattern>();
        compiledPattern->code = raw;
        pcre2_pattern_info(raw, PCRE2_INFO_CAPTURECOUNT, &compiledPattern->groups);
        code = std::move(compiledPattern);
        return true;
    }

    int matchAt(PCRE2_SIZE start, uint32_t extra) {
        auto* context = const_cast<pcre2_match_context*>(matchContext());
        int rc =
            pcre2_match(code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                        start, PCRE2_NO_UTF_CHECK | extra, matchData.get(), context);
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            // The interpreter keeps its frames on the heap, bounded by the limits.
            rc = pcre2_match(code->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), start, PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT | extra,
                             matchData.get(), context);
        }
        return rc;
    }

    void run() {
        if (!matchData) {
            matchData.reset(pcre2_match_data_create_from_pattern(code->code, nullptr));
        }
        const std::size_t pairs = pairsPerMatch();
        PCRE2_SIZE start = 0;
        while (start <= subject.size()) {
            if (matchAt(start, 0) < 0) {
                break;  // no further match, or a limit was reached
            }
            const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(matchData.get());
            offsets.insert(offsets.end(), ov, ov + pairs * 2);
            ++matches;
            if (!global) {
                break;
            }
            PCRE2_SIZE next = std::max(ov[1], start);
            if (next == ov[0] || next == start) {
                // Empty match: go on one character further.
                if (next >= subject.size()) {
                    break;
                }
                next += utf8Length(static_cast<unsigned char>(subject[next]));
            }
            start = next;
        }
    }

    void appendReplacement(std::string& out, std::string_view rep, int match) const {
        const std::size_t groups = pairsPerMatch() - 1;
        for (std::size_t i = 0; i < rep.size(); ++i) {
            if (rep[i] != '$' || i + 1 >= rep.size()) {
                out += rep[i];
                continue;
            }
            const char c = rep[i + 1];
            const PCRE2_SIZE* m = &offsets[match * pairsPerMatch() * 2];
            if (c == '$') {
                out += '$';
            } else if (c == '&') {
                out.append(piece(match, 0).value_or(""));
            } else if (c == '`') {
                out.append(subject, 0, m[0]);
            } else if (c == '\'') {
                out.append(subject, m[1]);
            } else if (c >= '0' && c <= '9') {
                std::size_t group = c - '0';
                std::size_t used = 2;
                if (i + 2 < rep.size() && rep[i + 2] >= '0' && rep[i + 2] <= '9' &&
                    group * 10 + (rep[i + 2] - '0') >= 1 &&
                    group * 10 + (rep[i + 2] - '0') <= groups) {
                    group = group * 10 + (rep[i + 2] - '0');
                    used = 3;
                }
                if (group < 1 || group > groups) {
                    out += '$';
                    continue;
                }
                out.append(piece(match, group).value_or(""));
                i += used - 1;
                continue;
            } else {
                out += '$';
                continue;
            }
            ++i;
        }
    }
};

PatternMatcher::PatternMatcher() : impl_(std::make_unique<Impl>()) {}
PatternMatcher::~PatternMatcher() = default;
PatternMatcher::PatternMatcher(const PatternMatcher& other)
    : impl_(std::make_unique<Impl>(*other.impl_)) {}
PatternMatcher& PatternMatcher::operator=(const PatternMatcher& other) {
    if (this != &other) {
        impl_ = std::make_unique<Impl>(*other.impl_);
    }
    return *this;
}
PatternMatcher::PatternMatcher(PatternMatcher&& other) noexcept
    : impl_(std::exchange(other.impl_, std::make_unique<Impl>())) {}
PatternMatcher& PatternMatcher::operator=(PatternMatcher&& other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
}

bool PatternMatcher::execute(std::string_view pattern, std::string_view subject, bool caseSensitive,
                             bool multiLine, bool global, bool quoteEscape) {
    Impl& d = *impl_;
    std::string wanted = quoteEscape ? replaceQuoteTokens(pattern) : std::string(pattern);
    if (wanted != d.pattern) {
        d.pattern = std::move(wanted);
        d.compiled = false;
    }
    d.hasRun = true;
    d.global = global;
    d.offsets.clear();
    d.matches = 0;
    d.subject.clear();
    const uint32_t options = kFixedOptions | (caseSensitive ? 0 : PCRE2_CASELESS) |
                             (multiLine ? PCRE2_MULTILINE : PCRE2_DOLLAR_ENDONLY);
    d.compiled = d.compile(options);
    if (!d.compiled) {
        return false;
    }
    d.subject = gbkToUtf8(subject);
    d.run();
    return true;
}

std::string PatternMatcher::patternText() const {
    return impl_->pattern;
}

std::string PatternMatcher::replace(std::string_view replacement) const {
    const Impl& d = *impl_;
    if (!d.compiled) {
        return {};
    }
    const std::string rep = gbkToUtf8(replacement);
    std::string out;
    PCRE2_SIZE from = 0;
    for (int i = 0; i < d.matches; ++i) {
        const PCRE2_SIZE* m = &d.offsets[i * d.pairsPerMatch() * 2];
        if (m[0] < from || m[1] < m[0]) {
            continue;  // a match that reaches back before the last one (\K)
        }
        out.append(d.subject, from, m[0] - from);
        d.appendReplacement(out, rep, i);
        from = m[1];
    }
    out.append(d.subject, from);
    return utf8ToGbk(out);
}

int PatternMatcher::matchCount() const {
    return impl_->matches;
}

std::string PatternMatcher::matchText(int match) const {
    auto text = impl_->piece(match - 1, 0);
    return text ? utf8ToGbk(*text) : std::string();
}

std::string PatternMatcher::submatchText(int match, int group) const {
    if (group < 1) {
        return {};
    }
    auto text = impl_->piece(match - 1, static_cast<std::size_t>(group));
    return text ? utf8ToGbk(*text) : std::string();
}

int PatternMatcher::submatchCount() const {
    return impl_->matches > 0 ? static_cast<int>(impl_->pairsPerMatch() - 1) : 0;
}

}  // namespace veltrane
