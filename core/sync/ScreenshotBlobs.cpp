/*
 * Moves screenshot files between the library folders and the service's blob storage. ensureBlobs
 * reads each local file of a screenshot, hashes it, uploads it only when the hash differs from the
 * one stored, and then records all three hashes. downloadPendingImages fetches the files that are
 * missing for screenshots with known hashes, writes them atomically under names built from id and
 * date, and records their paths. A failure confined to one screenshot is noted with the upload or
 * download failure tracker, keyed by a shape string, and counted in a Tally that writes one
 * warning per pass. Errors that end the pass are rethrown, and callers bracket a pass with
 * beginPass and logPassFailures.
 */
#include "sync/ScreenshotBlobs.h"

#include "model/Paths.h"
#include "model/Text.h"
#include "model/Wire.h"
#include "sync/ContentHash.h"
#include "sync/HttpTransport.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace tavro {

namespace {

using Folder = LibraryFiles::Folder;

// Keeps the last 8 characters for log lines, so a 36-character id shows as its final 8; an id of 8
// or fewer is kept whole.
std::string idTail(std::string_view id) {
    return std::string(id.size() > 8 ? id.substr(id.size() - 8) : id);
}

// A failure of one screenshot's files, which leaves the others to go on.
class FileFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> readLibraryFile(Folder folder, std::string_view name) {
    // Rows come from other processes as well: a name that would leave the library, or a link
    // inside it, is never followed.
    auto contents = LibraryFiles::read(folder, name);
    // Messages name only the last path component, so "a/b/c.png" appears as "c.png".
    const auto fileName = [&] {
        return fs::path(std::string(name)).filename().string();
    };
    // The failed status breaks out of the switch so the throw after it can describe the failure;
    // any status not listed reaches that throw too.
    switch (contents.status) {
    case LibraryFiles::Contents::Status::read:
        return std::move(contents.bytes);
    case LibraryFiles::Contents::Status::refusedName:
        throw FileFailure("its file name points outside the library");
    case LibraryFiles::Contents::Status::missing:
        throw FileFailure("the file " + fileName() + " is missing");
    case LibraryFiles::Contents::Status::failed:
        break;
    }
    throw FileFailure("the file " + fileName() + " could not be read: " + contents.failure);
}

// locate gives nothing for a name that would leave the library. The parent directory is made
// before the atomic write, and writeAtomically returns failure text only when the write did not
// happen.
void writeLibraryFile(Folder folder, std::string_view name, std::string_view bytes) {
    const auto file = LibraryFiles::locate(folder, name);
    if (!file)
        throw FileFailure("its file name points outside the library");
    TavroPaths::ensureParentDirectory(*file);
    // Views the string's bytes as unsigned bytes without copying them.
    const std::span data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (auto failure = LibraryFiles::writeAtomically(*file, data))
        throw FileFailure(*failure);
}

// Rethrows what ends the pass (offline, a stop, an expired session, a service that cannot be
// spoken to safely, and uploads switched off when `passOnUploadsOff`); anything else belongs to
// the one screenshot and is described.
std::string confinedFailure(std::exception_ptr thrown, bool passOnUploadsOff) {
    try {
        // Rethrowing sorts the error by type: the listed codes either leave this function or are
        // reduced to their text.
        std::rethrow_exception(thrown);
    } catch (const SyncError& error) {
        switch (error.code()) {
        case SyncError::Code::offline:
        case SyncError::Code::unauthorized:
        case SyncError::Code::certificate:
        case SyncError::Code::insecure:
            // These codes end the whole pass, so the caller records no failure for this
            // screenshot.
            throw;
        case SyncError::Code::uploadsDisabled:
            // Uploads switched off end an upload pass. For downloads, which pass false, it counts
            // as this screenshot's failure.
            if (passOnUploadsOff)
                throw;
            break;
        case SyncError::Code::server:
        case SyncError::Code::decode:
        case SyncError::Code::tooLarge:
        case SyncError::Code::redirected:
        case SyncError::Code::cutShort:
        case SyncError::Code::wrongFile:
            break;
        }
        // For every confined code, the error's own text becomes the reason shown in the pass's
        // warning.
        return error.what();
    } catch (const TransportError& error) {
        // Storage the service named could not be reached while the service itself answered:
        // that storage location is at fault, unless the pass is being stopped.
        if (error.kind() == TransportError::Kind::stopped)
            throw SyncError::offline(error.what());
        return error.what();
    } catch (const std::exception& error) {
        // Any other standard exception, FileFailure included, is confined to this screenshot.
        return error.what();
    }
}

// What a failed upload or download was about: a change to it is worth a try at once.
std::string uploadShape(const CaptureImage& image) {
    // Joins the three paths, writing "\x01" for an absent one so it differs from an empty path.
    // For example, "a.png" with no marked copy and thumb "t.png" gives "a.png\n\x01\nt.png".
    std::string shape = image.imagePath;
    for (const auto* path : {&image.annotatedPath, &image.thumbPath})
        shape += '\n' + path->value_or("\x01");
    return shape;
}

std::string downloadShape(const CaptureImage& image) {
    // Joins the three hashes, each followed by a newline, with "-" for an unknown one; a hash
    // learned later changes the shape.
    std::string shape;
    for (const auto* hash : {&image.originalSHA256, &image.markedSHA256, &image.thumbSHA256})
        shape += hash->value_or("-") + '\n';
    return shape;
}

} // namespace

