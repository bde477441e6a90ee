#include "Diagnostics.h"
#include "FittedDetail.h"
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

std::string unreadableFile(const std::string& path) {
    return "\u26A0\uFE0E A screenshot file at " + path +
           " can't be read: it is there, but could not be opened or decoded as an image.";
}

std::string refusedFile(const std::string& path, const std::string& link) {
    return "\u26A0\uFE0E A screenshot file is refused at " + path + ": " +
           TavroPaths::refusedLinkText(link) + ".";
}

std::string tooLargeFile(const std::string& path, DeclaredSize size) {
    return "\u26A0\uFE0E A screenshot file is too large to decode at " + path + " (" +
           ImageEncoder::tooLargeReason(size) + ").";
}

// What a screenshot scaled down below the edge asked for, to fit the reply, is said to be.
std::string scaledDown(const ImageEncoder::Prepared& prepared) {
    return "scaled down to " + std::to_string(prepared.width) + "\u00D7" +
           std::to_string(prepared.height) + " px to fit the reply";
}
// The longest size a caption names, for the room captions are given before screenshots are made.
const ImageEncoder::Prepared widest{.width = 99999, .height = 99999};

// What one of `count` screenshots is: which one, whether the user marked it up, and whether it was
// scaled down to fit the reply. A lone screenshot is captioned only when it was.
JSON caption(size_t index, size_t count, bool marked,
             const ImageEncoder::Prepared* shrunk = nullptr) {
    std::string text = "Screenshot";
    if (count >= 2)
        text += " " + std::to_string(index + 1) + " of " + std::to_string(count) +
                (marked ? " \u2014 marked up by the user" : "");
    if (shrunk)
        text += (count >= 2 ? " \u2014 " : " ") + scaledDown(*shrunk);
    return ToolResult::textBlock(text + (count >= 2 ? "" : "."));
}

// "screenshot 9", "screenshots 9–10": those from `first` to `last`, counted from 1.
std::string screenshots(size_t first, size_t last) {
    return first == last ? "screenshot " + std::to_string(first)
                         : "screenshots " + std::to_string(first) + "\u2013" + std::to_string(last);
}

// What of a capture's `count` screenshots is not attached, from the one at `index` on, and how to
// reach it. Asked for on its own, a capture has a reply to itself for as many as one reply
// attaches; past that no call attaches them, and the files are listed in the detail text above.
JSON notAttached(size_t index, size_t count, bool alone, bool full) {
    const std::string head =
        "(" + std::to_string(count - index) + " more screenshot(s) on this capture not attached";
    const std::string files = " The text above lists their files.)";
    if (!alone && index < maxImages) {
        const std::string ask = head + " \u2014 ask for this capture on its own to see ";
        if (count <= maxImages)
            return ToolResult::textBlock(ask + "them.)");
        return ToolResult::textBlock(ask + screenshots(index + 1, maxImages) +
                                     ". A reply attaches at most 8, so no call attaches " +
                                     screenshots(maxImages + 1, count) + "." + files);
    }
    return ToolResult::textBlock(head + " (" + screenshots(index + 1, count) + "): " +
                                 (full ? "they do not fit in this reply, which holds at most " +
                                             std::to_string(ReplyBudget::lineBytes >> 20) +
                                             " MiB, and no call attaches more."
                                       : "a reply attaches at most 8, and no call attaches more.") +
                                 files);
}

// Room for what notAttached() says of a capture of `count` screenshots, however it comes out.
size_t notAttachedBytes(size_t count) {
    size_t bytes = 0;
    for (const bool alone : {false, true})
        for (const bool full : {false, true})
            bytes = std::max(bytes, ReplyBudget::blockBytes(notAttached(0, count, alone, full)));
    // The place it starts at can be written with more digits than the first.
    return bytes + 8;
}

JSON leftOut(const std::vector<std::string>& ids) {
    return ToolResult::textBlock("Not shown, as a reply holds at most " +
                                 std::to_string(ReplyBudget::lineBytes >> 20) +
                                 " MiB: " + Format::join(ids, ", ") + ". Ask for " +
                                 (ids.size() == 1 ? "it" : "each") + " on its own.");
}

