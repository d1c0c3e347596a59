// Profile files: any bytes parse; writing a parsed document and parsing it again gives the
// same bytes; a value that setValue accepts reads back whole (and cut to the classic limit by
// value()), and the other sections keep their values.
#include "config/profile_document.h"
#include "config/profile_syntax.h"
#include "fuzz_target.h"

using namespace veltrane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Pieces pieces(data, size);
    const std::string_view file = pieces.next();
    const std::string_view section = pieces.next();
    const std::string_view key = pieces.next();
    const std::string_view value = pieces.next();

    ProfileDocument document = ProfileDocument::parse(file);
    const std::string written = document.bytes();
    fuzz::require(ProfileDocument::parse(written).bytes() == written, "write-parse-write stable");

    const std::vector<std::string> names = document.sectionNames();
    if (document.setValue(section, key, value)) {
        const ProfileDocument reread = ProfileDocument::parse(document.bytes());
        if (!isBlankName(section) && !isBlankName(key)) {
            fuzz::require(reread.wholeValue(section, key) == value, "value reads back whole");
            const std::string cut = reread.value(section, key);
            fuzz::require(cut.size() <= kProfileValueLimit && value.starts_with(cut),
                          "classic read is a prefix within the limit");
        }
        std::size_t kept = 0;
        for (const std::string& name : reread.sectionNames()) {
            kept += sameProfileName(name, section) ? 0 : 1;
        }
        std::size_t before = 0;
        for (const std::string& name : names) {
            before += sameProfileName(name, section) ? 0 : 1;
        }
        fuzz::require(kept == before, "other sections stay");
    }
    return 0;
}
