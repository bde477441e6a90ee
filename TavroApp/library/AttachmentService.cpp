/*
 * Writes a stored screenshot's marked copy and thumbnail, then its row, then removes the files the
 * old row named and the new one does not. saveAnnotation either renders through renderAnnotation
 * or builds an unmarkedRow, hands the row to the given RowWriter, and calls removeReplaced in one
 * argument order on success and the other on failure. Each file written or removed is also evicted
 * from the thumbnail cache by its located path.
 */
#include "library/AttachmentService.h"

#include "files/LibraryFiles.h"
#include "files/ScreenshotFiles.h"
#include "library/ThumbnailLoader.h"
#include "store/CaptureStore.h"
#include "values/CaptureError.h"
#include "values/Utf8.h"

namespace tavro::AttachmentService {

namespace {

using Folder = LibraryFiles::Folder;

// Does nothing without a cache or a name; evicts only when the name locates to a file path, the
// cache's key.
void forget(ThumbnailLoader* thumbnails, Folder folder, const std::optional<std::string>& name) {
    if (!thumbnails || !name)
        return;
    if (auto file = LibraryFiles::locate(folder, *name))
        thumbnails->evict(toQString(file->string()));
}

void removeUnless(Folder folder, const std::optional<std::string>& name,
                  const std::optional<std::string>& kept, ThumbnailLoader* thumbnails) {
    // Two absent names count as equal, and a name the other row still uses is kept: with a thumb
    // of "a.png" before and after, nothing is removed.
    if (!name || name == kept)
        return;
    LibraryFiles::remove(folder, *name);
    forget(thumbnails, folder, name);
}

} // namespace

void requireOnBoard(const CaptureStore& store, const CaptureImage& image) {
    if (!store.capture(image.captureID))
        throw CaptureError::writeFailed(std::string(captureDeleted));
    if (!store.image(image.id))
        throw CaptureError::writeFailed(std::string(screenshotDeleted));
}

RowWriter boardRowWriter(CaptureStore& store) {
    // Holds the store by reference, so the store must outlive the writer.
    return [&store](const CaptureImage& row) {
        // The check and the update share one transaction, so a deletion cannot land between them.
        store.db().transaction([&] {
            requireOnBoard(store, row);
            store.updateImage(row);
        });
    };
}

RenderedAnnotation renderAnnotation(const Annotation& annotation, const CaptureImage& image,
                                    ThumbnailLoader* thumbnails, Seconds date) {
    try {
        const auto marked = ScreenshotFiles::writeMarked(annotation, image, date);
        forget(thumbnails, Folder::captures, marked.markedPath);
        forget(thumbnails, Folder::thumbs, marked.thumbPath);
        return {marked.markedPath, marked.thumbPath, marked.byteCount};
    } catch (const ScreenshotFiles::WriteError& error) {
        // Only the screenshot writer's own error is recast; file-system errors pass through
        // unchanged.
        throw CaptureError::writeFailed(error.what());
    }
}

void saveAnnotation(const Annotation& annotation, const CaptureImage& image,
                    const RowWriter& writeRow, ThumbnailLoader* thumbnails, Seconds date) {
    CaptureImage updated = image;
    if (!annotation.isEmpty()) {
        const RenderedAnnotation rendered = renderAnnotation(annotation, image, thumbnails, date);
        updated.annotatedPath = rendered.markedRelativePath;
        updated.annotationJSON = annotation.encoded();
        updated.bytes = rendered.byteCount;
        if (rendered.thumbRelativePath)
            updated.thumbPath = rendered.thumbRelativePath;
    } else {
        // Empty mark-up clears the marks instead of rendering a blank copy.
        updated = unmarkedRow(image, thumbnails, date);
    }
    try {
        writeRow(updated);
    } catch (...) {
        // The row still names the files it named: only the ones just written go.
        removeReplaced(updated, image, thumbnails);
        throw;
    }
    // On success the order is reversed: what the old row named and the new one drops is removed.
    removeReplaced(image, updated, thumbnails);
}

CaptureImage unmarkedRow(const CaptureImage& image, ThumbnailLoader* thumbnails, Seconds date) {
    CaptureImage updated = image;
    updated.annotatedPath = std::nullopt;
    updated.annotationJSON = std::nullopt;
    // With no new thumbnail the row keeps its old thumbPath, which removeReplaced then leaves in
    // place.
    if (auto thumb = ScreenshotFiles::writeOriginalThumbnail(image, date)) {
        forget(thumbnails, Folder::thumbs, thumb);
        updated.thumbPath = std::move(thumb);
    }
    // The row names the original again, so it carries the original's size.
    if (auto size = LibraryFiles::byteCount(Folder::captures, image.imagePath))
        updated.bytes = *size;
    return updated;
}

void removeReplaced(const CaptureImage& before, const CaptureImage& after,
                    ThumbnailLoader* thumbnails) {
    removeUnless(Folder::captures, before.annotatedPath, after.annotatedPath, thumbnails);
    removeUnless(Folder::thumbs, before.thumbPath, after.thumbPath, thumbnails);
}

} // namespace tavro::AttachmentService
