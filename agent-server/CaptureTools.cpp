/*
 * Implements the tools that change a capture: claim, comment, resolve, reopen and update. Each one
 * first resolves the capture from its arguments and returns the resolver's failure as it stands.
 * It then takes the acting agent's name and refuses over-long text before anything is written.
 * After writing through the store, it answers with one line naming the capture by short id and
 * quoted title. Comments and activity rows go through two shared helpers that stamp a fresh UUID
 * and the registry's clock. updateCapture collects a label for each field it changes and reads the
 * row again before writing.
 */
#include "Formatting.h"
#include "ToolArguments.h"
#include "ToolRegistry.h"
#include "model/TagNames.h"
#include "model/Text.h"
#include "model/TextLimits.h"
#include "model/Uuid.h"
#include "store/CaptureStore.h"

namespace tavro {

namespace {

// The colour given to a group that updateCapture creates because no group has the name that was
// sent.
constexpr std::string_view newGroupColor = "#6E7BF2";

// Every reply names a capture this way after its short id, with the title in curly quotes.
std::string quotedTitle(const Capture& capture) {
    return "\u201C" + Format::title(capture) + "\u201D";
}

// A refusal that comes before any write says so, so the agent knows it can retry without undoing
// anything.
ToolResult refused(const std::string& reason) {
    return ToolResult::failure(reason + " Nothing was changed.");
}

// Each name quoted, so that one name holding a comma never reads as two.
std::string quotedNames(const std::vector<std::string>& names) {
    // An empty list reads as "(none)", so clearing every tag is reported as "tags → (none)".
    if (names.empty())
        return "(none)";
    std::vector<std::string> quoted;
    // Dumping each name as a JSON string escapes any quotes and control characters, and the
    // replace handler swaps bad UTF-8 rather than throwing; the tag a,b prints as "a,b" with its
    // quotes.
    for (const auto& name : names)
        quoted.push_back(JSON(name).dump(-1, ' ', false, JSON::error_handler_t::replace));
    return Format::join(quoted, ", ");
}

} // namespace

// The comment is marked as the agent's and starts in the local sync state; its kind is always
// "comment".
void ToolRegistry::addAgentComment(const Capture& capture, const std::string& agent,
                                   const std::string& body) const {
    store_->addComment(Comment{
        .id = makeUUID(),
        .captureID = capture.id,
        .author = agent,
        .isAgent = true,
        .body = body,
        .createdAt = now(),
        .kind = "comment",
        .syncState = SyncState::local,
    });
}

// The detail may be empty, as it is for "commented"; each row gets its own UUID and the current
// time.
void ToolRegistry::recordAgentActivity(const Capture& capture, std::string_view kind,
                                       std::string_view detail, const std::string& agent) const {
    store_->recordActivity(capture.id, kind, detail, agent, makeUUID(), now());
}

// A capture claimed by another agent is still claimed and the reply warns first; a claim by the
// same agent gives no warning.
ToolResult ToolRegistry::claimCapture(const JSON& arguments) const {
    auto resolution = resolve(arguments);
    if (auto problem = std::get_if<ToolResult>(&resolution))
        return *problem;
    const auto& capture = std::get<Capture>(resolution);
    auto agent = actor(arguments);
    std::string reply;
    if (capture.claimedBy && *capture.claimedBy != agent)
        reply = "Heads up: " + *capture.claimedBy + " already claimed this. Claiming for " + agent +
                " anyway.\n";
    return ToolResult::text(reply + claimAndDescribe(capture.id, agent));
}

// The reply is built from the row the store returns, so the status shown is the one the claim
// left.
std::string ToolRegistry::claimAndDescribe(const std::string& id, const std::string& who) const {
    auto claimed = store_->claim(id, who);
    if (!claimed)
        return "Claim failed.";
    return "Claimed [" + Format::shortID(*claimed) + "] " + quotedTitle(*claimed) + " as " + who +
           ". Status is now " + std::string(Format::statusTag(claimed->status)) + ".";
}

ToolResult ToolRegistry::commentOnCapture(const JSON& arguments) const {
    std::string body;
    // Trimming newlines too means a body of only whitespace counts as missing.
    if (auto text = ToolArguments::string(arguments, "body"))
        body = text::trimmed(*text, text::Whitespace::AndNewlines);
    if (body.empty())
        return ToolResult::failure("Missing required parameter `body`.");
    // Both body checks run before the capture is resolved, so a bad body is refused even when the
    // id would not resolve.
    if (auto reason = TextLimits::tooLong("The comment", body, TextLimits::commentCharacters))
        return refused(*reason);
    auto resolution = resolve(arguments);
    if (auto problem = std::get_if<ToolResult>(&resolution))
        return *problem;
    const auto& capture = std::get<Capture>(resolution);
    auto agent = actor(arguments);
    addAgentComment(capture, agent, body);
    recordAgentActivity(capture, "commented", "", agent);
    return ToolResult::text("Comment added to [" + Format::shortID(capture) + "] " +
                            quotedTitle(capture) + " as " + agent + ".");
}

ToolResult ToolRegistry::resolveCapture(const JSON& arguments) const {
    auto resolution = resolve(arguments);
    if (auto problem = std::get_if<ToolResult>(&resolution))
        return *problem;
    const auto& capture = std::get<Capture>(resolution);
    auto agent = actor(arguments);
    auto reference = ToolArguments::nonEmptyString(arguments, "reference");
    auto comment = ToolArguments::nonEmptyString(arguments, "comment");
    // The length check comes before addAgentComment, so an over-long comment writes nothing at
    // all.
    if (comment)
        if (auto reason =
                TextLimits::tooLong("The comment", *comment, TextLimits::commentCharacters))
            return refused(*reason);
    if (comment)
        addAgentComment(capture, agent, *comment);
    // The store returns the resolved row or nothing, and the reply is built from what it returns;
    // a reference is shortened for the reply only.
    auto resolved = store_->resolve(capture.id, reference, agent);
    if (!resolved)
        return ToolResult::failure("Could not resolve capture " + capture.id + ".");
    std::string reply =
        "Resolved [" + Format::shortID(*resolved) + "] " + quotedTitle(*resolved) + ".";
    if (reference)
        reply += " Reference: " + Format::shortened(*reference);
    return ToolResult::text(std::move(reply));
}

ToolResult ToolRegistry::reopenCapture(const JSON& arguments) const {
    auto resolution = resolve(arguments);
    if (auto problem = std::get_if<ToolResult>(&resolution))
        return *problem;
    const auto& capture = std::get<Capture>(resolution);
    auto agent = actor(arguments);
    auto comment = ToolArguments::nonEmptyString(arguments, "comment");
    if (comment)
        if (auto reason =
                TextLimits::tooLong("The comment", *comment, TextLimits::commentCharacters))
            return refused(*reason);
    if (comment)
        addAgentComment(capture, agent, *comment);
    // The status is set to open whatever it was before, with the agent as the actor.
    auto reopened = store_->setStatus(capture.id, CaptureStatus::open, agent);
    if (!reopened)
        return ToolResult::failure("Could not reopen capture " + capture.id + ".");
    return ToolResult::text("Reopened [" + Format::shortID(*reopened) + "] " +
                            quotedTitle(*reopened) + ". Status is now OPEN.");
}

ToolResult ToolRegistry::updateCapture(const JSON& arguments) const {
    auto resolution = resolve(arguments);
    if (auto problem = std::get_if<ToolResult>(&resolution))
        return *problem;
    const auto& capture = std::get<Capture>(resolution);
    auto agent = actor(arguments);
    std::vector<std::string> labels;

    auto note = ToolArguments::string(arguments, "note");
    // A group's name is one line, as the listings print it.
    std::optional<std::string> groupArgument;
    // A group name is made one line and trimmed; a name that is blank after that is ignored, as if
    // no group were passed.
    if (auto name = ToolArguments::nonEmptyString(arguments, "group"))
        if (auto line = text::trimmed(text::singleLine(*name), text::Whitespace::Horizontal);
            !line.empty())
            groupArgument = std::move(line);
    auto tags = ToolArguments::stringList(arguments, "tags");
    // The limits are checked in the order note, group, tags, and the first one that fails is the
    // refusal; nothing is written before this point.
    std::optional<std::string> reason;
    if (note)
        reason = TextLimits::tooLong("The note", *note, TextLimits::noteCharacters);
    if (!reason && groupArgument)
        reason =
            TextLimits::tooLong("The group name", *groupArgument, TextLimits::groupNameCharacters);
    if (!reason && tags)
        reason = TextLimits::tagsRefusal(*tags);
    if (reason)
        return refused(*reason);
    // Both sides go through normalizedTagNames, so a list equal to the current tags after that is
    // dropped and is neither written nor labelled.
    if (tags && normalizedTagNames(*tags) == normalizedTagNames(store_->tags(capture.id)))
        tags.reset();
    // This keeps the note as the agent sent it, before noteFromAgent rewrites it, because
    // notesRead_ remembers what was sent.
    const std::optional<std::string> sent = note;
    // The agent's note is the one it read, and the note changed since: it stays as it is now.
    const NotesRead::Seen* seen = note ? notesRead_.find(capture.id) : nullptr;
    // For example, the agent reads "A", the user changes it to "B", and the agent sends "A" back:
    // the note it read matches what it sent, the stored note does not, so keptAsItIs is true.
    const bool keptAsItIs = seen && seen->matches(*note) && !seen->matches(capture.note);
    if (note) {
        // noteFromAgent either refuses, and that reply is returned as it stands, or gives the text
        // to store.
        auto made = noteFromAgent(capture, *note);
        if (auto* refusal = std::get_if<ToolResult>(&made))
            return std::move(*refusal);
        note = std::move(std::get<std::string>(made));
    }
    // A note equal to the stored one is dropped, so it earns no label and no rewrite.
    if (note && *note != capture.note)
        labels.push_back("note");
    else
        note.reset();
    std::optional<CapturePriority> priority;
    // Priority text that names no priority gives an empty value and is ignored.
    if (auto text = ToolArguments::string(arguments, "priority"))
        priority = fromRawValue<CapturePriority>(*text);
    if (priority && *priority != capture.priority)
        labels.push_back("priority \u2192 " + std::string(displayName(*priority)));
    else
        priority.reset();
    std::optional<std::string> groupID;
    if (const auto& name = groupArgument) {
        auto group = store_->groupNamed(*name, std::nullopt);
        // A new group is filed in the default workspace, where an archived group keeps its
        // name: say so rather than fail on the name, before anything is written.
        if (const auto workspace = store_->defaultWorkspaceID();
            !group && !store_->groupNamed(*name, workspace))
            if (auto archived = store_->archivedGroupNamed(*name, workspace))
                return ToolResult::failure("The group \u201C" + archived->name +
                                           "\u201D is archived, so nothing was changed. Pass "
                                           "another group name.");
        // A new group is private and local, with the same time for created and updated; it is
        // stored at once, before the capture is read again.
        if (!group) {
            Seconds time = now();
            group = store_->upsertGroup(CaptureGroup{
                .id = makeUUID(),
                .name = *name,
                .colorHex = std::string(newGroupColor),
                .createdAt = time,
                .updatedAt = time,
                .syncState = SyncState::local,
                .visibility = GroupVisibility::privateGroup,
            });
        }
        // Naming the capture's own group changes nothing and earns no label.
        if (capture.groupID != group->id) {
            groupID = group->id;
            labels.push_back("group \u2192 " + group->name);
        }
    }
    std::optional<CaptureStatus> status;
    if (auto text = ToolArguments::string(arguments, "status"))
        if (auto value = fromRawValue<CaptureStatus>(*text); value && *value != capture.status)
            status = value;

    // Only the fields the agent changed are written, onto the row as the earlier steps of this
    // call left it: nothing they changed is written back, and a capture gone meanwhile is not
    // brought back.
    auto current = store_->capture(capture.id);
    // The capture was resolved earlier in this call; if the row has gone since, the call stops
    // here.
    if (!current)
        return ToolResult::failure("Capture " + capture.id + " no longer exists.");
    if (note)
        current->note = *note;
    if (priority)
        current->priority = *priority;
    if (groupID)
        current->groupID = groupID;
    // A rewrite stamps the time and marks the row for the next push: only a change earns one.
    if (note || priority || groupID)
        store_->update(*current);
    // Status and tags go through their own store calls after the row update, so the row written
    // above does not carry them.
    if (status) {
        store_->setStatus(capture.id, *status, agent);
        labels.push_back("status \u2192 " + std::string(displayName(*status)));
    }
    if (tags) {
        store_->setTags(*tags, capture.id);
        labels.push_back("tags \u2192 " + quotedNames(normalizedTagNames(*tags)));
    }

    // The note is remembered only once the transaction commits, so a rollback leaves notesRead_ as
    // it was; it is remembered even when unchanged.
    if (sent)
        store_->db().afterCommit(
            [this, id = capture.id, sent = *sent] { notesRead_.remember(id, sent); });
    // The stale-note message is used only when no other field changed either.
    if (labels.empty() && keptAsItIs)
        return ToolResult::text("The note of [" + Format::shortID(capture) +
                                "] changed since you read it, and yours is the note as you read "
                                "it, so nothing was changed. Read it again with get_capture to "
                                "see it as it is now.");
    // Reached when every value sent already matches the stored one, or when no changeable field
    // was sent.
    if (labels.empty())
        return ToolResult::text("Nothing to change on [" + Format::shortID(capture) +
                                "] \u2014 the values already match.");
    auto detail = Format::join(labels, ", ");
    // Activity is recorded only when something changed, with the labels as its detail, such as:
    // note, tags → "ui".
    recordAgentActivity(capture, "updated", detail, agent);
    return ToolResult::text("Updated [" + Format::shortID(capture) + "]: " + detail + ".");
}

} // namespace tavro
