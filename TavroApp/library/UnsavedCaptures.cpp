#include "library/UnsavedCaptures.h"

#include "files/LibraryFiles.h"
#include "files/ScreenshotFiles.h"
#include "library/UnsavedRoom.h"
#include "library/UnsavedRules.h"
#include "model/Image.h"
#include "model/LibraryOpen.h"
#include "model/Paths.h"
#include "model/RecordJSON.h"
#include "store/CaptureStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace tavro::UnsavedCaptures {

namespace {

constexpr std::string_view captureExtension = ".json";

// A capture's file, or a screenshot's, by its id.
std::optional<fs::path> keptFile(const std::string& id) {
    return TavroPaths::resolveInside(folder(), id + std::string(captureExtension));
}

std::optional<fs::path> originalFile(const std::string& screenshotID) {
    return TavroPaths::resolveInside(folder(), screenshotID + ".png");
}

// The log takes one line per outcome; the store's errors carry their statement on a second.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string shown(const std::optional<fs::path>& file) {
    return file ? file->string() : folder().string();
}

std::optional<std::string> writeBytes(const fs::path& file, LibraryFiles::Bytes bytes) {
    return UnsavedRoom::write(file, bytes);
}

// A kept original holds no more than the largest image the app takes, encoded without gain.
constexpr std::uintmax_t maxOriginalBytes = std::uintmax_t(Image::maxPixels) * 4 + (1 << 20);

// The whole file, reached without following a link inside the library, when it is a plain file
// of at most `bound` bytes; its size is looked at before anything is read.
struct Read {
    std::optional<std::vector<std::uint8_t>> bytes;
    std::string why;
    // What is there is no file the app wrote: too large, or no plain file.
    bool refused = false;
};

Read readOpened(int fd, std::uintmax_t bound) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return {std::nullopt, std::strerror(errno)};
    if (!S_ISREG(status.st_mode))
        return {std::nullopt, "it is not a plain file", true};
    if (std::uintmax_t(status.st_size) > bound)
        return {std::nullopt, "it is larger than " + std::to_string(bound) + " bytes", true};
    // One byte past its size tells a file that grows meanwhile.
    std::vector<std::uint8_t> bytes(std::size_t(status.st_size) + 1);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {std::nullopt, std::strerror(errno)};
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    if (done > std::size_t(status.st_size))
        return {std::nullopt, "it grew while it was read"};
    bytes.resize(done);
    return {std::move(bytes)};
}

Read readBounded(const fs::path& file, std::uintmax_t bound) {
    const auto opened = TavroPaths::openFile(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (!opened.fd) {
        if (!opened.link.empty())
            return {std::nullopt, TavroPaths::refusedLinkText(opened.link), true};
        return {std::nullopt, std::strerror(opened.error)};
    }
    return readOpened(opened.fd.get(), bound);
}

// The names in the folder, listed through the folder itself, never through a link: none when
// it is missing, when it is a link (`link` then names it), or when it cannot be read (`error`).
struct Listing {
    TavroPaths::FileDescriptor folder;
    std::vector<std::string> names;
    std::string link;
    int error = 0;
};

Listing list(const fs::path& where = folder()) {
    auto located = TavroPaths::openFolderOf(where / "listed", false);
    Listing out;
    out.link = std::move(located.folder.link);
    out.error = located.folder.error;
    if (!located.folder.fd)
        return out;
    out.folder = std::move(located.folder.fd);
    const int listed = ::dup(out.folder.get());
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        out.error = errno;
        if (listed >= 0)
            ::close(listed);
        return out;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            out.names.push_back(name);
    }
    ::closedir(dir);
    std::sort(out.names.begin(), out.names.end());
    return out;
}

void removeFile(const std::optional<fs::path>& file) {
    if (file)
        LibraryFiles::removeFile(*file);
}

// Its originals first: a capture file left alone by a crash still finds its stored row.
void forget(const UnsavedCapture& capture) {
    for (const std::string& id : capture.keptOriginals)
        removeFile(originalFile(id));
    removeFile(keptFile(capture.capture.id));
}

bool holds(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<std::uint8_t> bytesOf(const json& out) {
    // Window titles come from other programs: bytes that are not UTF-8 must not stop the keeping.
    const std::string text = out.dump(1, ' ', false, json::error_handler_t::replace);
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> encode(const UnsavedCapture& capture) {
    json out;
    out["capture"] = capture.capture;
    out["tags"] = capture.tags;
    out["screenshots"] = capture.screenshots;
    out["keptOriginals"] = capture.keptOriginals;
    return bytesOf(out);
}

bool isTextList(const json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); });
}