// Both trackers share the ledger and the backoff, told apart by the transfer direction.
ScreenshotBlobs::ScreenshotBlobs(SyncLedger& ledger, SyncClient& client, Clock clock,
                                 BlobBackoff backoff)
    : ledger_(ledger)
    , client_(client)
    , clock_(std::move(clock))
    , uploadFailures_(ledger, SyncLedger::Transfer::upload, backoff)
    , downloadFailures_(ledger, SyncLedger::Transfer::download, backoff) {}

// Only the first line is kept; count tallies every failure, so log can report how many more there
// were.
void ScreenshotBlobs::Tally::add(const std::string& line) {
    if (count++ == 0)
        first = line;
}

// With count 3 the warning is the first line plus " (2 more screenshots skipped this pass)"; with
// count 2 it reads " (1 more screenshot ...)". The reset leaves a second call with nothing to
// write.
void ScreenshotBlobs::Tally::log(SyncLedger& ledger, std::string_view noun, std::string_view verb) {
    if (count == 0)
        return;
    std::string line = first;
    if (const std::size_t more = count - 1; more > 0)
        line += " (" + std::to_string(more) + " more " + std::string(noun) +
                (more == 1 ? " " : "s ") + std::string(verb) + " this pass)";
    // Reasons carry transport and service text, so the line is made valid UTF-8 before it reaches
    // the log.
    ledger.log("warn", text::validUTF8(line));
    *this = {};
}

// Anything tallied and not yet logged is dropped here.
void ScreenshotBlobs::beginPass() {
    uploadsFailed_ = {};
    downloadsFailed_ = {};
}

void ScreenshotBlobs::logPassFailures() {
    uploadsFailed_.log(ledger_, "screenshot", "skipped");
    downloadsFailed_.log(ledger_, "download", "failed");
}

