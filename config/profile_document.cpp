/*
 * Holds a settings file as lines kept verbatim. Lines before any header form the preamble and the
 * rest belong to the section above them, and each line with '=' records its trimmed key and where
 * its value starts. Lookups go through an index from folded section names to the first section of
 * that name, then search for the first matching entry. setValue edits or inserts single lines, and
 * bytes() writes every line back, so untouched lines keep their text. save refuses after a load
 * that found the file but could not read it.
 */
#include "config/profile_document.h"

#include <algorithm>

#include "config/atomic_file.h"
#include "config/profile_syntax.h"
#include "text/charset.h"

namespace veltrane {

namespace {

// value() cuts stored values to the prefix that gbkPrefixLength allows within kProfileValueLimit
// bytes; wholeValue returns them uncut.
std::string cutValue(std::string_view value) {
    return std::string(value.substr(0, gbkPrefixLength(value, kProfileValueLimit)));
}

bool isBlankLine(std::string_view text) {
    return trimProfileBlanks(text).empty();
}

}  // namespace

std::string_view ProfileDocument::storedValue(const Line& line) {
    return decodeProfileValue(std::string_view(line.text).substr(line.valueStart));
}

ProfileDocument::Line ProfileDocument::makeLine(std::string_view text) {
    Line line;
    line.text = text;
    // Only the first '=' splits, so "a=b=c" has key "a" and value "b=c".
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos) {
        line.key = trimProfileBlanks(text.substr(0, equals));
        line.valueStart = equals + 1;
    }
    return line;
}

ProfileDocument ProfileDocument::parse(std::string_view bytes) {
    ProfileDocument document;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A line ends at the first LF or CR, and the CR search is bounded to before the LF. For
        // "a\r\nb" the first line ends at the CR and next skips both bytes; a lone CR also ends a
        // line.
        std::size_t end = std::min(bytes.find('\n', pos), bytes.size());
        end = std::min(bytes.substr(0, end).find('\r', pos), end);
        std::size_t next;
        // A last line without an ending still counts, and a trailing line ending adds no empty
        // line because the loop stops when pos reaches the end.
        if (end == bytes.size()) {
            next = end;
        } else {
            next =
                end +
                ((bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1);
        }
        const std::string_view text = bytes.substr(pos, end - pos);
        pos = next;
        if (const auto name = parseSectionHeader(text)) {
            document.sections_.push_back(Section{std::string(*name), std::string(text), {}});
        } else if (document.sections_.empty()) {
            document.preamble_.push_back(makeLine(text));
        } else {
            document.sections_.back().lines.push_back(makeLine(text));
        }
    }
    document.rebuildIndex();
    return document;
}

ProfileDocument ProfileDocument::load(std::string_view path) {
    const FileContent content = readWholeFile(gbkToPath(path));
    if (content.status == FileReadStatus::Read) {
        return parse(content.bytes);
    }
    ProfileDocument document;
    // A missing file gives an empty document that may be saved, while an unreadable one is marked
    // so that save refuses to overwrite it.
    document.loadFailed_ = content.status == FileReadStatus::Failed;
    return document;
}

void ProfileDocument::rebuildIndex() {
    index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        // try_emplace keeps the first of several sections whose names fold alike, so lookups and
        // edits go to the earliest.
        index_.try_emplace(foldProfileName(sections_[i].name), i);
    }
}

const ProfileDocument::Section* ProfileDocument::findSection(std::string_view name) const {
    const auto found = index_.find(foldProfileName(name));
    return found == index_.end() ? nullptr : &sections_[found->second];
}

std::size_t ProfileDocument::findEntry(const Section& section, std::string_view key) {
    const std::string_view wanted = trimProfileBlanks(key);
    std::size_t i = 0;
    while (i < section.lines.size() &&
           !(section.lines[i].isEntry() && sameProfileName(section.lines[i].key, wanted))) {
        ++i;
    }
    return i;
}