const json& memberOf(const json& in, const char* key) {
    const auto it = in.find(key);
    if (it == in.end())
        throw std::runtime_error(std::string("it has no \"") + key + "\"");
    return *it;
}

// The capture the file holds, checked against its own name; throws with what is wrong.
UnsavedCapture decodeCapture(const json& in, const std::string& stem) {
    const auto member = [&](const char* key) -> const json& {
        return memberOf(in, key);
    };
    if (!member("capture").is_object() || !isTextList(member("tags")) ||
        !member("screenshots").is_array() || !isTextList(member("keptOriginals")))
        throw std::runtime_error("a member has the wrong type");
    UnsavedCapture capture;
    capture.capture = member("capture").get<Capture>();
    capture.tags = member("tags").get<std::vector<std::string>>();
    for (const json& row : member("screenshots")) {
        if (!row.is_object())
            throw std::runtime_error("a screenshot is not an object");
        capture.screenshots.push_back(row.get<CaptureImage>());
    }
    capture.keptOriginals = member("keptOriginals").get<std::vector<std::string>>();
    if (capture.capture.id != stem)
        throw std::runtime_error("it holds the capture " + capture.capture.id);
    for (const CaptureImage& row : capture.screenshots)
        if (row.captureID != capture.capture.id)
            throw std::runtime_error("the screenshot " + row.id + " is another capture's");
    for (const std::string& id : capture.keptOriginals) {
        const bool named = std::any_of(capture.screenshots.begin(), capture.screenshots.end(),
                                       [&](const CaptureImage& row) { return row.id == id; });
        if (!named || !originalFile(id))
            throw std::runtime_error("it keeps an original of no screenshot of its own");
    }
    return capture;
}

json encodeScreenshot(const UnsavedScreenshot& screenshot) {
    json out;
    out["screenshot"] = screenshot.row;
    out["mode"] = std::string(rawValue(screenshot.mode));
    return out;
}

// The screenshot the file holds, checked against its own name; throws with what is wrong.
UnsavedScreenshot decodeScreenshot(const json& in, const std::string& stem) {
    const json& row = memberOf(in, "screenshot");
    const json& mode = memberOf(in, "mode");
    if (!row.is_object() || !mode.is_string())
        throw std::runtime_error("a member has the wrong type");
    UnsavedScreenshot screenshot;
    screenshot.row = row.get<CaptureImage>();
    const auto known = fromRawValue<CaptureMode>(mode.get<std::string>());
    if (!known)
        throw std::runtime_error("its mode is none of the capture modes");
    screenshot.mode = *known;
    if (screenshot.row.id != stem || !originalFile(stem))
        throw std::runtime_error("it holds the screenshot " + screenshot.row.id);
    return screenshot;
}

