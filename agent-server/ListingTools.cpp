#include "Formatting.h"
#include "ToolArguments.h"
#include "ToolRegistry.h"
#include "model/Text.h"
#include "model/TextLimits.h"
#include "store/CaptureStore.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <variant>

namespace tavro {

namespace {

constexpr std::int64_t defaultListLimit = 25;
constexpr std::int64_t maxListLimit = 200;
constexpr std::int64_t groupQueryLimit = 1000;
constexpr size_t groupTitleLines = 6;
constexpr size_t ungroupedIDs = 12;
constexpr size_t statsApps = 5;
// Group names and folders are read cut to more code points than a shortened text keeps bytes:
// what is shown of them, and that there is more, comes out as from the whole text.
constexpr std::int64_t groupTextRead = std::int64_t(Format::shownBytes) + 1;

std::vector<CaptureStatus> active() {
    return {activeStatuses.begin(), activeStatuses.end()};
}

template <class Map> std::int64_t countIn(const Map& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// A listing's entries, as many as fit in a reply from the first on; the text around them is
// spent from the budget already. Each entry starts on a line of its own.
size_t entriesWithin(std::vector<std::string>& entries, ReplyBudget& budget) {
    size_t fitting = 0;
    for (auto& entry : entries) {
        entry = text::withoutControlCharacters(entry);
        const size_t bytes = ReplyBudget::textBytes(entry) + 2;
        if (bytes > budget.left())
            break;
        budget.spend(bytes);
        ++fitting;
    }
    return fitting;
}

// What an ids line leaves out; nothing when it lists them all.
std::string andMore(std::int64_t more) {
    return more > 0 ? " and " + std::to_string(more) + " more" : "";
}

std::string didNotFit(size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " more " + std::string(count == 1 ? one : many) +
           " did not fit in this reply, which holds at most " +
           std::to_string(ReplyBudget::lineBytes >> 20) + " MiB: ";
}

std::string capturesLeftOut(const std::vector<std::string>& ids) {
    return didNotFit(ids.size(), "capture", "captures") + Format::join(ids, ", ") +
           ". Pass their ids to get_capture, up to 6 at a time.";
}

// Names the groups left out, as many as a few pages of text hold.
std::string groupsLeftOut(const std::vector<std::string>& names) {
    constexpr size_t namesRoom = 64 << 10;
    std::vector<std::string> named;
    size_t bytes = 0;
    for (const auto& name : names) {
        if (bytes + name.size() > namesRoom)
            break;
        bytes += name.size() + 2;
        named.push_back(name);
    }
    std::string text = didNotFit(names.size(), "group", "groups") + Format::join(named, ", ");
    if (named.size() < names.size())
        text += " and " + std::to_string(names.size() - named.size()) + " more";
    return text + ". Call list_captures with group: \"<name>\" for one of them.";
}

// The filters besides the statuses that a call gave, as `name`s.
std::vector<std::string> givenFilters(const CaptureQuery& query) {
    const std::pair<const char*, bool> filters[] = {
        {"priority", bool(query.priority)},
        {"group", bool(query.groupName || query.groupID)},
        {"tag", bool(query.tag)},
        {"search", bool(query.search)}};
    std::vector<std::string> names;
    for (const auto& [name, given] : filters)
        if (given)
            names.push_back(std::string("`") + name + "`");
    return names;
}

// How many more captures match than a listing of `listed` from the query's offset shows, and
// the arguments that reach them: from the first page a larger limit while that takes them all,
// else the next offset, which reaches every one however alike they are.
std::string moreMatching(std::int64_t more, std::int64_t listed, const CaptureQuery& query) {
    const std::string count =
        std::to_string(more) + " more " + (more == 1 ? "capture matches" : "captures match");
    const std::string them = more == 1 ? "it" : "them";
    const std::string next = "`offset`: " + std::to_string(query.offset + listed);
    if (listed + more > maxListLimit)
        return count + " than one call lists, which is at most " + std::to_string(maxListLimit) +
               ". Pass " + next +
               (listed < maxListLimit ? " and `limit`: " + std::to_string(maxListLimit) : "") +
               " for the next of them, and so on to the end.";
    if (query.offset == 0)
        return count + ": pass `limit`: " + std::to_string(listed + more) + " to list " + them +
               " too.";
    return count + ": pass " + next +
           (more > listed ? " and `limit`: " + std::to_string(more) : "") + " to list " + them +
           ".";
}

// Group names match as the store matches them, ASCII case ignored.
bool sameGroupName(std::string_view a, std::string_view b) {
    auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

// The group a list_groups line names: a name cut short or put on one line there is no group's
// own, so it stands for the one group shown so. Nothing when it is a group's name or shows none.
std::variant<std::monostate, std::string, ToolResult> groupShownAs(const CaptureStore& store,
                                                                   const std::string& given) {
    std::vector<std::string> shownSo;
    for (const auto& group : store.groups(groupTextRead)) {
        if (sameGroupName(group.name, given))
            return std::monostate{};
        if (Format::oneLine(Format::shortened(group.name)) == given)
            shownSo.push_back(group.id);
    }
    if (shownSo.size() == 1)
        return shownSo.front();
    if (shownSo.empty())
        return std::monostate{};
    return ToolResult::failure(
        "`group` \"" + given + "\" is how list_groups shows " + std::to_string(shownSo.size()) +
        " groups alike, whose whole names differ, so it names none of them. Pass a group's whole "
        "name, or the ids list_groups gives to get_capture.");
}

// Why a listing is empty: nothing with its statuses, or filters or an offset that pass over
// the captures that have them.
ToolResult nothingListed(const CaptureStore& store, const CaptureQuery& query,
                         const std::vector<CaptureStatus>& statuses) {
    std::vector<std::string> labels;
    for (auto status : statuses)
        labels.emplace_back(displayName(status));
    const std::string named = "(status: " + Format::join(labels, " / ") + ")";
    const auto given = givenFilters(query);
    CaptureQuery statusesOnly;
    statusesOnly.statuses = query.statuses;
    const std::int64_t matching = query.offset > 0 ? store.countCaptures(query) : 0;
    const std::int64_t withStatuses = given.empty() ? matching : store.countCaptures(statusesOnly);
    if (matching > 0)
        return ToolResult::text(
            "No captures past `offset`: " + std::to_string(query.offset) + " " + named + "; " +
            std::to_string(matching) + (matching == 1 ? " capture matches" : " captures match") +
            " in all. Pass a smaller `offset` to list " + (matching == 1 ? "it." : "them."));
    if (withStatuses == 0)
        return ToolResult::text("No captures match " + named + ". The board is clear.");
    return ToolResult::text("No capture matches the filters given " + named + " and " +
                            Format::join(given, ", ") + ", though " + std::to_string(withStatuses) +
                            (withStatuses == 1 ? " capture has" : " captures have") +
                            " those statuses. Leave out or change " + Format::join(given, ", ") +
                            " to see " + (withStatuses == 1 ? "it." : "them."));
}

} // namespace

ToolResult ToolRegistry::listCaptures(const JSON& arguments, ReplyBudget budget) const {
    std::vector<CaptureStatus> statuses;
    for (const auto& name :
         ToolArguments::stringList(arguments, "status").value_or(std::vector<std::string>{}))
        if (auto status = fromRawValue<CaptureStatus>(name))
            statuses.push_back(*status);
    if (statuses.empty())
        statuses = active();

    CaptureQuery query;
    // Each status once: a list repeating a name thousands of times would otherwise exceed the
    // number of values one database statement can take.
    query.statuses.emplace();
    for (auto status : statuses)
        if (std::find(query.statuses->begin(), query.statuses->end(), status) ==
            query.statuses->end())
            query.statuses->push_back(status);
    query.groupName = ToolArguments::nonEmptyString(arguments, "group");
    if (query.groupName) {
        auto shown = groupShownAs(*store_, *query.groupName);
        if (auto* refusal = std::get_if<ToolResult>(&shown))
            return std::move(*refusal);
        if (auto* id = std::get_if<std::string>(&shown)) {
            query.groupID = std::move(*id);
            query.groupName.reset();
        }
    }
    query.tag = ToolArguments::nonEmptyString(arguments, "tag");
    query.search = ToolArguments::nonEmptyString(arguments, "search");
    if (query.search)
        if (auto reason = TextLimits::searchRefusal(*query.search))
            return ToolResult::failure(*reason);
    if (auto priority = ToolArguments::string(arguments, "priority"))
        query.priority = fromRawValue<CapturePriority>(*priority);
    query.limit = ToolArguments::integer(arguments, "limit").value_or(defaultListLimit);
    query.offset =
        std::max<std::int64_t>(0, ToolArguments::integer(arguments, "offset").value_or(0));
    query.newestFirst = true;
    query.noteCharacters = Format::listedNoteCharacters;
    auto captures = store_->captures(query);
    // Only a full page can have more behind it.
    const std::int64_t listed = std::int64_t(captures.size());
    const std::int64_t more =
        listed == query.limit
            ? std::max<std::int64_t>(0, store_->countCaptures(query) - query.offset - listed)
            : 0;

    if (captures.empty())
        return nothingListed(*store_, query, statuses);

    std::map<std::string, std::string> groupNames;
    for (auto& group : store_->groups(groupTextRead))
        groupNames.emplace(std::move(group.id), std::move(group.name));
    const auto rows = store_->boardRows(std::move(captures));
    Seconds now = clock_();

    const std::string heading = std::to_string(rows.captures.size()) +
                                (rows.captures.size() == 1 ? " capture:" : " captures:") + "\n";
    std::string closing = "\n\nCall get_capture with an id to see the screenshot.";
    if (more > 0)
        closing = "\n\n" + moreMatching(more, listed, query) + closing;
    std::vector<std::string> lines;
    std::vector<std::string> ids;
    static const std::vector<std::string> noTags;
    for (const auto& capture : rows.captures) {
        std::optional<std::string> groupName;
        if (capture.groupID)
            if (auto it = groupNames.find(*capture.groupID); it != groupNames.end())
                groupName = it->second;
        const auto tags = rows.tags.find(capture.id);
        lines.push_back(Format::listLine(
            capture, groupName, tags == rows.tags.end() ? noTags : tags->second,
            countIn(rows.comments, capture.id), countIn(rows.images, capture.id), now));
        ids.push_back(Format::shortID(capture));
    }
    budget.spend(ReplyBudget::blockBytes(
        ToolResult::textBlock(heading + "\n\n" + capturesLeftOut(ids) + closing)));
    const size_t fitting = entriesWithin(lines, budget);
    lines.resize(fitting);
    std::string text = heading + "\n" + Format::join(lines, "\n");
    if (fitting < ids.size())
        text += "\n\n" + capturesLeftOut({ids.begin() + std::ptrdiff_t(fitting), ids.end()});
    return ToolResult::text(text + closing);
}

ToolResult ToolRegistry::listGroups(ReplyBudget budget) const {
    const auto groups = store_->groups(groupTextRead);
    // Each group's open captures, as the board orders them: every one counted, the ids of the
    // first up to the query limit kept.
    struct Open {
        std::int64_t count = 0;
        std::vector<std::string> ids;
    };
    std::unordered_map<std::string, Open> open;
    for (const auto& group : groups)
        open[group.id];
    CaptureQuery openQuery;
    openQuery.statuses = active();
    openQuery.limit = -1;
    openQuery.newestFirst = true;
    // A capture whose group was deleted or archived is in no group the agent can see.
    Open ungrouped;
    const auto groupOf = store_->groupsByCapture();
    for (auto& id : store_->captureIDs(openQuery)) {
        const auto filed = groupOf.find(id);
        auto group = filed == groupOf.end() ? open.end() : open.find(filed->second);
        auto& in = group == open.end() ? ungrouped : group->second;
        const size_t kept = &in == &ungrouped ? ungroupedIDs : size_t(groupQueryLimit);
        if (in.ids.size() < kept)
            in.ids.push_back(std::move(id));
        ++in.count;
    }
    if (groups.empty() && ungrouped.count == 0)
        return ToolResult::text("No groups yet, and nothing open. The board is clear.");

    // The titles shown, read a few captures at a time: only the beginning of each note.
    std::vector<std::string> titled;
    for (const auto& group : groups) {
        const auto& ids = open[group.id].ids;
        titled.insert(titled.end(), ids.begin(),
                      ids.begin() + std::ptrdiff_t(std::min(ids.size(), groupTitleLines)));
    }
    std::unordered_map<std::string, std::string> titles;
    constexpr size_t titleBatch = 64;
    for (size_t at = 0; at < titled.size(); at += titleBatch) {
        CaptureQuery batch;
        batch.ids.emplace(titled.begin() + std::ptrdiff_t(at),
                          titled.begin() +
                              std::ptrdiff_t(std::min(titled.size(), at + titleBatch)));
        batch.limit = -1;
        batch.noteCharacters = Format::listedNoteCharacters;
        for (const auto& capture : store_->captures(batch))
            titles.emplace(capture.id, Format::oneLine(Format::title(capture)));
    }
    CaptureQuery everyStatus;
    const auto all = store_->countsByGroup(everyStatus);

    std::vector<std::string> entries;
    std::vector<std::string> names;
    for (const auto& group : groups) {
        const auto& [count, ids] = open[group.id];
        const auto name = Format::oneLine(Format::shortened(group.name));
        std::vector<std::string> lines;
        std::string line = name + " \u2014 " + std::to_string(count) + " open of " +
                           std::to_string(std::max(count, countIn(all, group.id)));
        if (group.path && !group.path->empty())
            line += " \u00B7 bound to " + Format::oneLine(Format::shortened(*group.path));
        lines.push_back(line);
        if (!ids.empty()) {
            std::vector<std::string> shortened;
            for (const auto& id : ids)
                shortened.push_back(Format::shortID(id));
            lines.push_back("    ids: " + Format::join(shortened, ", ") +
                            andMore(count - std::int64_t(ids.size())));
            for (size_t i = 0; i < ids.size() && i < groupTitleLines; ++i)
                // A capture gone since its id was read has no title to show.
                if (auto title = titles.find(ids[i]); title != titles.end())
                    lines.push_back("      [" + shortened[i] + "] " + title->second);
            if (count > std::int64_t(groupTitleLines))
                lines.push_back("      \u2026and " +
                                std::to_string(count - std::int64_t(groupTitleLines)) + " more");
        }
        entries.push_back(Format::join(lines, "\n"));
        names.push_back(name);
    }
    std::string tail;
    if (ungrouped.count > 0) {
        std::vector<std::string> shown;
        for (const auto& id : ungrouped.ids)
            shown.push_back(Format::shortID(id));
        tail += "\n(no group) \u2014 " + std::to_string(ungrouped.count) +
                " open\n    ids: " + Format::join(shown, ", ");
    }
    tail += "\n\nPass those ids to get_capture to see the screenshots, or call list_captures "
            "with group: \"<name>\" for everything in one group.";
    budget.spend(
        ReplyBudget::blockBytes(ToolResult::textBlock(tail + "\n" + groupsLeftOut(names))));
    const size_t fitting = entriesWithin(entries, budget);
    entries.resize(fitting);
    if (fitting < names.size())
        entries.push_back(groupsLeftOut({names.begin() + std::ptrdiff_t(fitting), names.end()}));
    std::string text = Format::join(entries, "\n") + tail;
    if (entries.empty())
        text.erase(0, 1);
    return ToolResult::text(std::move(text));
}

ToolResult ToolRegistry::captureStats() const {
    auto counts = store_->countsByStatus();
    auto count = [&](CaptureStatus status) {
        auto it = counts.find(status);
        return std::to_string(it == counts.end() ? 0 : it->second);
    };
    std::string text = "Open: " + count(CaptureStatus::open) +
                       "   In progress: " + count(CaptureStatus::inProgress) +
                       "   Resolved: " + count(CaptureStatus::resolved) +
                       "   Archived: " + count(CaptureStatus::archived);

    // Counted by the database over every active capture, however many: a capped read would
    // misstate the oldest one, and a read of them all would hold every row.
    CaptureQuery query;
    query.statuses = active();
    query.noteCharacters = Format::listedNoteCharacters;
    const auto oldest = store_->oldestCapture(query);
    if (!oldest)
        return ToolResult::text(std::move(text));
    std::vector<std::string> entries;
    for (const auto& [app, n] : store_->countsByApp(query, "unknown", std::int64_t(statsApps)))
        entries.push_back(Format::oneLine(Format::shortened(app)) + " (" + std::to_string(n) + ")");
    CaptureQuery highQuery = query;
    highQuery.priority = CapturePriority::high;
    const auto high = store_->countCaptures(highQuery);

    text += "\n\nOpen work by app: " + Format::join(entries, ", ");
    text += "\nOldest still open: [" + Format::shortID(*oldest) + "] \u201C" +
            Format::title(*oldest) + "\u201D \u2014 " +
            Format::relative(oldest->createdAt, clock_());
    if (high > 0)
        text += "\nHigh priority open: " + std::to_string(high);
    return ToolResult::text(std::move(text));
}

} // namespace tavro
