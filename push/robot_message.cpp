/*
 * Builds the JSON bodies sent to each kind of robot and fills in time-left marks when a body goes
 * out. A MessageSplitter adds entries one at a time to a Chunk, renders the whole chunk after each
 * to measure it against the kind's limit, and flushes the chunk as a message when the next entry
 * would overflow. An entry too large even alone is shortened by longestFittingCut, which
 * robotTextBody also uses for plain text.
 */
#include "push/robot_message.h"

#include <functional>
#include <optional>
#include <utility>

#include "orders/time_left.h"
#include "push/json_text.h"
#include "text/charset.h"

namespace veltrane {
namespace {

constexpr std::size_t kWeComMarkdownLimit = 4096;
constexpr std::size_t kWeComTextLimit = 2048;
constexpr std::size_t kBodyLimit = 20000;
// "timestamp" and "sign" members that signing puts into a Feishu body take about 70 bytes.
constexpr std::size_t kFeishuSigningRoom = 96;

std::string utf8Of(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Markup characters of the platforms' markdown as full-width look-alikes.
std::string markdownText(std::string_view utf8) {
    std::string shown;
    // Every replaced character is ASCII, and no byte of a multi-byte UTF-8 character is below
    // 0x80, so walking bytes never splits a character.
    for (const char c : utf8) {
        switch (c) {
            case '\\':
                shown += utf8Of(u8"＼");
                break;
            case '*':
                shown += utf8Of(u8"＊");
                break;
            case '_':
                shown += utf8Of(u8"＿");
                break;
            case '`':
                shown += utf8Of(u8"｀");
                break;
            case '[':
                shown += utf8Of(u8"［");
                break;
            case ']':
                shown += utf8Of(u8"］");
                break;
            case '<':
                shown += utf8Of(u8"＜");
                break;
            case '>':
                shown += utf8Of(u8"＞");
                break;
            case '#':
                shown += utf8Of(u8"＃");
                break;
            case '~':
                shown += utf8Of(u8"～");
                break;
            case '|':
                shown += utf8Of(u8"｜");
                break;
            default:
                shown.push_back(c);
        }
    }
    return shown;
}

// An address safe inside "(…)" of a markdown link and inside an attribute: bytes that could end
// or break it percent-encoded; underscores, slashes, "?", "&", "=" and "%" stay.
std::string linkAddress(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kUnsafe = "()<>[]\"'\\`{}| ^";
    std::string safe;
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes up to 0x20 and from 0x7F up, which takes in every byte of a non-ASCII character,
        // are encoded one by one: "(" becomes "%28", 中 becomes "%E4%B8%AD".
        if (byte <= 0x20 || byte >= 0x7F || kUnsafe.find(c) != std::string_view::npos) {
            safe += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
        } else {
            safe.push_back(c);
        }
    }
    return safe;
}

// One section's run of entries inside a chunk; source lets add tell whether the next entry extends
// the last run, and continued puts the mark after the heading.
struct ChunkSection {
    std::size_t source = 0;  // index of the plan's section
    std::string heading;
    bool continued = false;
    std::vector<MessageEntry> entries;
};

// removeLast pops a section once it is empty, so any section in a chunk has an entry, which
// hasEntries relies on; continued marks the title.
struct Chunk {
    bool continued = false;
    std::vector<ChunkSection> sections;