// Whether a plain file is there, reached without following a link inside the library.
bool isThere(const fs::path& file) {
    const auto located = TavroPaths::openFolderOf(file, false);
    struct stat status {};
    return located.folder.fd &&
           ::fstatat(located.folder.fd.get(), located.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
               0 &&
           S_ISREG(status.st_mode);
}

// What the file holds, checked against its own name and held to the library's rules: `found`
// takes what it holds, and why it is refused when it breaks them. Throws with what is wrong when
// it holds neither a capture nor a screenshot of its own.
void decode(const std::vector<std::uint8_t>& bytes, const std::string& stem, Found& found) {
    const json in = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (in.is_discarded() || !in.is_object())
        throw std::runtime_error("it is not JSON");
    std::optional<std::string> broken;
    if (in.contains("screenshot")) {
        found.screenshot = decodeScreenshot(in, stem);
        if (!isThere(*originalFile(stem)))
            broken = "its screenshot " + originalFile(stem)->string() + " is not there";
        else
            broken = UnsavedRules::breaks(*found.screenshot);
    } else {
        found.capture = decodeCapture(in, stem);
        std::vector<CaptureImage> keptRows;
        for (const CaptureImage& row : found.capture->screenshots)
            if (holds(found.capture->keptOriginals, row.id))
                keptRows.push_back(row);
        for (const CaptureImage& row : keptRows)
            if (!broken && !isThere(*originalFile(row.id)))
                broken = "its screenshot " + originalFile(row.id)->string() + " is not there";
        if (!broken)
            broken = UnsavedRules::breaks(*found.capture, UnsavedRules::unwrittenNames(keptRows));
    }
    if (broken) {
        found.problem = *broken;
        found.refused = true;
    }
}

// A hidden ".<name>.<suffix>" is a write of <name> that did not end: an atomic write's
// temporary, or room taken for one.
std::optional<std::string> unfinishedWriteOf(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    if (!fileName.starts_with('.') || dot == 0)
        return std::nullopt;
    std::string name = fileName.substr(1, dot - 1);
    if (name.starts_with('.') || !(name.ends_with(captureExtension) || name.ends_with(".png")))
        return std::nullopt;
    return name;
}

// Whether the write of `name` (open as `fd`) ended with the whole file: a JSON object, or a PNG
// up to its end chunk.
bool isWhole(int fd, const std::string& name) {
    if (name.ends_with(captureExtension)) {
        const Read read = readOpened(fd, UnsavedRules::maxRecordBytes);
        // The parser ends at a zero byte, which no record holds: a room holds one after what a
        // note box names in it.
        if (!read.bytes ||
            std::find(read.bytes->begin(), read.bytes->end(), 0) != read.bytes->end())
            return false;
        const json in = json::parse(read.bytes->begin(), read.bytes->end(), nullptr, false);
        return !in.is_discarded() && in.is_object();
    }
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    static constexpr std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size < off_t(sizeof signature + sizeof end))
        return false;
    std::uint8_t head[sizeof signature];
    std::uint8_t tail[sizeof end];
    return ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
           ::pread(fd, tail, sizeof tail, status.st_size - off_t(sizeof tail)) ==
               ssize_t(sizeof tail) &&
           std::equal(head, head + sizeof head, signature) &&
           std::equal(tail, tail + sizeof tail, end);
}

// The writes a process ended in (killed between a temporary and its rename, or before its room
// was written): a whole one takes its place, where it is stored as any other, and a partial one
// goes. The room of a live process, this one or another on the same library, stays. Each is one
// line in the log.
void settleUnfinishedWrites(const Listing& listing) {
    const int dir = listing.folder.get();
    for (const std::string& hidden : listing.names) {
        const auto name = unfinishedWriteOf(hidden);
        if (!name)
            continue;
        const fs::path file = folder() / hidden;
        const auto claimed = UnsavedRoom::claim(dir, file);
        if (!claimed)
            continue;
        const fs::path target = folder() / *name;
        if (*claimed && isWhole(claimed->get(), *name) &&
            ::renameat(dir, hidden.c_str(), dir, name->c_str()) == 0) {
            std::fprintf(stderr,
                         "[tavro] %s was written whole before Tavro last ended; it is kept as %s\n",
                         file.c_str(), target.c_str());
            continue;
        }
        if (::unlinkat(dir, hidden.c_str(), 0) == 0)
            std::fprintf(stderr, "[tavro] %s, a write of %s that never ended, is removed\n",
                         file.c_str(), name->c_str());
        else
            std::fprintf(stderr,
                         "[tavro] %s, a write of %s that never ended, could not be removed (%s)\n",
                         file.c_str(), name->c_str(), std::strerror(errno));
    }
}

// Moves a file that breaks the rules into the folder's "refused" folder, under its own name (a
// number added when another took it); answers where it went.
std::optional<fs::path> setAside(const fs::path& file) {
    const fs::path aside = folder() / "refused";
    const std::string name = file.filename().string();
    try {
        const auto from = TavroPaths::openFolderOf(file, false);
        const auto to = TavroPaths::openFolderOf(aside / name, true);
        if (!from.folder.fd || !to.folder.fd)
            return std::nullopt;
        for (int n = 1; n <= 100; ++n) {
            const std::string taken = n == 1 ? name : name + "." + std::to_string(n);
            if (::renameat2(from.folder.fd.get(), from.name.c_str(), to.folder.fd.get(),
                            taken.c_str(), RENAME_NOREPLACE) == 0)
                return aside / taken;
            if (errno != EEXIST)
                return std::nullopt;
        }
    } catch (const std::exception&) {
        // The folder could not be made: the file stays where it is.
    }
    return std::nullopt;
}

