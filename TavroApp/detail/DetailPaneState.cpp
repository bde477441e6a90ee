/*
 * Keeps track of which of a capture's screenshots the detail pane shows large, and whether it is
 * shown at actual size. It answers which file, pixel size and button label follow from that.
 * setImages is the only place where a read replaces the selection. selectedImage falls back to the
 * first screenshot, so an ID set by select or cleared by willDelete still yields a screenshot
 * while any exist. Free helpers size the image frame, choose the notice for a gone capture and
 * find the capture's pixel scale.
 */
#include "detail/DetailPaneState.h"

#include "detail/PaneTexts.h"

#include <algorithm>
#include <utility>

namespace tavro {

void DetailPaneState::setImages(std::vector<CaptureImage> images) {
    images_ = std::move(images);
    const bool stays =
        selectedImageID_ && std::any_of(images_.begin(), images_.end(), [&](const CaptureImage& i) {
            return i.id == *selectedImageID_;
        });
    if (stays)
        return;
    // Example: selection "b" and a new list [a, c]: "b" is gone, so "a" becomes the selection.
    selectedImageID_ =
        images_.empty() ? std::nullopt : std::optional<std::string>(images_.front().id);
}

void DetailPaneState::select(const std::string& imageID) {
    selectedImageID_ = imageID;
}

void DetailPaneState::willDelete(const CaptureImage& image) {
    if (selectedImageID_ == image.id)
        selectedImageID_.reset();
}

const CaptureImage* DetailPaneState::selectedImage() const {
    if (selectedImageID_) {
        const auto found = std::find_if(images_.begin(), images_.end(), [&](const CaptureImage& i) {
            return i.id == *selectedImageID_;
        });
        if (found != images_.end())
            return &*found;
    }
    // An ID that is not in the list, such as one passed to select that was never read, falls back
    // to the first screenshot.
    return images_.empty() ? nullptr : &images_.front();
}

bool DetailPaneState::showsNoScreenshot(const Capture& capture) const {
    return images_.empty() && !capture.hasImage();
}

std::optional<std::filesystem::path> DetailPaneState::shownFile(const Capture& capture) const {
    if (const CaptureImage* image = selectedImage())
        return image->displayFilePath();
    return capture.imageFilePath();
}

QSizeF DetailPaneState::shownPixelSize(const Capture& capture) const {
    if (const CaptureImage* image = selectedImage())
        return QSizeF(double(image->width), double(image->height));
    return QSizeF(double(capture.imageWidth), double(capture.imageHeight));
}

std::optional<std::string> DetailPaneState::markupButtonLabel() const {
    const CaptureImage* image = selectedImage();
    if (actualSize_ || !image)
        return std::nullopt;
    return std::string(image->hasAnnotations() ? PaneTexts::editMarks : PaneTexts::markUp);
}

std::string_view goneNotice(const std::optional<std::string>& workspaceID,
                            const std::vector<Workspace>& workspaces) {
    const bool stillMember = std::any_of(workspaces.begin(), workspaces.end(),
                                         [&](const Workspace& w) { return w.id == workspaceID; });
    // A capture with no workspace ID always reads as deleted.
    return workspaceID && !stillMember ? PaneTexts::removed : PaneTexts::deleted;
}

QSizeF fitFrame(QSizeF area) {
    const double inset = 2 * DetailPaneState::imagePadding;
    // Example: a 100 by 40 area less the inset of 48 gives 52 by 1, with the height clamped up
    // from -8.
    return QSizeF(std::max(1.0, area.width() - inset), std::max(1.0, area.height() - inset));
}

QSizeF actualSizeFrame(QSizeF pixels, double scale) {
    // A zero, negative or NaN scale counts as 1, so the division never yields infinity or NaN.
    if (!(scale > 0))
        scale = 1;
    return QSizeF(pixels.width() / scale, pixels.height() / scale);
}

double imageScale(const Capture& capture, const std::vector<DisplayScale>& displays,
                  std::optional<double> mainScale) {
    if (capture.displayScale > 0)
        return capture.displayScale;
    if (capture.displayName)
        for (const DisplayScale& display : displays)
            if (display.name == *capture.displayName)
                return display.scale;
    return mainScale.value_or(2.0);
}

} // namespace tavro
