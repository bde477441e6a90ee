#include "Diagnostics.h"
#include "Formatting.h"
#include "ImageEncoder.h"
#include "ReplyBudget.h"
#include "ToolArguments.h"
#include "ToolRegistry.h"
#include "model/LibraryOpen.h"
#include "model/Text.h"
#include "store/CaptureStore.h"

#include <algorithm>

namespace tavro {

namespace {

constexpr size_t maxImages = 8;
constexpr std::int64_t defaultEdge = 1400;

std::string missingFile(const std::string& path) {
    return "\u26A0\uFE0E A screenshot file is missing at " + path + ".";
}

std::string refusedFile(const std::string& path, const std::string& link) {
    return "\u26A0\uFE0E A screenshot file is refused at " + path + ": " +
           TavroPaths::refusedLinkText(link) + ".";
}

std::string tooLargeFile(const std::string& path, DeclaredSize size) {
    return "\u26A0\uFE0E A screenshot file is too large to decode at " + path + " (" +
           ImageEncoder::tooLargeReason(size) + ").";
}

JSON caption(size_t index, size_t count, bool marked) {
    return ToolResult::textBlock("Screenshot " + std::to_string(index + 1) + " of " +
                                 std::to_string(count) +
                                 (marked ? " \u2014 marked up by the user" : ""));
}

JSON notAttached(size_t count) {
    return ToolResult::textBlock(
        "(" + std::to_string(count) +
        " more screenshot(s) on this capture not attached \u2014 ask for this capture on its own "
        "to see them.)");
}

} // namespace

ToolResult ToolRegistry::getCapture(const JSON& arguments, ReplyBudget budget) const {
    std::vector<std::string> requested;
    if (auto ids = ToolArguments::stringList(arguments, "ids"))
        requested = *ids;
    else if (auto id = ToolArguments::string(arguments, "id"))
        requested = {*id};
    std::vector<std::string> ids;
    for (const auto& id : requested)
        if (auto trimmed = text::trimmed(id, text::Whitespace::Horizontal); !trimmed.empty())
            ids.push_back(trimmed);
    if (ids.empty())
        return ToolResult::failure("Pass `id` (one capture) or `ids` (up to 6).");
    if (ids.size() > maxIDs)
        return ToolResult::failure("get_capture takes at most 6 ids at a time; you passed " +
                                   std::to_string(ids.size()) + ".");

    const bool includeImage = ToolArguments::boolean(arguments, "include_image").value_or(true);
    const int edge = int(ToolArguments::integer(arguments, "max_image_edge").value_or(defaultEdge));
    const Seconds now = clock_();

    struct Shown {
        Capture capture;
        std::vector<CaptureImage> images;
        JSON detail;
    };
    std::vector<Shown> shown;
    std::vector<std::string> unresolved;
    for (const auto& id : ids) {
        std::optional<Capture> capture;
        if (auto fullID = store_->resolveCaptureID(id))
            capture = store_->capture(*fullID);
        if (!capture) {
            unresolved.push_back(id);
            continue;
        }
        auto images = store_->images(capture->id, CaptureStore::MarkupRead::head);
        auto detail = ToolResult::textBlock(Format::detail(
            *capture, groupName(*capture), store_->tags(capture->id), store_->comments(capture->id),
            store_->activity(capture->id), images, now));
        noteShown(*capture);
        shown.push_back({std::move(*capture), std::move(images), std::move(detail)});
    }
    std::optional<JSON> closing;
    if (!unresolved.empty())
        closing = ToolResult::textBlock("Could not resolve: " + Format::join(unresolved, ", ") +
                                        ". Call list_captures for current ids.");

    // The texts come first, a caption for every screenshot among them; the screenshots share
    // what they leave of the reply, each taking no more than an equal part of what is still left
    // when its turn comes. A screenshot whose file cannot be read takes no part.
    size_t planned = 0;
    size_t plannedRows = 0;
    size_t untried = 0;
    for (const auto& capture : shown) {
        budget.spend(ReplyBudget::blockBytes(capture.detail));
        if (!includeImage)
            continue;
        const size_t n = capture.images.size();
        const size_t slots = n == 0 ? (capture.capture.imagePath.empty() ? 0 : 1)
                                    : std::min(n, maxImages - plannedRows);
        plannedRows += n == 0 ? 0 : slots;
        planned += slots;
        untried += n == 0 ? slots : n;
        budget.spend(ReplyBudget::blockBytes(notAttached(n)));
        if (n >= 2)
            budget.spend(n * ReplyBudget::blockBytes(caption(n, n, true)));
    }
    if (closing)
        budget.spend(ReplyBudget::blockBytes(*closing));
    const size_t imageOverhead = ReplyBudget::blockBytes(ToolResult::imageBlock(""));
    size_t attached = 0;
    auto prepareWithin = [&](const std::filesystem::path& file) {
        const size_t open = planned > attached ? planned - attached : 0;
        const size_t share = budget.share(std::min(untried, open));
        if (untried > 0)
            --untried;
        return ImageEncoder::prepare(file, edge, share > imageOverhead ? share - imageOverhead : 0);
    };

    using Status = ImageEncoder::Prepared::Status;
    bool full = false;
    ToolResult result;
    auto add = [&](JSON block) {
        budget.spend(ReplyBudget::blockBytes(block));
        result.content.push_back(std::move(block));
    };
    auto attach = [&](std::string base64PNG) {
        budget.spend(imageOverhead + base64PNG.size());
        result.content.push_back(ToolResult::imageBlock(std::move(base64PNG)));
        ++attached;
    };
    for (auto& [capture, images, detail] : shown) {
        result.content.push_back(std::move(detail));
        if (!includeImage)
            continue;
        const size_t n = images.size();
        for (size_t i = 0; i < n; ++i) {
            auto file = images[i].displayFilePath();
            auto path = ImageEncoder::shownPath(file, images[i].displayPath());
            auto prepared = attached >= maxImages || full ? ImageEncoder::Prepared{}
                            : file                        ? prepareWithin(*file)
                                                          : ImageEncoder::Prepared{};
            full = full || prepared.status == Status::overBudget;
            if (attached >= maxImages || full) {
                result.content.push_back(notAttached(n - i));
                break;
            }
            if (n >= 2)
                result.content.push_back(caption(i, n, Format::hasAnnotations(images[i])));
            if (prepared.status == Status::linkRefused) {
                diagnostics::log(ImageEncoder::refusedDiagnostic(path, prepared.link));
                add(ToolResult::textBlock(refusedFile(path, prepared.link)));
                continue;
            }
            if (prepared.status == Status::tooLarge) {
                diagnostics::log(ImageEncoder::tooLargeDiagnostic(path, prepared.declared));
                add(ToolResult::textBlock(tooLargeFile(path, prepared.declared)));
                continue;
            }
            if (prepared.status != Status::ready) {
                if (prepared.status == Status::unreadable)
                    diagnostics::log("could not read image at " + path);
                add(ToolResult::textBlock(missingFile(path)));
                continue;
            }
            attach(std::move(prepared.base64PNG));
        }
        if (n == 0 && !capture.imagePath.empty()) {
            // A capture from before screenshot rows existed: its cover is its only image.
            auto file = capture.imageFilePath();
            auto prepared = full   ? ImageEncoder::Prepared{Status::overBudget}
                            : file ? prepareWithin(*file)
                                   : ImageEncoder::Prepared{};
            const auto path = ImageEncoder::shownPath(file, capture.imagePath);
            if (prepared.status == Status::overBudget) {
                full = true;
                result.content.push_back(notAttached(1));
            }
            if (prepared.status == Status::unreadable)
                diagnostics::log("could not read image at " + path);
            if (prepared.status == Status::linkRefused)
                diagnostics::log(ImageEncoder::refusedDiagnostic(path, prepared.link));
            if (prepared.status == Status::tooLarge)
                diagnostics::log(ImageEncoder::tooLargeDiagnostic(path, prepared.declared));
            if (prepared.status == Status::ready)
                attach(std::move(prepared.base64PNG));
        }
    }
    if (closing)
        result.content.push_back(std::move(*closing));
    return result;
}

} // namespace tavro
