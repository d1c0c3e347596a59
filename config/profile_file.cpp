#include "config/profile_file.h"

#include "config/profile_syntax.h"

namespace veltrane {

std::string readProfileValue(std::string_view path, std::string_view section, std::string_view key,
                             std::string_view defaultValue) {
    if (isBlankName(path) || isBlankName(section) || isBlankName(key)) {
        return {};
    }
    return ProfileDocument::load(path).value(section, key, defaultValue);
}

bool writeProfileValue(std::string_view path, std::string_view section, std::string_view key,
                       std::string_view value) {
    if (isBlankName(path) || !isStorableSectionName(section) || !isStorableKey(key) ||
        !isStorableValue(value)) {
        return false;
    }
    return ProfileFile::update(
        path, [&](ProfileDocument& document) { document.setValue(section, key, value); });
}

std::vector<std::string> ProfileFile::sectionNames(std::string_view path) {
    if (isBlankName(path)) {
        return {};
    }
    return ProfileDocument::load(path).sectionNames();
}

bool ProfileFile::deleteSection(std::string_view path, std::string_view section) {
    if (isBlankName(path)) {
        return false;
    }
    return update(path, [&](ProfileDocument& document) { document.removeSection(section); });
}

bool ProfileFile::update(std::string_view path, const std::function<void(ProfileDocument&)>& edit) {
    Lock lock(path);
    if (lock.stopped()) {
        return false;
    }
    ProfileDocument document = ProfileDocument::load(path);
    if (document.loadFailed()) {
        return false;
    }
    edit(document);
    return !document.modified() || document.save(path);
}

}  // namespace veltrane