    bool hasEntries() const { return !sections.empty(); }
};

struct Rendered {
    std::string body;
    std::size_t measured = 0;  // what the platform's limit counts
};

std::string linkLabel() {
    return utf8Of(u8"分享链接");
}

Rendered renderWeCom(const std::string& title, const Chunk& chunk) {
    const std::string mark = continuedMark();
    std::string content = "**" + markdownText(title) + (chunk.continued ? mark : "") + "**";
    for (const ChunkSection& section : chunk.sections) {
        if (!section.heading.empty()) {
            content +=
                "\n**" + markdownText(section.heading) + (section.continued ? mark : "") + "**";
        }
        for (const MessageEntry& entry : section.entries) {
            content += "\n" + markdownText(entry.text);
            if (!entry.link.empty()) {
                content += " [" + linkLabel() + "](" + linkAddress(entry.link) + ")";
            }
        }
    }
    // Only the escaped content is measured, not the JSON around it.
    const std::string escaped = jsonEscape(content);
    return {R"({"msgtype":"markdown","markdown":{"content":")" + escaped + "\"}}", escaped.size()};
}

Rendered renderDingTalk(const std::string& title, const Chunk& chunk) {
    const std::string mark = continuedMark();
    // The marked title goes both into the title member and, after "#### ", at the top of the text;
    // entries are list items separated by blank lines.
    const std::string shownTitle = title + (chunk.continued ? mark : "");
    std::string text = "#### " + markdownText(shownTitle);
    for (const ChunkSection& section : chunk.sections) {
        if (!section.heading.empty()) {
            text +=
                "\n\n**" + markdownText(section.heading) + (section.continued ? mark : "") + "**";
        }
        for (const MessageEntry& entry : section.entries) {
            text += "\n\n- " + markdownText(entry.text);
            if (!entry.link.empty()) {
                text += " [" + linkLabel() + "](" + linkAddress(entry.link) + ")";
            }
        }
    }
    std::string body = R"({"msgtype":"markdown","markdown":{"title":)" + jsonString(shownTitle) +
                       ",\"text\":" + jsonString(text) + "}}";
    const std::size_t size = body.size();
    return {std::move(body), size};
}

std::string feishuTextElement(std::string_view text) {
    return R"({"tag":"text","text":)" + jsonString(text) + "}";
}

Rendered renderFeishu(const std::string& title, const Chunk& chunk) {
    const std::string mark = continuedMark();
    std::string lines;
    // Each heading and each entry becomes one line of the post, a JSON array of elements; lines
    // are joined with commas and wrapped in the content array below.
    const auto addLine = [&lines](const std::string& elements) {
        lines += (lines.empty() ? "[" : ",[") + elements + "]";
    };
    for (const ChunkSection& section : chunk.sections) {
        if (!section.heading.empty()) {
            addLine(feishuTextElement(section.heading + (section.continued ? mark : "")));
        }
        for (const MessageEntry& entry : section.entries) {
            if (entry.link.empty()) {
                // Feishu's text elements take the words as they are, so markdownText is not
                // applied; a link goes in its own a element after a blank.
                addLine(feishuTextElement(entry.text));
            } else {
                addLine(feishuTextElement(entry.text + " ") + R"(,{"tag":"a","text":)" +
                        jsonString(linkLabel()) +
                        ",\"href\":" + jsonString(linkAddress(entry.link)) + "}");
            }
        }
    }
    std::string body = R"({"msg_type":"post","content":{"post":{"zh_cn":{"title":)" +
                       jsonString(title + (chunk.continued ? mark : "")) + ",\"content\":[" +
                       lines + "]}}}}";
    const std::size_t size = body.size() + kFeishuSigningRoom;
    return {std::move(body), size};
}

Rendered render(RobotKind kind, const std::string& title, const Chunk& chunk) {
    switch (kind) {
        case RobotKind::kWeCom:
            return renderWeCom(title, chunk);
        case RobotKind::kDingTalk:
            return renderDingTalk(title, chunk);
        case RobotKind::kFeishu:
            return renderFeishu(title, chunk);
    }
    return {};
}

// The largest cut of `full` (its prefix up to a character start, then "…") for which `fits`
// holds; nothing when not even the bare "…" fits.
std::optional<std::string> longestFittingCut(const std::string& full,
                                             const std::function<bool(const std::string&)>& fits) {
    const std::string ellipsis = utf8Of(u8"…");
    const auto cut = [&](std::size_t bytes) {
        return std::string(utf8Prefix(full, bytes)) + ellipsis;
    };
    if (!fits(cut(0))) {
        return std::nullopt;
    }
    std::size_t low = 0;  // fits
    std::size_t high = full.size();
    // Binary search over byte counts, assuming a longer cut never fits where a shorter one fails:
    // low always fits, high is the largest count not yet ruled out. middle rounds up, so with low
    // 3 and high 4 it tries 4 and then stops or sets high to 3.
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (fits(cut(middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return cut(low);
}

class MessageSplitter {
  public:
    MessageSplitter(RobotKind kind, MessagePlan plan)
        : kind_(kind), plan_(std::move(plan)), limit_(robotMessageLimit(kind)) {}

    std::vector<RobotMessage> run() {
        for (std::size_t s = 0; s < plan_.sections.size(); ++s) {
            std::size_t placed = 0;
            for (const MessageEntry& entry : plan_.sections[s].entries) {
                // placed > 0 marks the section as continued should this entry open a new chunk
                // after earlier entries of it went out; add uses the flag only when starting a
                // run.
                place(s, placed > 0, entry);
                ++placed;
            }
            // Swapping with an empty vector releases the storage, which clear() need not do.
            std::vector<MessageEntry>().swap(plan_.sections[s].entries);  // copied where needed
        }
        flush();
        return std::move(messages_);
    }

  private:
    bool fits() const { return render(kind_, plan_.title, chunk_).measured <= limit_; }

    void add(std::size_t source, bool continued, const MessageEntry& entry) {
        // A new run starts when the chunk is empty or its last run belongs to another section, so
        // a section split across messages gets a run in each.
        if (chunk_.sections.empty() || chunk_.sections.back().source != source) {
            chunk_.sections.push_back(
                ChunkSection{source, plan_.sections[source].heading, continued, {}});
        }
        chunk_.sections.back().entries.push_back(entry);
    }

    void removeLast() {
        chunk_.sections.back().entries.pop_back();
        if (chunk_.sections.back().entries.empty()) {
            chunk_.sections.pop_back();
        }
    }

    void place(std::size_t source, bool continued, const MessageEntry& entry) {
        add(source, continued, entry);
        if (fits()) {
            return;
        }
        // The entry overflows: it is taken back, and if other entries remain they go out as one
        // message and the entry is tried alone in a fresh chunk whose title carries the mark.
        removeLast();
        if (chunk_.hasEntries()) {
            flush();
            chunk_ = Chunk{true, {}};
            // The section goes on in this message only if an earlier one had some of it.
            add(source, continued, entry);
            if (fits()) {
                return;
            }
            removeLast();
        }
        // Reached when the entry does not fit even alone, with or without a flush first; it is
        // added back and shortened.
        add(source, continued, entry);
        cutLastToFit();
    }

    // The chunk holds this one entry and does not fit: cut its text, then drop its link,
    // then its heading, until it does.
    void cutLastToFit() {
        ChunkSection& section = chunk_.sections.back();
        MessageEntry& entry = section.entries.back();
        const std::string full = entry.text;
        const auto fitsWith = [&](const std::string& text) {
            entry.text = text;
            return fits();
        };
        // Each step cuts again from the full text, so room freed by dropping the link or heading
        // goes back to the text.
        for (int step = 0; step < 3; ++step) {
            if (step == 1) {
                entry.link.clear();
            } else if (step == 2) {
                section.heading.clear();
            }
            if (std::optional<std::string> cut = longestFittingCut(full, fitsWith)) {
                entry.text = std::move(*cut);
                return;
            }
        }
        // Even "…" does not fit with no link and no heading; the entry stays with empty text so
        // its items still go out in this message.
        entry.text.clear();
    }

    void flush() {
        if (!chunk_.hasEntries()) {
            return;
        }
        RobotMessage message{render(kind_, plan_.title, chunk_).body, {}};
        for (const ChunkSection& section : chunk_.sections) {
            for (const MessageEntry& entry : section.entries) {
                message.items.insert(message.items.end(), entry.items.begin(), entry.items.end());
            }
        }
        messages_.push_back(std::move(message));
        chunk_ = Chunk{};
    }

    RobotKind kind_;
    MessagePlan plan_;
    std::size_t limit_;
    Chunk chunk_;
    std::vector<RobotMessage> messages_;
};

std::string textBodyOf(RobotKind kind, std::string_view text) {
    if (kind == RobotKind::kFeishu) {
        return R"({"msg_type":"text","content":{"text":)" + jsonString(text) + "}}";
    }
    return R"({"msgtype":"text","text":{"content":)" + jsonString(text) + "}}";
}

}  // namespace

std::size_t robotMessageLimit(RobotKind kind) {
    // WeCom's 4096 counts the escaped markdown content; the 20000 of the other kinds counts whole
    // bodies, as each renderer measures.
    return kind == RobotKind::kWeCom ? kWeComMarkdownLimit : kBodyLimit;
}

std::vector<RobotMessage> renderRobotMessages(RobotKind kind, MessagePlan plan) {
    return MessageSplitter(kind, std::move(plan)).run();
}

std::string robotTextBody(RobotKind kind, std::string_view text) {
    // WeCom counts the escaped content against 2048, DingTalk the whole body, Feishu the body plus
    // the signing room.
    const auto measured = [kind](std::string_view content) {
        switch (kind) {
            case RobotKind::kWeCom:
                return jsonEscape(content).size() <= kWeComTextLimit;
            case RobotKind::kDingTalk:
                return textBodyOf(kind, content).size() <= kBodyLimit;
            case RobotKind::kFeishu:
                return textBodyOf(kind, content).size() + kFeishuSigningRoom <= kBodyLimit;
        }
        return false;
    };
    if (measured(text)) {
        return textBodyOf(kind, text);
    }
    const std::optional<std::string> cut = longestFittingCut(
        std::string(text), [&](const std::string& candidate) { return measured(candidate); });
    // When not even "…" fits, the message goes out with empty text.
    return textBodyOf(kind, cut.value_or(std::string()));
}

std::string_view utf8Prefix(std::string_view utf8, std::size_t bytes) {
    if (bytes >= utf8.size()) {
        return utf8;
    }
    // Backs off while the byte at the cut is a continuation byte (10xxxxxx): for 中a (E4 B8 AD 61),
    // 2 bytes back off to 0, and 3 bytes keep 中.
    while (bytes > 0 && (static_cast<unsigned char>(utf8[bytes]) & 0xC0) == 0x80) {
        --bytes;
    }
    return utf8.substr(0, bytes);
}

namespace {

// timeLeftMark's control characters as jsonEscape writes them.
constexpr std::string_view kEscapedStart = "\\u0001";
constexpr std::string_view kEscapedEnd = "\\u0002";

}  // namespace

std::string bodyAtSending(std::string_view body, std::int64_t nowUnix) {
    std::string sent;
    std::size_t copied = 0;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (body[at] != '\\') {
            continue;
        }
        if (body.substr(at, kEscapedStart.size()) != kEscapedStart) {
            // Skipping the escaped character keeps an escaped backslash followed by the letters
            // u0001 from being read as a mark.
            ++at;  // the escaped character, whichever it is
            continue;
        }
        std::size_t end = at + kEscapedStart.size();
        const std::size_t digits = end;
        while (end < body.size() && end - digits < 19 && body[end] >= '0' && body[end] <= '9') {
            ++end;
        }
        sent.append(body, copied, at - copied);
        // Without digits or the end mark, as when an entry's cut split the mark, the start mark
        // and digits are dropped with nothing in their place. A mark holding 18720 at nowUnix 0
        // becomes timeLeftText(18720), converted from GBK to UTF-8.
        if (end > digits && body.substr(end, kEscapedEnd.size()) == kEscapedEnd) {
            const std::int64_t runsOutAt =
                std::stoll(std::string(body.substr(digits, end - digits)));
            sent += gbkToUtf8(timeLeftText(runsOutAt - nowUnix));
            end += kEscapedEnd.size();
        }
        copied = end;
        at = end - 1;
    }
    // copied stays 0 only when no mark was found, so the body is returned as it was.
    if (copied == 0) {
        return std::string(body);
    }
    sent.append(body, copied);
    return sent;
}

}  // namespace veltrane