std::string ProfileDocument::value(std::string_view section, std::string_view key,
                                   std::string_view defaultValue) const {
    return cutValue(wholeValue(section, key, defaultValue));
}

std::string ProfileDocument::wholeValue(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const {
    // A blank section or key gives the empty text, not the default.
    if (isBlankName(section) || isBlankName(key)) {
        return {};
    }
    if (const Section* found = findSection(section)) {
        const std::size_t entry = findEntry(*found, key);
        if (entry < found->lines.size()) {
            return std::string(storedValue(found->lines[entry]));
        }
    }
    return std::string(defaultValue);
}

void ProfileDocument::appendSection(std::string_view name) {
    std::vector<Line>& last = sections_.empty() ? preamble_ : sections_.back().lines;
    const bool documentEmpty = sections_.empty() && preamble_.empty();
    // A blank line separates the new section from what comes before it, unless the document is
    // empty or already ends in a blank line.
    if (!documentEmpty && (last.empty() || !isBlankLine(last.back().text))) {
        last.push_back(Line{});
    }
    Section section;
    section.name = name;
    section.header = "[" + section.name + "]";
    // The new section goes at the end, so its index entry is its position and no rebuild is
    // needed.
    index_.try_emplace(foldProfileName(name), sections_.size());
    sections_.push_back(std::move(section));
}

bool ProfileDocument::setValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    if (!isStorableSectionName(section) || !isStorableKey(key) || !isStorableValue(value)) {
        return false;
    }
    if (!findSection(section)) {
        appendSection(section);
    }
    Section& target = sections_[index_.at(foldProfileName(section))];
    const std::string encoded = encodeProfileValue(value);
    const std::size_t entry = findEntry(target, key);
    if (entry < target.lines.size()) {
        Line& line = target.lines[entry];
        // Comparing with the decoded stored value leaves an unchanged value untouched and the
        // document unmodified.
        if (storedValue(line) == value) {
            return true;
        }
        // The rewritten line uses the trimmed key and drops the original spacing around '='.
        line.text = line.key + "=" + encoded;
        line.valueStart = line.key.size() + 1;
        modified_ = true;
        return true;
    }
    auto lastEntry = std::find_if(target.lines.rbegin(), target.lines.rend(),
                                  [](const Line& line) { return line.isEntry(); });
    // A new entry goes right after the section's last entry, ahead of trailing non-entry lines
    // such as blanks; with no entries it goes first in the section.
    const auto position =
        lastEntry == target.lines.rend() ? target.lines.begin() : lastEntry.base();
    target.lines.insert(position, makeLine(std::string(trimProfileBlanks(key)) + "=" + encoded));
    modified_ = true;
    return true;
}

std::vector<std::string> ProfileDocument::sectionNames() const {
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& section : sections_) {
        names.push_back(section.name);
    }
    return names;
}

bool ProfileDocument::hasSection(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool ProfileDocument::removeSection(std::string_view section) {
    const std::size_t before = sections_.size();
    // Every section matching the name is removed, duplicates included, and the index is rebuilt
    // because positions shift.
    std::erase_if(sections_,
                  [&](const Section& each) { return sameProfileName(each.name, section); });
    if (sections_.size() == before) {
        return false;
    }
    rebuildIndex();
    modified_ = true;
    return true;
}

std::string ProfileDocument::bytes() const {
    std::string out;
    auto put = [&out](std::string_view text) {
        out += text;
        // Every line, the last included, is ended with CRLF, so a file read with LF endings is
        // written back with CRLF.
        out += "\r\n";
    };
    for (const Line& line : preamble_) {
        put(line.text);
    }
    for (const Section& section : sections_) {
        put(section.header);
        for (const Line& line : section.lines) {
            put(line.text);
        }
    }
    return out;
}

bool ProfileDocument::save(std::string_view path) const {
    if (loadFailed_) {
        return false;
    }
    return replaceFileAtomically(gbkToPath(path), bytes());
}

}  // namespace veltrane
