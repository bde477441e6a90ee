/*
 * Answers the session-level requests: the handshake result with its instructions, tool calls, and
 * the resources a client lists and reads. Each handler first measures the empty reply it will send
 * with ReplyBudget::after, then spends what room is left. Tool calls hand that room to the tool
 * registry, a listing ends a page when the next resource would not fit, and a read splits the room
 * between the capture's detail text and its cover screenshot. Store exceptions become
 * internal-error replies instead of escaping, and client text is shortened or stripped of control
 * characters before it is echoed back.
 */
#include "Diagnostics.h"
#include "FittedDetail.h"
#include "Formatting.h"
#include "ImageEncoder.h"
#include "ReplyBudget.h"
#include "TavroMCPServer.h"
#include "ToolArguments.h"
#include "model/Text.h"
#include "store/CaptureStore.h"

#include <algorithm>
#include <array>

namespace tavro {

namespace {

// A client asking for one of these versions gets it back; any other version, a missing one or a
// non-string one gets the first.
constexpr std::array<std::string_view, 3> supportedProtocolVersions{"2025-06-18", "2025-03-26",
                                                                    "2024-11-05"};
constexpr std::string_view resourcePrefix = "tavro://capture/";
constexpr int resourceImageEdge = 1400;

// Joins where the capture was seen with its status tag, each present part followed by a middle
// dot: Seen in <app> · “<title>” · <tag>. With neither app nor title, it is the tag alone.
std::string resourceDescription(const Capture& capture) {
    std::string description;
    if (capture.appName)
        description += "Seen in " + Format::shortened(*capture.appName) + " \u00B7 ";
    if (capture.windowTitle)
        description += "\u201C" + Format::shortened(*capture.windowTitle) + "\u201D \u00B7 ";
    return description + std::string(Format::statusTag(capture.status));
}

// Names the size the cover was actually sent at, width before height.
std::string scaledDownNote(int width, int height) {
    return "The screenshot is scaled down to " + std::to_string(width) + "\u00D7" +
           std::to_string(height) + " px to fit the reply.";
}

} // namespace

// Built once on first use and returned by reference for every initialize reply.
const std::string& TavroMCPServer::instructions() {
    static const std::string text =
        "Tavro is the user's visual bug board. Most entries are a screenshot they took of "
        "something wrong in a UI, plus a note about what is wrong and the app, window and URL it "
        "was seen in. Some are text-only issues they typed without taking a screenshot; those "
        "still record the app they were filed from.\n\n"
        "Start with list_captures to see what is open, or list_groups when you want to take on a "
        "whole topic at once \u2014 captures are filed into groups like \"design panel\" or "
        "\"checkout flow\", and related bugs are usually best fixed together. Call get_capture to "
        "actually look at a screenshot before you reason about the bug: the image is the primary "
        "evidence and the note alone is usually not enough. A capture may hold several "
        "screenshots, and the user may have drawn on them \u2014 arrows, boxes, or blurred-out "
        "regions \u2014 so treat those marks as them pointing directly at the problem.\n\n"
        "When you work on one: claim_capture first so the user can see it is being handled, "
        "comment_on_capture with your diagnosis, then resolve_capture with the commit or PR that "
        "fixed it. Do not resolve anything you have not actually fixed.";
    return text;
}

JSON TavroMCPServer::resourceTemplates() {
    return JSON::array({{{"uriTemplate", std::string(resourcePrefix) + "{id}"},
                         {"name", "capture"},
                         {"description", "One capture of the board by its id, or a unique prefix "
                                         "of one: its detail text and its cover screenshot."}}});
}

JSON TavroMCPServer::initializeResult(const JSON& params) const {
    std::string version(supportedProtocolVersions.front());
    if (auto asked = ToolArguments::string(params, "protocolVersion")) {
        for (auto supported : supportedProtocolVersions)
            if (*asked == supported)
                version = *asked;
    }
    return JSON{
        {"protocolVersion", version},
        {"capabilities",
         {{"tools", {{"listChanged", false}}},
          {"resources", {{"subscribe", false}, {"listChanged", false}}}}},
        {"serverInfo", {{"name", "tavro"}, {"version", "1.0.0"}}},
        {"instructions", instructions()},
    };
}

// A missing name or one the registry does not define is refused before any tool runs. The unknown
// name is shortened and stripped of control characters so the echoed error stays short and
// printable.
JSON TavroMCPServer::handleToolCall(const JSONRPC::Request& request) const {
    auto name = ToolArguments::string(request.params, "name");
    if (!name)
        return JSONRPC::error(request.id, JSONRPC::ErrorCode::invalidParams,
                              "tools/call requires a `name`.");
    if (!ToolRegistry::definition(*name))
        return JSONRPC::error(request.id, JSONRPC::ErrorCode::invalidParams,
                              "Unknown tool: " +
                                  text::withoutControlCharacters(Format::shortened(*name)));
    // Arguments that are absent or not an object count as none, an empty object.
    JSON arguments = JSON::object();
    if (auto it = request.params.find("arguments"); it != request.params.end() && it->is_object())
        arguments = *it;
    // The budget is what a reply line has left once the empty result envelope with this id is
    // counted. The tool fits its output into the rest.
    auto budget = ReplyBudget::after(JSONRPC::result(request.id, ToolResult().toJSON()));
    return JSONRPC::result(request.id, tools_.call(*name, arguments, budget).toJSON());
}

JSON TavroMCPServer::handleResourcesList(const JSONRPC::Request& request) const {
    // A page ends where the next resource would not fit in the reply; the cursor leads on.
    auto budget = ReplyBudget::after(JSONRPC::result(
        request.id, JSON{{"resources", JSON::array()},
                         {"nextCursor", "listing-18446744073709551615-at-18446744073709551615"}}));
    JSON resources = JSON::array();
    // Keeps a resource only when its block fits what is left. The page's first resource is kept
    // whatever its size, as ResourceListings requires of a Take.
    auto take = [&](const Capture& capture) {
        JSON resource{
            {"uri", std::string(resourcePrefix) + capture.id},
            {"name", text::withoutControlCharacters(Format::title(capture))},
            {"description", text::withoutControlCharacters(resourceDescription(capture))},
            {"mimeType", capture.imagePath.empty() ? "text/plain" : "image/png"},
        };
        const size_t bytes = ReplyBudget::blockBytes(resource);
        if (!resources.empty() && bytes > budget.left())
            return false;
        budget.spend(bytes);
        resources.push_back(std::move(resource));
        return true;
    };
    std::variant<ResourceListings::Page, ResourceListings::Refused> page;
    try {
        // A store exception is reported as an internal error. A cursor the listings refuse becomes
        // invalid params with their message.
        page = resourceListings_.page(request.params, *store_, take);
    } catch (const std::exception& error) {
        return JSONRPC::error(request.id, JSONRPC::ErrorCode::internalError,
                              "Could not list captures: " + diagnostics::plainMessage(error));
    }
    if (auto* refused = std::get_if<ResourceListings::Refused>(&page))
        return JSONRPC::error(request.id, JSONRPC::ErrorCode::invalidParams, refused->message);
    JSON result{{"resources", std::move(resources)}};
    if (const auto& next = std::get<ResourceListings::Page>(page))
        result["nextCursor"] = *next;
    return JSONRPC::result(request.id, std::move(result));
}

JSON TavroMCPServer::handleResourceRead(const JSONRPC::Request& request) const {
    auto uri = ToolArguments::string(request.params, "uri");
    std::string id;
    if (uri) {
        auto last = uri->rfind(resourcePrefix);
        id = last == std::string::npos ? *uri : uri->substr(last + resourcePrefix.size());
    }
    if (id.empty())
        return JSONRPC::error(request.id, JSONRPC::ErrorCode::invalidParams,
                              "Expected a tavro://capture/<id> uri.");

    std::optional<Capture> capture;
    std::optional<FittedDetail> detail;
    try {
        // No full id from the store and no capture for it both answer that nothing is at the uri.
        if (auto fullID = store_->resolveCaptureID(id))
            capture = store_->capture(*fullID);
        if (!capture)
            return JSONRPC::error(request.id, JSONRPC::ErrorCode::invalidParams,
                                  "No capture at " + Format::shortened(*uri) + ".");
        std::optional<std::string> groupName;
        if (capture->groupID)
            if (auto group = store_->group(*capture->groupID))
                groupName = group->name;
        auto tags = store_->tags(capture->id);
        auto comments = store_->comments(capture->id);
        auto activity = store_->activity(capture->id);
        auto images = store_->images(capture->id, CaptureStore::MarkupRead::head);
        tools_.noteShown(*capture);
        detail.emplace(
            Format::detailParts(*capture, groupName, tags, comments, activity, images, clock_()));
    } catch (const std::exception& error) {
        return JSONRPC::error(request.id, JSONRPC::ErrorCode::internalError,
                              "Could not read " + *uri + ": " + diagnostics::plainMessage(error));
    }

    // As get_capture shares a reply: the note and context whole, the cover taking what the
    // comments and history do not need, and at least half of what is left.
    auto textContent = [&](std::string text) {
        return JSON{{"uri", *uri}, {"mimeType", "text/plain"}, {"text", std::move(text)}};
    };
    // Measured with one empty text block, so what is left excludes the reply's fixed bytes.
    auto budget = ReplyBudget::after(
        JSONRPC::result(request.id, JSON{{"contents", JSON::array({textContent("")})}}));
    const bool withCover = !capture->imagePath.empty();
    // Room for the cover's block and a scaled-down note is set aside first. The note is measured
    // with five-digit sides, so a real note fits in it while its sides have at most five digits.
    if (withCover)
        budget.spend(
            ReplyBudget::blockBytes(JSON{{"uri", *uri}, {"mimeType", "image/png"}, {"blob", ""}}) +
            ReplyBudget::blockBytes(textContent(scaledDownNote(99999, 99999))));
    // The text is first promised its least form, or all that is left if even that does not fit.
    // extra is how much more the whole detail would need, and it is zero when the least form did
    // not fit.
    const size_t textRoom = std::min(budget.left(), detail->leastBytes());
    budget.spend(textRoom);
    const size_t extra =
        textRoom == detail->leastBytes() ? detail->wholeBytes() - detail->leastBytes() : 0;
    const size_t room = budget.left();
    std::optional<ImageEncoder::Prepared> cover;
    if (withCover) {
        auto file = capture->imageFilePath();
        // The image may use the room less the text's extra, but never less than half the room.
        // With 980,000 bytes of room and an extra of 30,000, it may use 950,000; with an extra of
        // 600,000, it may still use 490,000.
        auto prepared =
            file ? ImageEncoder::prepare(*file, resourceImageEdge, room - std::min(extra, room / 2))
                 : ImageEncoder::Prepared{};
        using Status = ImageEncoder::Prepared::Status;
        const auto path = ImageEncoder::shownPath(file, capture->imagePath);
        // Each way the cover can fail is logged, and the read goes on without it; only a ready
        // image is kept.
        if (prepared.status == Status::unreadable || prepared.status == Status::missing)
            diagnostics::log("could not read image at " + path);
        else if (prepared.status == Status::tooLarge)
            diagnostics::log(ImageEncoder::tooLargeDiagnostic(path, prepared.declared));
        else if (prepared.status == Status::linkRefused)
            diagnostics::log(ImageEncoder::refusedDiagnostic(path, prepared.link));
        else if (prepared.status == Status::overBudget)
            diagnostics::log("left out the image at " + path + ": the reply would be over " +
                             std::to_string(ReplyBudget::lineBytes >> 20) + " MiB");
        else if (prepared.status == Status::ready)
            cover = std::move(prepared);
    }
    const size_t coverBytes = cover ? cover->base64PNG.size() : 0;
    JSON contents = JSON::array(
        {textContent(detail->text(textRoom + room - std::min(room, coverBytes), true))});
    if (cover) {
        contents.push_back(
            {{"uri", *uri}, {"mimeType", "image/png"}, {"blob", std::move(cover->base64PNG)}});
        if (cover->shrunk)
            contents.push_back(textContent(scaledDownNote(cover->width, cover->height)));
    }
    return JSONRPC::result(request.id, JSON{{"contents", std::move(contents)}});
}

} // namespace tavro