void ScreenshotBlobs::ensureBlobs(const CaptureImage& image, std::stop_token stop) {
    const std::string shape = uploadShape(image);
    // A screenshot still waiting out a failure, with an unchanged shape, is deferred before any
    // file is read.
    if (uploadFailures_.waiting(image.id, shape, clock_()))
        throw BlobsDeferred("waiting after an earlier failure");
    // Without its capture or the capture's workspace, nothing is uploaded and no hashes are
    // recorded.
    const auto capture = ledger_.store().rawCapture(image.captureID);
    if (!capture || !capture->workspaceID)
        return;
    const std::string& workspace = *capture->workspaceID;

    // original starts from the stored hash, so an empty imagePath keeps it. A missing marked or
    // thumb path leaves that hash empty.
    std::optional<std::string> original = image.originalSHA256;
    std::optional<std::string> marked;
    std::optional<std::string> thumb;
    // The files go in order: original, marked, then thumb. The first failure stops the rest, and
    // none of the hashes are recorded.
    try {
        if (!image.imagePath.empty())
            original = uploadFile(Folder::captures, image.imagePath, image.originalSHA256,
                                  workspace, stop);
        if (image.annotatedPath)
            marked = uploadFile(Folder::captures, *image.annotatedPath, image.markedSHA256,
                                workspace, stop);
        if (image.thumbPath)
            thumb =
                uploadFile(Folder::thumbs, *image.thumbPath, image.thumbSHA256, workspace, stop);
    } catch (...) {
        // Passing true lets uploads switched off end the pass. Pass-ending errors thrown here skip
        // both the backoff record and the tally.
        const std::string reason = confinedFailure(std::current_exception(), true);
        uploadFailures_.failed(image.id, shape, clock_());
        uploadsFailed_.add("Image " + idTail(image.id) + " skipped: " + reason);
        throw BlobsDeferred(reason);
    }
    // Hashes are recorded only after every upload succeeded, and success clears the backoff for
    // this screenshot.
    ledger_.setImageHashes(image.id, original, marked, thumb);
    uploadFailures_.succeeded(image.id);
}

std::string ScreenshotBlobs::uploadFile(Folder folder, const std::string& name,
                                        const std::optional<std::string>& storedHash,
                                        const std::string& workspaceID, std::stop_token stop) {
    // Returns the fresh hash either way; an absent stored hash compares unequal, so the file is
    // always offered to the service.
    const std::vector<std::uint8_t> bytes = readLibraryFile(folder, name);
    std::string hash = ContentHash::sha256(bytes);
    if (hash != storedHash)
        client_.ensureUploaded(workspaceID, bytes, hash, contentType(name), stop);
    return hash;
}

bool ScreenshotBlobs::downloadPendingImages(std::stop_token stop) {
    // Screenshots still waiting out a failure are listed too but skipped, so they never take
    // the places of the others.
    const auto awaiting =
        ledger_.imagesAwaitingDownload(downloadsPerRun + std::int64_t(downloadFailures_.size()));
    std::int64_t tried = 0;
    for (const auto& [image, workspace] : awaiting) {
        // Only attempts count toward the limit; skipped screenshots do not.
        if (tried == downloadsPerRun)
            break;
        const std::string shape = downloadShape(image);
        if (downloadFailures_.waiting(image.id, shape, clock_()))
            continue;
        ++tried;
        try {
            const Files files = fetchFiles(image, workspace, stop);
            // Paths are recorded first, then the capture's cover is refreshed when the image row
            // still exists.
            ledger_.setImagePaths(image.id, files.imagePath, files.annotatedPath, files.thumbPath);
            if (const auto stored = ledger_.rawImage(image.id))
                ledger_.store().refreshCover(stored->captureID);
            downloadFailures_.succeeded(image.id);
        } catch (...) {
            // Passing false keeps uploads switched off from ending a download pass.
            const std::string reason = confinedFailure(std::current_exception(), false);
            downloadFailures_.failed(image.id, shape, clock_());
            downloadsFailed_.add("Download for image " + idTail(image.id) + " failed: " + reason);
        }
    }
    // True when at least one download was attempted, whatever its outcome.
    return tried > 0;
}

