/*
 * Finds image files in the captures and thumbs folders that no row names and deletes them.
 * oldFiles lists files older than the cutoff, and readNamed snapshots every name the rows give,
 * together with the database's change mark. run then drops the named files and works through the
 * rest in batches: it claims each file's lock, reads the spared names, reads the rows again only
 * if the mark moved, and removes what is still unnamed. The Named snapshot is the state shared
 * across batches.
 */
#include "store/LibrarySweep.h"

#include "files/LibraryFiles.h"
#include "store/CaptureStore.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace fs = std::filesystem;

namespace tavro::LibrarySweep {

namespace {

using Folder = LibraryFiles::Folder;

// One listed file, carried from the listing to its removal; bytes is the size seen at listing, and
// it is what the result adds up once the file is gone.
struct Candidate {
    Folder folder;
    std::string name; // relative to its folder
    bool temporary;
    std::int64_t bytes;
};

// Both sides of every comparison pass through this, so a row's "a/./b.png" and a listed "a/b.png"
// meet as one key; generic_string gives forward slashes on every platform.
std::string normalName(std::string_view name) {
    return fs::path(std::string(name)).lexically_normal().generic_string();
}

// Converts the file clock's time to the app's clock by way of age: a file written 1200 seconds ago
// comes back as tavro::now() - 1200, so the two clocks are never converted directly. The caller
// must check error, because the arithmetic runs even when the read failed.
Seconds writtenAt(const fs::directory_entry& entry, std::error_code& error) {
    const auto written = entry.last_write_time(error);
    const std::chrono::duration<double> age = fs::file_time_type::clock::now() - written;
    return tavro::now() - age.count();
}

std::vector<Candidate> oldFiles(Seconds cutoff) {
    std::vector<Candidate> out;
    for (const Folder folder : {Folder::captures, Folder::thumbs}) {
        const auto root =
            folder == Folder::captures ? TavroPaths::capturesRoot() : TavroPaths::thumbsRoot();
        std::error_code error;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied,
                                            error);
        // An iteration error ends the listing of this folder, and a missing root leaves it empty;
        // the other folder is still listed.
        for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
            std::error_code entryError;
            // is_regular_file follows links, so a link to a file would pass it; is_symlink drops
            // such links, and any error on the entry skips it.
            if (!it->is_regular_file(entryError) || it->is_symlink(entryError) || entryError)
                continue;
            const auto written = writtenAt(*it, entryError);
            const auto size = it->file_size(entryError);
            // A file written at or after the cutoff is younger than minimumAge and stays.
            if (entryError || written >= cutoff)
                continue;
            const auto fileName = it->path().filename().string();
            const bool temporary = LibraryFiles::isTemporaryName(fileName);
            // Other hidden files are not the library's.
            if (fileName.starts_with('.') && !temporary)
                continue;
            // Kept relative to its root in generic form, the same form the rows and the spared
            // names use.
            out.push_back({folder, it->path().lexically_relative(root).generic_string(), temporary,
                           std::int64_t(size)});
        }
    }
    return out;
}

// For captures, these are each screenshot's original and marked paths plus each capture's cover;
// for thumbs, the thumbnail paths of both tables. No row is filtered on deleted_at. NULL and empty
// paths are skipped: row.string gives no value for NULL, and column b is NULL in the thumbs query
// and in each second branch.
std::set<std::string> namedFiles(Database& db, Folder folder) {
    const char* sql = folder == Folder::captures
                          ? "SELECT image_path AS a, annotated_path AS b FROM capture_images "
                            "UNION ALL SELECT image_path, NULL FROM captures;"
                          : "SELECT thumb_path AS a, NULL AS b FROM capture_images "
                            "UNION ALL SELECT thumb_path, NULL FROM captures;";
    std::set<std::string> names;
    for (const auto& row : db.query(sql))
        for (const char* column : {"a", "b"})
            if (auto name = row.string(column); name && !name->empty()) {
                names.insert(normalName(*name));
                // This computer's drawing stays under the plain marked name of its screenshot
                // when a pulled drawing from the service took a name of its own beside it.
                if (folder == Folder::captures && column[0] == 'a')
                    names.insert(normalName(LibraryFiles::markedCopyName(*name)));
            }
    return names;
}

struct Names {
    std::set<std::string> captures;
    std::set<std::string> thumbs;

