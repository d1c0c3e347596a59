#pragma once

// A profile file held in memory: load it once, read and change any number of values, save it
// once. The per-call functions of profile_file.h are built on it and behave exactly alike.
//
// File form: section header lines "[name]" and "key=value" lines, GBK bytes, CRLF line ends
// when written (LF and CR alone are read as line ends too). Lines the document does not
// change (comments, blank lines, lines without "=", lines before the first header) are written
// back as they were read. New sections go to the end of the file, a new key after the last
// key of its section, so sections keep the order in which they were first written.
//
// A document is a plain value and not shared between threads; to change a file without losing
// another thread's write, load, change and save it under its ProfileLock (ProfileFile::update
// does all three).

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrane {

class ProfileDocument {
  public:
    ProfileDocument() = default;

    // Reads the bytes of a profile file.
    static ProfileDocument parse(std::string_view bytes);

    // Reads the file at `path` (GBK). A missing file gives an empty document. A file that
    // exists but cannot be read also gives an empty document, marked loadFailed: reads see
    // it as empty, and save() refuses to write it so that the unread file is never replaced.
    static ProfileDocument load(std::string_view path);

    bool loadFailed() const { return loadFailed_; }

    // The value of `key` in `section`, as a read of the classic profile functions gives it:
    // blanks around it trimmed, one pair of enclosing quotes (" or ') dropped, cut to at most
    // kProfileValueLimit bytes without splitting a character. `defaultValue` (cut the same way)
    // when the section or the key is missing. The empty text, whatever the default, when the
    // section or key name is blank (made only of bytes 0-32).
    // Section and key names match without regard to ASCII case; blanks around the key are
    // not part of it; the section name must match whole, blanks included.
    std::string value(std::string_view section, std::string_view key,
                      std::string_view defaultValue = {}) const;

    // The value of `key` in `section` as value() gives it, but never cut: values longer than
    // kProfileValueLimit (a shop's sealed login) read back whole.
    std::string wholeValue(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;

    // Sets `key` of `section` to `value`: in place when the key exists, else appended to the
    // section; a missing section is appended to the document. Writes the value in double
    // quotes when it would otherwise not read back as itself (blanks at its ends, enclosing
    // quotes). Gives false and changes nothing when a name or the value cannot be stored
    // (isStorableSectionName, isStorableKey, isStorableValue).
    bool setValue(std::string_view section, std::string_view key, std::string_view value);

    // Every section name in file order, the empty name of a header "[]" included; a name
    // that appears twice is listed twice.
    std::vector<std::string> sectionNames() const;

    bool hasSection(std::string_view section) const;

    // Removes every section of that name with all its lines. Gives whether one was there.
    bool removeSection(std::string_view section);

    // True once setValue or removeSection has changed the document.
    bool modified() const { return modified_; }

    // The file form of the document, CRLF line ends.
    std::string bytes() const;

    // Replaces the file at `path` (GBK) atomically with bytes(). False when the write fails
    // (for example a missing folder) or the document is loadFailed.
    bool save(std::string_view path) const;

  private:
    struct Line {
        std::string text;            // the line without its line end
        std::string key;             // entry lines: the key without blanks; else empty
        std::size_t valueStart = 0;  // entry lines: index of the first byte after "="
        bool isEntry() const { return !key.empty(); }
    };
    struct Section {
        std::string name;
        std::string header;  // the header line as read or written
        std::vector<Line> lines;
    };

    static Line makeLine(std::string_view text);
    // The value of an entry line as a read gives it, before the cut.
    static std::string_view storedValue(const Line& line);
    // Index of the first entry line of `key` in the section, or lines.size().
    static std::size_t findEntry(const Section& section, std::string_view key);
    const Section* findSection(std::string_view name) const;
    void appendSection(std::string_view name);
    void rebuildIndex();

    std::vector<Line> preamble_;  // lines before the first header
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> index_;  // folded name -> first such section
    bool modified_ = false;
    bool loadFailed_ = false;
};

}  // namespace veltrane