ScreenshotBlobs::Files ScreenshotBlobs::fetchFiles(const CaptureImage& image,
                                                   const std::string& workspaceID,
                                                   std::stop_token stop) {
    // The id names the files: one that is not id-shaped could name a folder or climb out.
    if (!Wire::isID(image.id))
        throw FileFailure("its id cannot name a file");
    // Starts from the paths already known; only a missing file whose hash is known is fetched.
    Files files{image.imagePath, image.annotatedPath, image.thumbPath};
    const auto& original = image.originalSHA256;
    const auto& marked = image.markedSHA256;
    if (image.imagePath.empty() && original)
        files.imagePath =
            fetchFile(Folder::captures, image.id, image.createdAt, *original, workspaceID, stop);
    // A marked hash equal to the original's means there is no separate marked-up copy.
    if (!image.annotatedPath && marked && marked != original)
        files.annotatedPath = fetchFile(Folder::captures, image.id + "-marked", image.createdAt,
                                        *marked, workspaceID, stop, *marked);
    // The thumbnail goes to the thumbs folder under the plain id.
    if (!image.thumbPath && image.thumbSHA256)
        files.thumbPath = fetchFile(Folder::thumbs, image.id, image.createdAt, *image.thumbSHA256,
                                    workspaceID, stop);
    return files;
}

std::string ScreenshotBlobs::fetchFile(Folder folder, const std::string& baseName, Seconds date,
                                       const std::string& sha, const std::string& workspaceID,
                                       std::stop_token stop,
                                       const std::optional<std::string>& keepApart) {
    // The transport stops the body at maxFileBytes, and downloadBlob checks the hash before the
    // bytes reach this point.
    const std::string bytes = client_.downloadBlob(workspaceID, sha, stop, maxFileBytes);
    // The extension follows the bytes received, not anything the service says.
    const std::string ext = imageKind(bytes).ext;
    std::string name = TavroPaths::relativeImagePath(baseName, date, ext);
    // A marked copy made here, set aside when the service kept another, still lives under the
    // plain name: the pulled one takes a name of its own beside it.
    if (keepApart) {
        std::error_code error;
        const auto existing = LibraryFiles::locate(folder, name);
        // The error_code overload makes a failed check count as absent rather than throw.
        if (existing && fs::exists(*existing, error))
            name =
                TavroPaths::relativeImagePath(baseName + "-" + keepApart->substr(0, 12), date, ext);
    }
    writeLibraryFile(folder, name, bytes);
    return name;
}

std::string ScreenshotBlobs::contentType(std::string_view path) {
    // Only the last path component is examined, so "dir.v2/file" has no extension and is sent as
    // PNG, while "shots/A.JPG" becomes image/jpeg.
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = last.rfind('.');
    const std::string ext =
        dot == std::string_view::npos ? std::string() : text::lowercased(last.substr(dot + 1));
    if (ext == "jpg" || ext == "jpeg")
        return "image/jpeg";
    if (ext == "webp")
        return "image/webp";
    return "image/png";
}

ScreenshotBlobs::ImageKind ScreenshotBlobs::imageKind(std::span<const std::uint8_t> bytes) {
    // The size check guards every comparison, so short input simply fails to match.
    const auto startsWith = [&](std::initializer_list<std::uint8_t> prefix, std::size_t at = 0) {
        return bytes.size() >= at + prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), bytes.begin() + std::ptrdiff_t(at));
    };
    // The checks run in order, and bytes that match none of them are treated as PNG.
    if (startsWith({0x89, 0x50, 0x4E, 0x47}))
        return {"png", "image/png"};
    if (startsWith({0xFF, 0xD8}))
        return {"jpg", "image/jpeg"};
    // WebP needs at least 13 bytes, with "RIFF" at offset 0 and "WEBP" at offset 8.
    if (bytes.size() >= 13 && startsWith({'R', 'I', 'F', 'F'}) &&
        startsWith({'W', 'E', 'B', 'P'}, 8))
        return {"webp", "image/webp"};
    return {"png", "image/png"};
}

ScreenshotBlobs::ImageKind ScreenshotBlobs::imageKind(std::string_view bytes) {
    // Reinterprets the string's characters as unsigned bytes for the span overload.
    return imageKind({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

} // namespace tavro