    bool has(const Candidate& file) const {
        // The candidate's name is normalized here, just as the stored names were when inserted.
        return (file.folder == Folder::captures ? captures : thumbs).count(normalName(file.name));
    }
};

Names sparedNames(const SparedNow& spared) {
    Names names;
    // With no callback, nothing is spared beyond what the rows name.
    if (!spared)
        return names;
    const Spared now = spared();
    for (const auto& name : now.captures)
        names.captures.insert(normalName(name));
    for (const auto& name : now.thumbs)
        names.thumbs.insert(normalName(name));
    return names;
}

// What the rows name, as of `mark`.
struct Named {
    Database::ChangeMark mark;
    bool newer = false;
    Names names;
};

// The mark first: a change committed while the names are read shows at the next look.
Named readNamed(Database& db) {
    // The mark is taken before any name is read, so a commit that lands during the read makes the
    // mark differ at the next comparison.
    Named named{db.changeMark()};
    named.newer = Schema::storedVersion(db) > Schema::currentVersion;
    if (!named.newer)
        named.names = {namedFiles(db, Folder::captures), namedFiles(db, Folder::thumbs)};
    return named;
}

} // namespace

// Returns what was done so far. The listing happens before the first database read, and each file
// is decided only after its lock is claimed, so a capture whose rows land meanwhile keeps its
// files.
Result run(CaptureStore& store, Seconds now, const SparedNow& spared,
           const std::function<void()>& listed) {
    Result result;
    try {
        Database& db = store.db();
        // A transaction's reads would not see what commits meanwhile.
        if (db.inTransaction())
            return result;
        if (Schema::storedVersion(db) > Schema::currentVersion) {
            result.newerLibrary = true;
            return result;
        }
        const Seconds cutoff = now - minimumAge;
        auto candidates = oldFiles(cutoff);
        // With nothing old on disk, the database is never read.
        if (candidates.empty())
            return result;
        Named named = readNamed(db);
        if (listed)
            listed();
        // What the rows named then keeps its file, whatever happens to the rows since.
        std::erase_if(candidates, [&](const Candidate& file) {
            // Temporaries are never kept by a name; they go whenever claimed.
            return !file.temporary && named.names.has(file);
        });
        // With 300 candidates, the batches are 0–127, 128–255 and 256–299, and each batch gets one
        // check of the names.
        for (std::size_t first = 0; first < candidates.size(); first += filesPerRead) {
            std::vector<std::pair<const Candidate*, LibraryFiles::Claim>> claimed;
            for (std::size_t i = first; i < std::min(first + filesPerRead, candidates.size());
                 ++i) {
                const auto path = LibraryFiles::locate(candidates[i].folder, candidates[i].name);
                // A file that can no longer be located is skipped without being counted.
                if (!path)
                    continue;
                // Removal values other than held and busy are not counted.
                auto taken = LibraryFiles::claim(*path, cutoff);
                if (auto* claim = std::get_if<LibraryFiles::Claim>(&taken))
                    claimed.emplace_back(&candidates[i], std::move(*claim));
                else if (const auto why = std::get<LibraryFiles::Removal>(taken);
                         why == LibraryFiles::Removal::held)
                    ++result.held;
                else if (why == LibraryFiles::Removal::busy)
                    ++result.busy;
            }
            // A batch with no claims reads nothing from the database.
            if (claimed.empty())
                continue;
            // A capture kept for the next start loses its record only once its rows are in: the
            // records are read before the rows.
            const Names kept = sparedNames(spared);
            if (db.changeMark() != named.mark)
                named = readNamed(db);
            // A library upgraded to a newer version mid-sweep stops all further removal.
            if (named.newer) {
                result.newerLibrary = true;
                break;
            }
            for (const auto& [file, claim] : claimed) {
                if (!file->temporary && (named.names.has(*file) || kept.has(*file)))
                    continue;
                // Only a confirmed removal is counted, with the size from the listing.
                if (LibraryFiles::removeClaimed(claim) == LibraryFiles::Removal::removed) {
                    ++result.files;
                    result.bytes += file->bytes;
                }
            }
        }
    } catch (const std::exception&) {
        // Best effort: what is left is swept at the next start.
    }
    return result;
}

} // namespace tavro::LibrarySweep
