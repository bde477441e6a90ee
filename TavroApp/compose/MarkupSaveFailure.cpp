/*
 * Turns the text of a failed mark-up save into a fixed summary and a one-sentence detail for the
 * editor's alert. It strips a screenshot-save prefix and then picks the detail: a deleted capture,
 * a deleted screenshot, a failed file write with its system reason, any other prefixed reason as
 * given, or else the general user-facing wording.
 */
#include "compose/MarkupSaveFailure.h"

#include "compose/MarkupTexts.h"
#include "library/AttachmentService.h"
#include "library/FailureText.h"

#include <string_view>

namespace tavro {

namespace {

// How a screenshot's failed write describes itself, and how a file write that failed begins:
// "Could not write <file name>: <the system's reason>".
constexpr std::string_view screenshotPrefix = "Couldn't save the screenshot: ";
constexpr std::string_view fileWritePrefix = "Could not write ";

// Capitalises an ASCII first letter and ends with a full stop, e.g. "disk full" becomes "Disk
// full."; empty text stays empty.
std::string sentence(std::string_view text) {
    std::string out(text);
    if (out.empty())
        return out;
    if (out.front() >= 'a' && out.front() <= 'z')
        out.front() = char(out.front() - 'a' + 'A');
    if (out.back() != '.')
        out += '.';
    return out;
}

} // namespace

MarkupSaveFailure MarkupSaveFailure::from(const std::string& description) {
    MarkupSaveFailure failure;
    failure.summary = std::string(MarkupTexts::saveFailed);
    std::string_view reason = description;
    if (reason.starts_with(screenshotPrefix))
        reason.remove_prefix(screenshotPrefix.size());
    if (reason == AttachmentService::captureDeleted) {
        failure.detail = std::string(MarkupTexts::captureGone);
        return failure;
    }
    if (reason == AttachmentService::screenshotDeleted) {
        failure.detail = std::string(MarkupTexts::screenshotGone);
        return failure;
    }
    if (reason.starts_with(fileWritePrefix)) {
        // The reason is what follows the first ": " after the prefix, e.g. "Could not write a.png:
        // No space left on device" keeps "No space left on device".
        const auto colon = reason.find(": ", fileWritePrefix.size());
        std::string detail(MarkupTexts::markedCopyUnwritten);
        if (colon != std::string_view::npos)
            detail += ": " + std::string(reason.substr(colon + 2));
        failure.detail = sentence(detail);
        return failure;
    }
    // The prefix was stripped, so the rest is already a reason to show as it stands.
    if (reason.size() != description.size()) {
        failure.detail = sentence(reason);
        return failure;
    }
    failure.detail = sentence(userFacingFailure(description));
    return failure;
}

} // namespace tavro
