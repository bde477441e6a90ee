/*
 * Adds one grabbed screenshot to a capture in two steps: it writes the PNG original and thumbnail
 * through the given writer, then inserts the row in a transaction that first checks that the
 * capture still exists and is not deleted. A failure at either step removes any files already
 * written and hands the grab to refused(), which keeps it in the unsaved folder for a later start.
 * keepAtEnd() keeps a grab through the same path as the app ends.
 */
#include "library/ScreenshotAdd.h"

#include "files/LibraryFiles.h"
#include "library/FailureText.h"
#include "library/UnsavedCaptures.h"
#include "model/CaptureImage.h"
#include "store/CaptureStore.h"
#include "values/QtImage.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace tavro::ScreenshotAdd {

namespace {

constexpr std::string_view captureGone =
    "That capture is no longer on the board, so the screenshot was not added.";

using Png = std::optional<std::vector<std::uint8_t>>;

// The row as it is added, before its files are named.
CaptureImage rowOf(const ScreenshotForCapture& screenshot, Seconds date) {
    CaptureImage row;
    row.id = screenshot.id;
    row.captureID = screenshot.captureID;
    row.position = -1; // after the capture's last screenshot
    row.width = screenshot.image.width();
    row.height = screenshot.image.height();
    row.createdAt = date;
    row.syncState = SyncState::local;
    return row;
}

// Why not, if it could not be kept; `png` is its encoding when there is one already.
std::optional<std::string> keep(const ScreenshotForCapture& screenshot, Seconds date, Png png) {
    // With no encoding passed in, the image is copied and encoded here; a failed copy or encoding
    // comes back as a reason, which refused() reports as notKept.
    if (!png) {
        const auto pixels = QtImage::copyFrom(screenshot.image);
        png = pixels ? pixels->encodePNG() : std::nullopt;
        if (!png)
            return std::string("it cannot be encoded as PNG");
    }
    return UnsavedCaptures::keepScreenshot({rowOf(screenshot, date), screenshot.mode}, *png);
}

RefusedScreenshot refused(const ScreenshotForCapture& screenshot, Seconds date, std::string why,
                          Png png) {
    const std::string folder = UnsavedCaptures::folder().string();
    if (const auto notKept = keep(screenshot, date, std::move(png))) {
        std::fprintf(stderr,
                     "[tavro] a screenshot for the capture %s could not be added, nor kept in %s "
                     "(%s): only the app holds it\n",
                     screenshot.captureID.c_str(), folder.c_str(), notKept->c_str());
        return {std::move(why), RefusedScreenshot::Grab::notKept};
    }
    std::fprintf(stderr,
                 "[tavro] a screenshot for the capture %s could not be added; it is kept in %s, "
                 "and the next start adds it\n",
                 screenshot.captureID.c_str(), folder.c_str());
    return {std::move(why), RefusedScreenshot::Grab::kept};
}

void removeFiles(const ScreenshotFiles::Original& original) {
    ScreenshotFiles::removeOriginal(original.imagePath);
    ScreenshotFiles::removeThumbnail(original.thumbPath);
}

} // namespace

std::optional<RefusedScreenshot> add(const LibraryWriter::Connection& store,
                                     const ScreenshotForCapture& screenshot, Seconds date,
                                     const OriginalWriter& write) {
    ScreenshotFiles::Original original;
    try {
        const auto pixels = QtImage::copyFrom(screenshot.image);
        if (!pixels)
            throw ScreenshotFiles::WriteError("PNG encoding failed");
        original = write(*pixels, screenshot.id, date);
    } catch (const std::exception& error) {
        // Writing failed before any path existed, so the name shown is derived from the id and the
        // date.
        const std::string name = LibraryFiles::originalName(screenshot.id, date);
        // No encoding is at hand when the write threw, so keep() encodes the image itself.
        return refused(screenshot, date, addScreenshotFailure(error, name), std::nullopt);
    }
    CaptureImage row = rowOf(screenshot, date);
    row.imagePath = original.imagePath;
    row.thumbPath = original.thumbPath;
    row.bytes = original.byteCount;
    bool gone = false;
    try {
        CaptureStore& writer = store();
        // Checking the owner and adding the row in one transaction means the check and the insert
        // see the same state of the capture.
        writer.db().transaction([&] {
            const auto owner = writer.rawCapture(screenshot.captureID);
            // A capture with deletedAt set counts as gone, just as a missing one does.
            gone = !owner || owner->deletedAt;
            if (!gone)
                writer.addImage(row, screenshot.mode);
        });
    } catch (const std::exception& error) {
        // The row was never stored, so nothing names the new files; they are removed, and the
        // encoding already made is reused for keeping.
        removeFiles(original);
        return refused(screenshot, date, addScreenshotFailure(error, original.imagePath),
                       std::move(original.png));
    }
    // What was kept of it when it was refused before goes either way.
    UnsavedCaptures::forgetScreenshot(screenshot.id);
    if (gone) {
        // Nothing takes the grab once its capture is gone: the files written go, and nothing is
        // kept.
        removeFiles(original);
        return RefusedScreenshot{std::string(captureGone), RefusedScreenshot::Grab::captureGone};
    }
    return std::nullopt;
}

void keepAtEnd(const ScreenshotForCapture& screenshot, Seconds date) {
    const std::string folder = UnsavedCaptures::folder().string();
    // No encoding is passed, so keep() encodes from the QImage.
    if (const auto notKept = keep(screenshot, date, std::nullopt))
        std::fprintf(stderr,
                     "[tavro] a screenshot for the capture %s could not be kept in %s as Tavro "
                     "ended (%s): it is lost\n",
                     screenshot.captureID.c_str(), folder.c_str(), notKept->c_str());
    else
        std::fprintf(stderr,
                     "[tavro] a screenshot for the capture %s is kept in %s as Tavro ends, and "
                     "the next start adds it\n",
                     screenshot.captureID.c_str(), folder.c_str());
}

} // namespace tavro::ScreenshotAdd