// Shares `room` among needs: each takes what it needs up to an equal part of what the others
// leave.
std::vector<size_t> shares(const std::vector<size_t>& needs, size_t room) {
    std::vector<size_t> order(needs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return needs[a] < needs[b]; });
    std::vector<size_t> out(needs.size());
    for (size_t k = 0; k < order.size(); ++k) {
        out[order[k]] = std::min(needs[order[k]], room / (order.size() - k));
        room -= out[order[k]];
    }
    return out;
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
    const bool alone = ids.size() == 1;

    struct Shown {
        Capture capture;
        std::vector<CaptureImage> images;
        FittedDetail detail;
        bool included = false;
        size_t room = 0;  // for its text
        size_t extra = 0; // what its text would take beyond that
        std::vector<JSON> blocks;
    };
    std::vector<Shown> shown;
    std::vector<std::string> unresolved;
    for (const auto& id : ids) {
        std::optional<Capture> capture;
        if (auto fullID = store_->resolveCaptureID(id))
            capture = store_->capture(*fullID);
        if (!capture) {
            unresolved.push_back(Format::shortened(id));
            continue;
        }
        auto images = store_->images(capture->id, CaptureStore::MarkupRead::head);
        FittedDetail detail(Format::detailParts(
            *capture, groupName(*capture), store_->tags(capture->id), store_->comments(capture->id),
            store_->activity(capture->id), images, now));
        shown.push_back({std::move(*capture), std::move(images), std::move(detail)});
    }
    std::optional<JSON> closing;
    if (!unresolved.empty())
        closing = ToolResult::textBlock("Could not resolve: " + Format::join(unresolved, ", ") +
                                        ". Call list_captures for current ids.");
    if (closing)
        budget.spend(ReplyBudget::blockBytes(*closing));
    if (!alone) {
        std::vector<std::string> all;
        for (const auto& capture : shown)
            all.push_back(Format::shortID(capture.capture));
        budget.spend(ReplyBudget::blockBytes(leftOut(all)));
    }

    // Each capture's note and context come whole, with room for its screenshots' captions, or
    // the capture is left out; one asked for alone is cut instead. Of what they leave, the
    // screenshots take what the comments and history do not need, and at least half.
    const size_t textOverhead = ReplyBudget::blockBytes(ToolResult::textBlock(""));
    size_t planned = 0;
    size_t plannedRows = 0;
    size_t untried = 0;
    size_t textNeed = 0;
    std::vector<std::string> leftOutIDs;
    for (auto& capture : shown) {
        const size_t n = capture.images.size();
        const size_t cover = n == 0 && !capture.capture.imagePath.empty() ? 1 : 0;
        const size_t slots = n == 0 ? cover : std::min(n, maxImages - plannedRows);
        size_t captions = 0;
        if (includeImage && n + cover > 0)
            captions = notAttachedBytes(n + cover) +
                       (n >= 2 ? n * ReplyBudget::blockBytes(caption(n, n, true, &widest))
                               : ReplyBudget::blockBytes(caption(0, 1, false, &widest)));
        const size_t least = textOverhead + capture.detail.leastBytes();
        if (least + captions > budget.left() && !alone) {
            leftOutIDs.push_back(Format::shortID(capture.capture));
            continue;
        }
        capture.included = true;
        // Only a note the reply holds is one the agent has read.
        noteShown(capture.capture);
        budget.spend(captions);
        capture.room = std::min(budget.left(), least) - std::min(budget.left(), textOverhead);
        budget.spend(least);
        if (capture.room == capture.detail.leastBytes())
            capture.extra = capture.detail.wholeBytes() - capture.detail.leastBytes();
        textNeed += capture.extra;
        if (!includeImage)
            continue;
        plannedRows += n == 0 ? 0 : slots;
        planned += slots;
        untried += n == 0 ? slots : n;
    }
    const size_t room = budget.left();
    const size_t imagesRoom = planned > 0 ? room - std::min(textNeed, room / 2) : 0;
    ReplyBudget imageBudget(imagesRoom);
    const size_t imageOverhead = ReplyBudget::blockBytes(ToolResult::imageBlock(""));
    size_t attached = 0;
    auto prepareWithin = [&](const std::filesystem::path& file) {
        const size_t open = planned > attached ? planned - attached : 0;
        const size_t share = imageBudget.share(std::min(untried, open));
        if (untried > 0)
            --untried;
        return ImageEncoder::prepare(file, edge, share > imageOverhead ? share - imageOverhead : 0);
    };

    using Status = ImageEncoder::Prepared::Status;
    bool full = false;
    for (auto& entry : shown) {
        if (!entry.included || !includeImage)
            continue;
        const auto& capture = entry.capture;
        const auto& shots = entry.images;
        auto& blocks = entry.blocks;
        auto add = [&](JSON block) {
            imageBudget.spend(ReplyBudget::blockBytes(block));
            blocks.push_back(std::move(block));
        };
        auto attach = [&](std::string base64PNG) {
            imageBudget.spend(imageOverhead + base64PNG.size());
            blocks.push_back(ToolResult::imageBlock(std::move(base64PNG)));
            ++attached;
        };
        const size_t n = shots.size();
        for (size_t i = 0; i < n; ++i) {
            auto file = shots[i].displayFilePath();
            auto path = ImageEncoder::shownPath(file, shots[i].displayPath());
            auto prepared = attached >= maxImages || full ? ImageEncoder::Prepared{}
                            : file                        ? prepareWithin(*file)
                                                          : ImageEncoder::Prepared{Status::missing};
            full = full || prepared.status == Status::overBudget;
            if (attached >= maxImages || full) {
                blocks.push_back(notAttached(i, n, alone, full));
                break;
            }
            const bool shrunk = prepared.status == Status::ready && prepared.shrunk;
            if (n >= 2 || shrunk)
                blocks.push_back(
                    caption(i, n, Format::hasAnnotations(shots[i]), shrunk ? &prepared : nullptr));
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
            if (prepared.status == Status::unreadable) {
                diagnostics::log("could not read image at " + path);
                add(ToolResult::textBlock(unreadableFile(path)));
                continue;
            }
            if (prepared.status != Status::ready) {
                if (prepared.status == Status::missing)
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
                                   : ImageEncoder::Prepared{Status::missing};
            const auto path = ImageEncoder::shownPath(file, capture.imagePath);
            if (prepared.status == Status::overBudget) {
                full = true;
                blocks.push_back(notAttached(0, 1, alone, full));
            }
            if (prepared.status == Status::unreadable || prepared.status == Status::missing)
                diagnostics::log("could not read image at " + path);
            if (prepared.status == Status::linkRefused)
                diagnostics::log(ImageEncoder::refusedDiagnostic(path, prepared.link));
            if (prepared.status == Status::tooLarge)
                diagnostics::log(ImageEncoder::tooLargeDiagnostic(path, prepared.declared));
            if (prepared.status == Status::ready) {
                if (prepared.shrunk)
                    blocks.push_back(caption(0, 1, false, &prepared));
                attach(std::move(prepared.base64PNG));
            }
        }
    }

    // The texts take what the screenshots left, each its need up to an equal part.
    std::vector<size_t> needs;
    for (const auto& capture : shown)
        needs.push_back(capture.extra);
    const auto extras = shares(needs, room - (imagesRoom - imageBudget.left()));
    ToolResult result;
    for (size_t i = 0; i < shown.size(); ++i) {
        auto& capture = shown[i];
        if (!capture.included)
            continue;
        result.content.push_back(
            ToolResult::textBlock(capture.detail.text(capture.room + extras[i], alone)));
        for (auto& block : capture.blocks)
            result.content.push_back(std::move(block));
    }
    if (!leftOutIDs.empty())
        result.content.push_back(leftOut(leftOutIDs));
    if (closing)
        result.content.push_back(std::move(*closing));
    return result;
}

} // namespace tavro
