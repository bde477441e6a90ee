/*
 * Stands in for one computer in the process-level sync tests: it runs the sync driver against a
 * library of its own, and also seeds and inspects that library directly. Each call that touches
 * the library sets TAVRO_HOME only for its own span, so paths from TavroPaths and LibraryFiles
 * resolve under root(). withStore opens a fresh CaptureStore for just one call. drive() moves the
 * computer's session token through the one shared keyring around each driver run. The seeding
 * helpers write image files before the rows that name them, and the inspection helpers report
 * files by SHA-256 so tests can compare contents across computers.
 */
#include "SyncedComputer.h"

#include "files/LibraryFiles.h"
#include "files/ScreenshotFiles.h"
#include "model/Image.h"
#include "model/Uuid.h"
#include "platform/Keychain.h"
#include "sync/ContentHash.h"
#include "sync/SecretStore.h"

#include <filesystem>
#include <set>
#include <stdexcept>

namespace tavro::test {

namespace {

// A picture unlike any other this process draws, so every file has a hash of its own.
Image picture(int seed) {
    // Every picture is 160 by 100. With seed 1, pixel (0,0) puts 31 in the bits shifted by 16, 17
    // in those shifted by 8, and 1 in the lowest byte, so a different seed changes each pixel's
    // colour.
    auto image = Image::create({160, 100});
    if (!image)
        throw std::runtime_error("no image");
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            image->setPixel(x, y,
                            0xFF000000u | std::uint32_t((x * 7 + seed * 31) & 0xFF) << 16 |
                                std::uint32_t((y * 5 + seed * 17) & 0xFF) << 8 |
                                std::uint32_t(seed & 0xFF));
    return std::move(*image);
}

// Throws rather than returning, so a test stops at the first file it could not place. A missing
// location and missing bytes (for example, a failed encode) both count as failures.
void write(LibraryFiles::Folder folder, const std::string& name,
           const std::optional<std::vector<std::uint8_t>>& bytes) {
    const auto file = LibraryFiles::locate(folder, name);
    if (!file || !bytes)
        throw std::runtime_error("cannot write " + name);
    // The folder under the library may not exist yet in a fresh temporary library, so it is made
    // before the atomic write.
    TavroPaths::ensureParentDirectory(*file);
    if (auto error = LibraryFiles::writeAtomically(*file, *bytes))
        throw std::runtime_error(*error);
}

// Gives "missing" both when there is no path and when the path is not a regular file, so a
// directory in its place also counts as missing.
std::string hashOf(const std::optional<std::filesystem::path>& file) {
    if (!file || !std::filesystem::is_regular_file(*file))
        return "missing";
    return ContentHash::sha256(readFile(*file));
}

} // namespace

SyncedComputer::SyncedComputer(std::string driver)
    : driver_(std::move(driver)) {}

// TAVRO_HOME holds this library only until `home` goes out of scope at return, so the driver
// process inherits it and no later computer does.
ProcessResult SyncedComputer::drive(const std::string& command) {
    ScopedEnv home{"TAVRO_HOME", root().string()};
    const std::string account(SecretStore::sessionAccount);
    // With no token, the account is cleared so the driver cannot pick up a token a different
    // computer left behind.
    if (token_) {
        if (!Keychain::write(*token_, account))
            throw std::runtime_error("the keyring did not store the session token");
    } else
        Keychain::remove(account);
    // Blocks until the driver exits; any token it stored or replaced is in the keyring by then.
    auto result = ProcessRunner::run({driver_, command});
    // The token is read back whether or not the run succeeded, so a driver that signs out leaves
    // this computer without one.
    token_ = Keychain::read(account);
    // Emptying the account after each run keeps the shared keyring holding only the token of the
    // computer whose driver is running.
    Keychain::remove(account);
    return result;
}

void SyncedComputer::withStore(const std::function<void(CaptureStore&)>& work) {
    ScopedEnv home{"TAVRO_HOME", root().string()};
    // The store is built while TAVRO_HOME is set, so databasePath() resolves to this library. It
    // lives only for this call, so nothing stays open between calls.
    CaptureStore store(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
    work(store);
}

std::string SyncedComputer::capture(const std::string& note, const std::vector<Shot>& shots) {
    // A counter shared by every SyncedComputer in the process; pre-incrementing gives seeds 1, 2,
    // 3… across all capture calls, so no two shots in a run get the same seed.
    static int drawn = 0;
    Capture capture;
    capture.id = makeUUID();
    capture.createdAt = capture.updatedAt = now();
    capture.note = note;
    capture.appName = "Firefox";
    withStore([&](CaptureStore& store) {
        // The capture row goes in before its images so that each addImage refers to an existing
        // capture.
        store.insert(capture);
        for (const auto& shot : shots) {
            const auto image = picture(++drawn);
            CaptureImage record;
            record.id = makeUUID();
            record.captureID = capture.id;
            record.position = -1;
            record.createdAt = now();
            record.imagePath = LibraryFiles::originalName(record.id, record.createdAt);
            // The original is written before the row is added; the byte count below reads its size
            // from disk.
            write(LibraryFiles::Folder::captures, record.imagePath, image.encodePNG());
            if (shot.marked) {
                auto marked = picture(++drawn);
                record.annotatedPath = LibraryFiles::markedCopyName(record.imagePath);
                write(LibraryFiles::Folder::captures, *record.annotatedPath, marked.encodePNG());
            }
            // A failed downscale passes nullopt on to write(), which then throws instead of adding
            // a row without a thumbnail file.
            const auto thumb = image.downscaled(64);
            record.thumbPath = LibraryFiles::thumbnailName(record.id, record.createdAt);
            write(LibraryFiles::Folder::thumbs, *record.thumbPath,
                  thumb ? thumb->encodeJPEG(0.82) : std::nullopt);
            record.width = image.width();
            record.height = image.height();
            // Works only because the original was written above; file_size throws if the file is
            // not there.
            record.bytes = std::int64_t(std::filesystem::file_size(*record.originalFilePath()));
            store.addImage(record);
        }
    });
    return capture.id;
}

std::string SyncedComputer::markUp(const std::string& captureID, bool newThumbnail) {
    // Starts at 1000 so mark-up seeds (1001, 1002…) stay apart from capture's, which start at 1.
    static int drawn = 1000;
    std::string hash;
    withStore([&](CaptureStore& store) {
        auto shots = store.images(captureID);
        if (shots.empty())
            throw std::runtime_error("no screenshot to mark up");
        auto shot = shots.front();
        // Keeps the previous row so the old thumbnail path is still known after `shot` is changed.
        const auto before = shot;
        const auto image = picture(++drawn);
        const auto png = image.encodePNG();
        // The marked copy's name comes from the original's, so a repeated mark-up overwrites the
        // same file.
        shot.annotatedPath = LibraryFiles::markedCopyName(shot.imagePath);
        write(LibraryFiles::Folder::captures, *shot.annotatedPath, png);
        // The counter goes into the JSON so that each mark-up changes the row as well as the file.
        // For example, the first call writes {"shapes":[{"kind":"rect","n":1001}]}.
        shot.annotationJSON = R"({"shapes":[{"kind":"rect","n":)" + std::to_string(drawn) + "}]}";
        if (newThumbnail) {
            const auto thumb = image.downscaled(64);
            // The previous thumbnail name is passed in so the new name differs from it; the old
            // file is still there at this point.
            shot.thumbPath = ScreenshotFiles::nextThumbnailName(shot.id, now(), shot.thumbPath);
            write(LibraryFiles::Folder::thumbs, *shot.thumbPath,
                  thumb ? thumb->encodeJPEG(0.82) : std::nullopt);
        }
        // The row is updated to the new thumbnail before the old file is removed, so at no point
        // does the row name a file that is gone.
        store.updateImage(shot);
        if (newThumbnail)
            ScreenshotFiles::removeThumbnail(before.thumbPath);
        // The hash is of the PNG bytes written above, so it matches what files() reports for the
        // marked copy.
        hash = ContentHash::sha256(*png);
    });
    return hash;
}

// Gives one hash per regular file, with duplicates kept and in directory-walk order. A library
// without a captures folder gives an empty list.
std::vector<std::string> SyncedComputer::capturesOnDisk() {
    std::vector<std::string> out;
    const auto folder = root() / "captures";
    if (!std::filesystem::exists(folder))
        return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out.push_back(hashOf(entry.path()));
    return out;
}

std::vector<std::string> SyncedComputer::filesNoRowNames() {
    std::set<std::string> named;
    withStore([&](CaptureStore& store) {
        // In SQL, || with a NULL path gives NULL, so an empty path column names nothing. The
        // second SELECT pads with NULL so that both halves of the UNION ALL have three columns.
        const auto rows = store.db().query(
            "SELECT 'captures/' || image_path AS a, 'captures/' || annotated_path AS b, "
            "'thumbs/' || thumb_path AS c FROM capture_images UNION ALL SELECT 'captures/' || "
            "image_path, NULL, 'thumbs/' || thumb_path FROM captures;");
        // Names are normalised the same way as the disk paths below, so "captures/./x" and
        // "captures/x" match.
        for (const auto& row : rows)
            for (const char* column : {"a", "b", "c"})
                if (auto name = row.string(column))
                    named.insert(std::filesystem::path(*name).lexically_normal().generic_string());
    });
    std::vector<std::string> out;
    for (const char* folder : {"captures", "thumbs"}) {
        if (!std::filesystem::exists(root() / folder))
            continue;
        // Disk paths are made relative to root() in generic form, for example "thumbs/ab/cd.jpg",
        // so they compare directly with the "captures/…" and "thumbs/…" names gathered from the
        // rows.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root() / folder))
            if (const auto name = entry.path().lexically_relative(root()).generic_string();
                entry.is_regular_file() && !named.count(name))
                out.push_back(name);
    }
    return out;
}

// Writes rows only: no image file is written, so every screenshot made here names an original that
// is not on disk.
void SyncedComputer::unuploadableScreenshots(int count) {
    withStore([&](CaptureStore& store) {
        // A single transaction for all inserts, so a large count commits once and the rows appear
        // together.
        store.db().transaction([&] {
            for (int i = 0; i < count; ++i) {
                Capture capture;
                capture.id = makeUUID();
                // Times are set 1000 in the past and spaced by 0.001 in order, so the captures
                // sort by i. For example, i = 2 gives now() - 999.998.
                capture.createdAt = capture.updatedAt = now() - 1000 + i * 0.001;
                capture.note = "Gone " + std::to_string(i);
                store.insert(capture);
                CaptureImage record;
                record.id = makeUUID();
                record.captureID = capture.id;
                record.position = -1;
                record.createdAt = capture.createdAt;
                record.imagePath = LibraryFiles::originalName(record.id, record.createdAt);
                record.width = 160;
                record.height = 100;
                store.addImage(record);
            }
        });
    });
}

// Keyed by screenshot id. For each screenshot, original is always set, while marked and thumb stay
// "" when the row names no such file, matching the Files defaults.
std::map<std::string, SyncedComputer::Files> SyncedComputer::files(const std::string& captureID) {
    std::map<std::string, Files> out;
    withStore([&](CaptureStore& store) {
        for (const auto& image : store.images(captureID)) {
            Files files;
            files.original = hashOf(image.originalFilePath());
            if (image.annotatedPath)
                files.marked = hashOf(
                    LibraryFiles::locate(LibraryFiles::Folder::captures, *image.annotatedPath));
            if (image.thumbPath)
                files.thumb = hashOf(image.thumbFilePath());
            out[image.id] = files;
        }
    });
    return out;
}

} // namespace tavro::test
