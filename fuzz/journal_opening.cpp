// The order journal: any file at its place opens, or is refused with a reason; the writer puts
// a damaged one aside (when SQLite finds the damage) and records the next update.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "journal/order_journal.h"
#include "text/charset.h"

using namespace veltrane;

namespace {

// One folder per process for the journal, emptied before each input and removed at exit.
struct JournalFolder {
    JournalFolder() {
        folder = std::filesystem::temp_directory_path() /
                 ("veltrane-fuzz-journal-" + std::to_string(::getpid()));
    }
    ~JournalFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void empty() const {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder);
    }
    std::filesystem::path folder;
};

JournalUpdate oneUpdate() {
    JournalUpdate update;
    update.time = 1797181200;
    update.shops.push_back(
        JournalShop{"店A",
                    ShopListing::kComplete,
                    1,
                    0,
                    {JournalOrder{"A", "G", "1[x]", "", 1797177600, 1797264000}}});
    return update;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static JournalFolder folder;
    folder.empty();
    const std::filesystem::path file = folder.folder / "journal.sqlite";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string path = pathToGbk(file);

    JournalOptions reader;
    reader.create = false;
    JournalResult<OpenedJournal> read = Journal::open(path, reader);
    read = JournalResult<OpenedJournal>(JournalFailure{});  // closed before the writer opens
    std::ifstream after(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(after), {}};
    fuzz::require(bytes == std::string_view(reinterpret_cast<const char*>(data), size),
                  "a reader never changes the file");

    JournalResult<OpenedJournal> written = Journal::open(path);
    if (!written) {
        fuzz::require(written.failure().kind == JournalFailureKind::kTooNew,
                      "only a newer program's journal stops the writer");
        return 0;
    }
    JournalResult<RecordedUpdate> recorded = written->journal->recordUpdate(oneUpdate());
    if (!recorded) {
        fuzz::require(recorded.failure().kind != JournalFailureKind::kCorrupt,
                      "damage is put aside, not reported again and again");
        return 0;
    }
    // Damage the update did not touch stays until something touches it (SQLite finds it
    // then); the check reports it as such, never anything else.
    const JournalStatus integrity = written->journal->checkIntegrity();
    fuzz::require(!integrity || integrity->kind == JournalFailureKind::kCorrupt,
                  "the check finds the file whole or damaged");
    return 0;
}