// The kept original of the screenshot, written into the captures folder as any screenshot is;
// the row takes the names and size written.
void writeOriginal(CaptureImage& row) {
    const auto file = originalFile(row.id);
    const Read read = file ? readBounded(*file, maxOriginalBytes) : Read{};
    if (!read.bytes)
        throw std::runtime_error("its screenshot " + shown(file) + " cannot be read: " + read.why);
    const auto image = Image::decode(*read.bytes);
    if (!image)
        throw std::runtime_error("its screenshot " + shown(file) + " is not a PNG image");
    const auto written = ScreenshotFiles::writeOriginal(*image, row.id, now());
    row.imagePath = written.imagePath;
    row.thumbPath = written.thumbPath;
    row.bytes = written.byteCount;
    row.width = written.size.width;
    row.height = written.size.height;
}

} // namespace

fs::path folder() {
    return TavroPaths::libraryRoot() / "unsaved";
}

std::uint64_t recordRoom(std::string_view note) {
    // As bytesOf() writes it: quotes, backslashes and controls escaped, all else as it is.
    std::uint64_t written = 0;
    for (const char c : note) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' ||
            byte == '\r' || byte == '\t')
            written += 2;
        else if (byte < 0x20)
            written += 6;
        else
            ++written;
    }
    return std::max(recordRoomBytes, recordRoomBytes / 2 + written);
}

std::optional<std::string> holdRoom(const std::string& captureID, std::uint64_t bytes) {
    const auto file = keptFile(captureID);
    if (!file)
        return "the capture's id cannot name a file";
    return UnsavedRoom::take(*file, bytes);
}

std::optional<std::string> holdRoomForOriginal(const std::string& screenshotID,
                                               std::uint64_t bytes) {
    const auto file = originalFile(screenshotID);
    if (!file)
        return "the screenshot's id cannot name a file";
    return UnsavedRoom::take(*file, bytes);
}

void releaseRoom(const std::string& id) {
    for (const auto& file : {keptFile(id), originalFile(id)})
        if (file)
            UnsavedRoom::release(*file);
}

std::optional<std::string> keep(const UnsavedCapture& capture,
                                const std::map<std::string, std::vector<std::uint8_t>>& originals) {
    const auto file = keptFile(capture.capture.id);
    if (!file)
        return "the capture's id cannot name a file";
    try {
        for (const std::string& id : capture.keptOriginals) {
            const auto png = originals.find(id);
            const auto target = originalFile(id);
            if (png == originals.end() || !target)
                return "the screenshot " + id + " has no image to keep";
            if (auto failed = writeBytes(*target, png->second))
                return failed;
        }
        return writeBytes(*file, encode(capture));
    } catch (const std::exception& error) {
        // The folder could not be made.
        return std::string(error.what());
    }
}

std::optional<std::string> keepScreenshot(const UnsavedScreenshot& screenshot,
                                          const std::vector<std::uint8_t>& png) {
    const auto file = keptFile(screenshot.row.id);
    const auto original = originalFile(screenshot.row.id);
    if (!file || !original)
        return "the screenshot's id cannot name a file";
    try {
        if (auto failed = writeBytes(*original, png))
            return failed;
        return writeBytes(*file, bytesOf(encodeScreenshot(screenshot)));
    } catch (const std::exception& error) {
        // The folder could not be made.
        return std::string(error.what());
    }
}

void forgetScreenshot(const std::string& id) {
    // Its file first: one left alone by a crash is let go at the next start, its PNG not found.
    removeFile(keptFile(id));
    removeFile(originalFile(id));
}

std::vector<Found> find() {
    std::vector<Found> found;
    for (const std::string& name : list().names) {
        // Hidden names are writes that have not ended.
        if (name.starts_with('.') || !name.ends_with(captureExtension))
            continue;
        Found entry{folder() / name, std::nullopt, {}};
        const Read read = readBounded(entry.file, UnsavedRules::maxRecordBytes);
        if (read.bytes) {
            try {
                decode(*read.bytes, name.substr(0, name.size() - captureExtension.size()), entry);
            } catch (const std::exception& problem) {
                entry.problem = problem.what();
                entry.refused = true;
            }
        } else {
            entry.problem = read.why;
            entry.refused = read.refused;
        }
        found.push_back(std::move(entry));
    }
    return found;
}

namespace {

// The record at the start of the file, up to its end or to a zero byte (a room holds one ahead
// of the room it keeps), within UnsavedRules::maxRecordBytes.
std::vector<std::uint8_t> recordAtStart(int folderFD, const std::string& name) {
    std::vector<std::uint8_t> bytes;
    TavroPaths::FileDescriptor fd(
        ::openat(folderFD, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return bytes;
    std::uint8_t chunk[1 << 16];
    while (bytes.size() < UnsavedRules::maxRecordBytes) {
        const ssize_t n = ::pread(fd.get(), chunk, sizeof chunk, off_t(bytes.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const auto end = std::find(chunk, chunk + n, std::uint8_t(0));
        bytes.insert(bytes.end(), chunk, end);
        if (end != chunk + n)
            break;
    }
    return bytes;
}

// Every name a row of the record gives, whatever else is wrong with it.
void addNamed(const std::vector<std::uint8_t>& bytes, Names& names) {
    const json in = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (in.is_discarded() || !in.is_object())
        return;
    const auto add = [](std::vector<std::string>& to, const json& row, const char* key) {
        if (const auto it = row.find(key); it != row.end() && it->is_string())
            if (auto name = it->get<std::string>(); !name.empty())
                to.push_back(std::move(name));
    };
    const auto addRow = [&](const json& row) {
        if (!row.is_object())
            return;
        add(names.captures, row, "imagePath");
        add(names.captures, row, "annotatedPath");
        add(names.thumbs, row, "thumbPath");
    };
    for (const char* key : {"capture", "screenshot"})
        if (const auto it = in.find(key); it != in.end())
            addRow(*it);
    if (const auto it = in.find("screenshots"); it != in.end() && it->is_array())
        for (const json& row : *it)
            addRow(row);
}

} // namespace

Names sparedFiles() {
    Names names;
    for (const fs::path& listed : {folder(), folder() / "refused"}) {
        const Listing listing = list(listed);
        for (const std::string& name : listing.names)
            // Records, their rooms and temporaries, and those set aside under a number; not the
            // PNGs kept beside them.
            if (name.find(captureExtension) != std::string::npos)
                addNamed(recordAtStart(listing.folder.get(), name), names);
    }
    return names;
}

void nameInRoom(const std::string& captureID, const std::vector<std::string>& captures,
                const std::vector<std::string>& thumbs) {
    const auto file = keptFile(captureID);
    if (!file)
        return;
    json rows = json::array();
    for (const std::string& name : captures)
        rows.push_back({{"imagePath", name}});
    for (const std::string& name : thumbs)
        rows.push_back({{"thumbPath", name}});
    json out;
    out["screenshots"] = std::move(rows);
    UnsavedRoom::note(*file, bytesOf(out));
}

bool store(CaptureStore& store, UnsavedCapture capture) {
    const std::string id = capture.capture.id;
    if (store.rawCapture(id)) {
        forget(capture);
        return false;
    }
    // A row never names a file that is not there.
    for (std::size_t i = 0; i < capture.screenshots.size(); ++i) {
        CaptureImage& row = capture.screenshots[i];
        if (!holds(capture.keptOriginals, row.id))
            continue;
        writeOriginal(row);
        if (i == 0) {
            capture.capture.imagePath = row.annotatedPath.value_or(row.imagePath);
            capture.capture.thumbPath = row.thumbPath;
            capture.capture.imageWidth = row.width;
            capture.capture.imageHeight = row.height;
            capture.capture.imageBytes = row.bytes;
        }
    }
    bool inserted = false;
    store.db().transaction([&] {
        if (store.rawCapture(id))
            return;
        store.insert(capture.capture, capture.tags, capture.screenshots);
        inserted = true;
    });
    forget(capture);
    return inserted;
}

Added storeScreenshot(CaptureStore& store, UnsavedScreenshot screenshot) {
    CaptureImage& row = screenshot.row;
    const auto outcome = [&]() {
        const auto owner = store.rawCapture(row.captureID);
        if (!owner || owner->deletedAt)
            return Added::captureGone;
        // Tombstones too: one the user deleted since is not brought back.
        if (store.rawImage(row.id))
            return Added::already;
        return Added::now;
    };
    Added added = outcome();
    if (added == Added::now) {
        // A row never names a file that is not there.
        writeOriginal(row);
        try {
            store.db().transaction([&] {
                added = outcome();
                if (added == Added::now)
                    store.addImage(row, screenshot.mode);
            });
        } catch (...) {
            ScreenshotFiles::removeOriginal(row.imagePath);
            ScreenshotFiles::removeThumbnail(row.thumbPath);
            throw;
        }
        if (added != Added::now) {
            ScreenshotFiles::removeOriginal(row.imagePath);
            ScreenshotFiles::removeThumbnail(row.thumbPath);
        }
    }
    forgetScreenshot(row.id);
    return added;
}

void storeAtEnd(CaptureStore& store, const UnsavedCapture& capture,
                const std::optional<std::string>& notKept, bool addQueued) {
    std::string why = "its save did not store it";
    try {
        if (!addQueued) {
            UnsavedCaptures::store(store, capture);
            return;
        }
        if (store.rawCapture(capture.capture.id)) {
            forget(capture);
            return;
        }
    } catch (const std::exception& error) {
        why = oneLine(error.what());
    }
    sayNotStored(capture, why, notKept);
}

void sayNotStored(const UnsavedCapture& capture, const std::string& why,
                  const std::optional<std::string>& notKept) {
    if (notKept)
        std::fprintf(
            stderr,
            "[tavro] the capture under way could not be stored as Tavro ended (%s), nor kept for "
            "the next start (%s): it is lost\n",
            why.c_str(), notKept->c_str());
    else
        std::fprintf(
            stderr,
            "[tavro] the capture under way could not be stored as Tavro ended (%s); it is kept in "
            "%s, and the next start stores it\n",
            why.c_str(), shown(keptFile(capture.capture.id)).c_str());
}

namespace {

// One line in the log for what became of it; answers 1 when it was added now.
int storeKeptScreenshot(CaptureStore& store, const std::string& file,
                        const UnsavedScreenshot& screenshot) {
    try {
        switch (storeScreenshot(store, screenshot)) {
        case Added::now:
            std::fprintf(stderr, "[tavro] the screenshot kept in %s is added to its capture now\n",
                         file.c_str());
            return 1;
        case Added::captureGone:
            std::fprintf(stderr,
                         "[tavro] the screenshot kept in %s is let go: its capture %s is no "
                         "longer on the board\n",
                         file.c_str(), screenshot.row.captureID.c_str());
            return 0;
        case Added::already:
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "[tavro] the screenshot kept in %s could not be added yet (%s); it stays "
                     "there for the next start\n",
                     file.c_str(), oneLine(error.what()).c_str());
    }
    return 0;
}

} // namespace

int storeAll(CaptureStore& store) {
    const Listing listing = list();
    if (!listing.link.empty()) {
        std::fprintf(stderr, "[tavro] %s: nothing kept in it is stored or removed\n",
                     TavroPaths::refusedLinkText(listing.link).c_str());
        return 0;
    }
    if (listing.error != 0 && listing.error != ENOENT) {
        std::fprintf(stderr, "[tavro] %s cannot be read (%s), so nothing kept in it is stored\n",
                     folder().c_str(), std::strerror(listing.error));
        return 0;
    }
    settleUnfinishedWrites(listing);
    int inserted = 0;
    for (const Found& found : find()) {
        const std::string file = found.file.string();
        if (found.refused) {
            const auto aside = setAside(found.file);
            const std::string outcome =
                aside ? "it is moved to " + aside->string() + ", and not read again"
                      : std::string("it is left there");
            std::fprintf(stderr, "[tavro] %s holds nothing that can be stored (%s); %s\n",
                         file.c_str(), oneLine(found.problem).c_str(), outcome.c_str());
            continue;
        }
        if (found.screenshot) {
            inserted += storeKeptScreenshot(store, file, *found.screenshot);
            continue;
        }
        if (!found.capture) {
            std::fprintf(stderr,
                         "[tavro] %s cannot be read yet (%s); it stays there for the next start\n",
                         file.c_str(), oneLine(found.problem).c_str());
            continue;
        }
        try {
            if (UnsavedCaptures::store(store, *found.capture)) {
                ++inserted;
                std::fprintf(stderr,
                             "[tavro] the capture kept in %s when Tavro last ended is stored now\n",
                             file.c_str());
            }
        } catch (const std::exception& error) {
            std::fprintf(
                stderr,
                "[tavro] the capture kept in %s could not be stored yet (%s); it stays there for "
                "the next start\n",
                file.c_str(), oneLine(error.what()).c_str());
        }
    }
    return inserted;
}

} // namespace tavro::UnsavedCaptures
