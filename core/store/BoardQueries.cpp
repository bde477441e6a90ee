/*
 * Reads captures for the board and its side panels, and the tags, counts and activity that go with
 * them. Most listing and counting methods turn a CaptureQuery into a Filter through filterOf.
 * whereClause joins the Filter's conditions with AND, and its values are bound in the order of the
 * question marks. A note length, when the query sets one, is bound before them, and limit and
 * offset after them. Board rows pair captures with their tags, comment counts and screenshot
 * counts: either for all live captures in one pass, or in id batches through forEachBatch and
 * readBeside. The capture queries skip rows whose deleted_at is set.
 */
#include "store/CaptureStore.h"

#include "model/Text.h"
#include "model/Uuid.h"
#include "store/CaptureColumns.h"

#include <iterator>
#include <limits>

namespace tavro {

namespace {

// Decodes each row through CaptureStore::decodeCapture and keeps the rows' order.
std::vector<Capture> decodeCaptures(const std::vector<Row>& rows) {
    std::vector<Capture> captures;
    captures.reserve(rows.size());
    for (const auto& row : rows)
        captures.push_back(CaptureStore::decodeCapture(row));
    return captures;
}

// The longest trimmed reference that resolveCaptureID turns into a prefix pattern; anything longer
// that is not an exact id resolves to nothing.
constexpr std::size_t maxReferencePrefix = 256;

// A LIKE pattern that matches every text beginning with `prefix`, taken literally.
std::string literalPrefixPattern(std::string_view prefix) {
    std::string pattern;
    pattern.reserve(prefix.size() + 1);
    for (char c : prefix) {
        // Escapes the LIKE wildcards, and the backslash itself, with the backslash that the
        // caller's ESCAPE clause declares. For "a_b" the pattern becomes "a\_b%", so the
        // underscore matches only an underscore and not any single character.
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// Maps each capture_id to its count column n. A row without a capture_id is skipped, and a missing
// n counts as 0. If an id repeats, emplace keeps the first count.
std::unordered_map<std::string, std::int64_t>
countsByCapture(Database& db, std::string_view sql, const std::vector<SQLValue>& values = {}) {
    const auto rows = db.query(sql, values);
    std::unordered_map<std::string, std::int64_t> counts;
    counts.reserve(rows.size());
    for (const auto& row : rows)
        if (auto id = row.string("capture_id"))
            counts.emplace(std::move(*id), row.intValue("n").value_or(0));
    return counts;
}

// Collects the name column of each row in order, skipping rows where it is absent.
std::vector<std::string> names(const std::vector<Row>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        if (auto name = row.string("name"))
            out.push_back(std::move(*name));
    return out;
}

// Conditions and their bound values, gathered in the order of the question marks.
struct Filter {
    // Every filter starts by hiding soft-deleted captures. So whereClause always has at least one
    // condition, and callers may append " AND ..." straight after it.
    std::vector<std::string> conditions{"c.deleted_at IS NULL"};
    std::vector<SQLValue> values;

    // A condition must bring exactly as many values as it has question marks; one too few or too
    // many shifts every later value onto the wrong mark.
    void add(std::string condition, std::vector<SQLValue> bound) {
        conditions.push_back(std::move(condition));
        for (auto& value : bound)
            values.push_back(std::move(value));
    }
};

// Ranks high as 0, normal as 1 and any other value, NULL included, as 2. boardOrder sorts by this
// rank, and the priority filter compares against it.
std::string priorityRank() {
    return "CASE c.priority WHEN 'high' THEN 0 WHEN 'normal' THEN 1 ELSE 2 END";
}

// `ordered` for a query that lists in the board's order. A capture's columns after its note are
// reached only through the note's overflow pages, so the filters go by the indexes that hold them.
Filter filterOf(const CaptureQuery& query, bool ordered = true) {
    Filter filter;
    // An empty tag text adds no condition. The name is lowered on both sides, so "Bug" matches a
    // tag stored as "bug".
    if (query.tag && !query.tag->empty())
        // EXISTS rather than a join: a capture with several matching tags is listed once.
        filter.add("EXISTS (SELECT 1 FROM capture_tags ct JOIN tags t ON t.id = ct.tag_id "
                   "WHERE ct.capture_id = c.id AND LOWER(t.name) = LOWER(?))",
                   {*query.tag});
    // An empty status set adds no condition, so it lists every status rather than none.
    if (query.statuses && !query.statuses->empty()) {
        std::string marks;
        std::vector<SQLValue> values;
        for (auto status : *query.statuses) {
            // One mark per status; for example, three statuses in a listing give "+c.status IN
            // (?,?,?)" with three raw values.
            marks += marks.empty() ? "?" : ",?";
            values.emplace_back(rawValue(status));
        }
        // For a listing, the unary plus keeps SQLite from choosing the status index, reading
        // every match and sorting them all for a page: without statistics it would, where the
        // board's index hands the page over in order, its status beside it. A count takes the
        // status index, which holds all it reads.
        filter.add((ordered ? "+c.status IN (" : "c.status IN (") + marks + ")", std::move(values));
    }
    if (query.groupID)
        filter.add("c.group_id = ?", {*query.groupID});
    if (query.groupName && !query.groupName->empty())
        filter.add("c.group_id IN (SELECT id FROM groups WHERE LOWER(name) = LOWER(?) AND "
                   "deleted_at IS NULL)",
                   {*query.groupName});
    // High and normal by the rank the board's index holds, which only their own texts have.
    if (query.priority == CapturePriority::low)
        filter.add("c.priority = ?", {rawValue(*query.priority)});
    else if (query.priority)
        filter.add(priorityRank() + " = ?",
                   {std::int64_t(*query.priority == CapturePriority::high ? 0 : 1)});
    if (query.workspaceID)
        filter.add("c.workspace_id = ?", {*query.workspaceID});
    if (query.assigneeID)
        filter.add("c.assignee_id = ?", {*query.assigneeID});
    if (query.authorID)
        // Captures without an author count as everybody's.
        filter.add("(c.author_id = ? OR c.author_id IS NULL)", {*query.authorID});
    if (query.ids) {
        std::string marks;
        std::vector<SQLValue> values;
        for (const auto& id : *query.ids) {
            marks += marks.empty() ? "?" : ",?";
            values.emplace_back(id);
        }
        // Unlike statuses, an ids list that is present but empty selects nothing, because the
        // condition "0" is false for every row. An absent list filters nothing.
        filter.add(marks.empty() ? "0" : "c.id IN (" + marks + ")", std::move(values));
    }
    // A search that text::isBlank counts as blank adds no condition. The search text goes into the
    // pattern as typed and is bound four times, once for each searched column.
    if (query.search && !text::isBlank(*query.search, text::Whitespace::Horizontal)) {
        const std::string pattern = "%" + *query.search + "%";
        filter.add("(c.note LIKE ? OR c.app_name LIKE ? OR c.window_title LIKE ? OR c.url LIKE ?)",
                   {pattern, pattern, pattern, pattern});
    }
    return filter;
}

// Hands `each` the ids as " IN (?,...)" with their values, in batches well under SQLite's limit
// on parameters.
void forEachBatch(
    const std::vector<std::string>& ids,
    const std::function<void(const std::string& in, const std::vector<SQLValue>& values)>& each) {
    // 500 ids per statement. With 1200 ids the callback runs three times, with 500, 500 and 200
    // values. An empty list never calls it.
    constexpr std::size_t batch = 500;
    std::vector<SQLValue> values;
    std::string marks;
    for (size_t i = 0; i < ids.size(); ++i) {
        marks += marks.empty() ? "?" : ",?";
        values.emplace_back(ids[i]);
        if (values.size() == batch || i + 1 == ids.size()) {
            each(" IN (" + marks + ")", values);
            // The callback has used this batch by now; clearing makes the next batch's marks start
            // again at a lone "?".
            values.clear();
            marks.clear();
        }
    }
}

// The tags, comment counts and screenshot counts of a batch of captures.
void readBeside(Database& db, const std::string& in, const std::vector<SQLValue>& values,
                CaptureStore::BoardRows& rows) {
    // `in` is the " IN (...)" text that matches `values`. Tags come sorted by capture, then by
    // name ignoring case, with the exact name breaking ties, so each capture's list comes in a
    // stable order.
    for (auto& row : db.query("SELECT ct.capture_id, t.name FROM capture_tags ct JOIN tags t "
                              "ON t.id = ct.tag_id WHERE ct.capture_id" +
                                  in + " ORDER BY ct.capture_id, t.name COLLATE NOCASE, t.name;",
                              values)) {
        auto captureID = row.string("capture_id");
        auto name = row.string("name");
        if (captureID && name)
            rows.tags[*captureID].push_back(std::move(*name));
    }
    // merge takes over a capture's count only when rows holds none for it yet; if it already does,
    // the earlier count stays.
    rows.comments.merge(
        countsByCapture(db,
                        "SELECT capture_id, COUNT(*) AS n FROM comments WHERE capture_id" + in +
                            " GROUP BY capture_id;",
                        values));
    rows.images.merge(countsByCapture(db,
                                      "SELECT capture_id, COUNT(*) AS n FROM capture_images WHERE "
                                      "deleted_at IS NULL AND capture_id" +
                                          in + " GROUP BY capture_id;",
                                      values));
}

// Joins the conditions with AND in the order they were added, which is also the order of
// filter.values.
std::string whereClause(const Filter& filter) {
    std::string sql = " WHERE ";
    for (size_t i = 0; i < filter.conditions.size(); ++i)
        sql += (i ? " AND " : "") + filter.conditions[i];
    return sql;
}

// High first, then normal, then the rest, each group by creation time, newest first when the query
// asks for it. captures() uses this text twice, inside and outside its page subquery.
std::string boardOrder(const CaptureQuery& query) {
    return " ORDER BY " + priorityRank() + ", c.created_at " + (query.newestFirst ? "DESC" : "ASC");
}

// The capture columns, the note cut to the query's length when it sets one (its value first).
std::string captureColumns(const CaptureQuery& query, std::vector<SQLValue>& values) {
    // Without a note length, every column comes back whole through c.*.
    if (!query.noteCharacters)
        return "c.*";
    // Lists the id and then each column of CaptureColumns by name. Only note is replaced, by its
    // first noteCharacters characters under the alias note, so decoding finds it as usual.
    std::string columns = "c.id";
    for (const auto& column : CaptureColumns::all())
        columns += column.column == "note" ? std::string(", substr(c.note, 1, ?) AS note")
                                           : ", c." + std::string(column.column);
    // This value belongs to the one "?" in the column list. That mark comes before every WHERE
    // mark, so callers must put this value first.
    values.emplace_back(*query.noteCharacters);
    return columns;
}

} // namespace

// Accepts a full id, or a prefix that only one live capture's id starts with, after trimming. For
// example, "ab12" resolves only when exactly one live id begins with it; LIMIT 2 is enough to tell
// one match from several.
std::optional<std::string> CaptureStore::resolveCaptureID(std::string_view reference) const {
    const std::string wanted = text::trimmed(reference);
    // Bound text ends at a NUL, so "abc\0x" would otherwise find the capture "abc".
    if (wanted.empty() || wanted.find('\0') != std::string::npos)
        return std::nullopt;
    if (capture(wanted))
        return wanted;
    // No id is anywhere near this long, and SQLite refuses very long LIKE patterns outright.
    if (wanted.size() > maxReferencePrefix)
        return std::nullopt;
    // The inner scan reads only the id index, not the whole rows.
    auto rows = db_->query("SELECT id FROM captures WHERE id IN (SELECT id FROM captures WHERE id "
                           "LIKE ? ESCAPE '\\') AND deleted_at IS NULL LIMIT 2;",
                           {literalPrefixPattern(wanted)});
    // No match and two matches both give nothing, so an ambiguous prefix is refused rather than
    // guessed.
    if (rows.size() != 1)
        return std::nullopt;
    return rows.front().string("id");
}

std::vector<Capture> CaptureStore::captures(const CaptureQuery& query) const {
    Filter filter = filterOf(query);
    const std::string order = boardOrder(query);
    std::vector<SQLValue> values;
    const std::string columns = captureColumns(query, values);
    // The page is chosen by sorting row ids alone; only its own rows are then read whole.
    std::string sql = "SELECT " + columns +
                      " FROM captures c WHERE c.rowid IN (SELECT c.rowid FROM captures c" +
                      whereClause(filter) + order + " LIMIT ? OFFSET ?)" + order + ";";
    // The values follow the marks in the text: the note length when set (from the column list),
    // then the filter's values, then the subquery's limit and offset.
    std::move(filter.values.begin(), filter.values.end(), std::back_inserter(values));
    values.emplace_back(query.limit);
    values.emplace_back(query.offset);
    return decodeCaptures(db_->query(sql, values));
}

// Same filter, order and paging as captures(), but only ids are read, so its page holds the same
// captures as the listing's.
std::vector<std::string> CaptureStore::captureIDs(const CaptureQuery& query) const {
    Filter filter = filterOf(query);
    // Limit and offset go after the filter's values because their marks close the statement.
    filter.values.emplace_back(query.limit);
    filter.values.emplace_back(query.offset);
    std::vector<std::string> ids;
    for (auto& row : db_->query("SELECT c.id FROM captures c" + whereClause(filter) +
                                    boardOrder(query) + " LIMIT ? OFFSET ?;",
                                filter.values))
        if (auto id = row.string("id"))
            ids.push_back(std::move(*id));
    return ids;
}

// Live captures only. Those without a group are left out rather than mapped to empty text.
std::unordered_map<std::string, std::string> CaptureStore::groupsByCapture() const {
    std::unordered_map<std::string, std::string> groups;
    for (auto& row : db_->query("SELECT c.id, c.group_id FROM captures c WHERE c.deleted_at IS "
                                "NULL AND c.group_id IS NOT NULL;")) {
        auto id = row.string("id");
        auto group = row.string("group_id");
        if (id && group)
            groups.emplace(std::move(*id), std::move(*group));
    }
    return groups;
}

std::unordered_map<std::string, std::int64_t>
CaptureStore::countsByGroup(const CaptureQuery& query) const {
    // A count needs no order, so the status condition leaves out the unary plus and may use the
    // status index.
    const Filter filter = filterOf(query, false);
    std::unordered_map<std::string, std::int64_t> counts;
    for (auto& row :
         db_->query("SELECT c.group_id, COUNT(*) AS n FROM captures c" + whereClause(filter) +
                        " AND c.group_id IS NOT NULL GROUP BY c.group_id;",
                    filter.values))
        if (auto group = row.string("group_id"))
            counts.emplace(std::move(*group), row.intValue("n").value_or(0));
    return counts;
}

std::vector<std::pair<std::string, std::int64_t>>
CaptureStore::countsByApp(const CaptureQuery& query, std::string_view unnamed,
                          std::int64_t limit) const {
    Filter filter = filterOf(query, false);
    // unnamed is bound first because COALESCE's mark comes before the WHERE marks. Captures
    // without an app name are counted under it, and the limit is bound last.
    std::vector<SQLValue> values{std::string(unnamed)};
    std::move(filter.values.begin(), filter.values.end(), std::back_inserter(values));
    values.emplace_back(limit);
    std::vector<std::pair<std::string, std::int64_t>> counts;
    // Largest counts first, with ties by app name; a limit of 5 keeps the five apps with the most
    // matching captures.
    for (auto& row :
         db_->query("SELECT COALESCE(c.app_name, ?) AS app, COUNT(*) AS n FROM captures c" +
                        whereClause(filter) + " GROUP BY app ORDER BY n DESC, app LIMIT ?;",
                    values))
        counts.emplace_back(row.string("app").value_or(""), row.intValue("n").value_or(0));
    return counts;
}

// The oldest by creation time; among captures created at the same moment, the higher priority
// wins. The note length is bound first, as in captures().
std::optional<Capture> CaptureStore::oldestCapture(const CaptureQuery& query) const {
    Filter filter = filterOf(query);
    std::vector<SQLValue> values;
    const std::string columns = captureColumns(query, values);
    std::move(filter.values.begin(), filter.values.end(), std::back_inserter(values));
    const auto rows = db_->query("SELECT " + columns + " FROM captures c" + whereClause(filter) +
                                     " ORDER BY c.created_at, " + priorityRank() + " LIMIT 1;",
                                 values);
    if (rows.empty())
        return std::nullopt;
    return decodeCapture(rows.front());
}

// Captures not tied to any workspace, newest first, read whole.
std::vector<Capture> CaptureStore::localCaptures() const {
    return decodeCaptures(db_->query("SELECT * FROM captures WHERE workspace_id IS NULL AND "
                                     "deleted_at IS NULL ORDER BY created_at DESC;"));
}

// A status text that fromRawValue does not know is dropped, so the map holds only statuses the
// enum has.
std::map<CaptureStatus, std::int64_t> CaptureStore::countsByStatus() const {
    std::map<CaptureStatus, std::int64_t> counts;
    for (const auto& row : db_->query("SELECT status, COUNT(*) AS n FROM captures WHERE "
                                      "deleted_at IS NULL GROUP BY status;"))
        if (auto text = row.string("status"))
            if (auto status = fromRawValue<CaptureStatus>(*text))
                counts[*status] = row.intValue("n").value_or(0);
    return counts;
}

std::int64_t CaptureStore::countCaptures(const CaptureQuery& query) const {
    const Filter filter = filterOf(query, false);
    const auto rows = db_->query("SELECT COUNT(*) AS n FROM captures c" + whereClause(filter) + ";",
                                 filter.values);
    // No result row counts as 0, and so does a missing n.
    return rows.empty() ? 0 : rows.front().intValue("n").value_or(0);
}

// Ties in created_at are broken by id, so the same count picks the same ids each time.
std::vector<std::string> CaptureStore::newestCaptureIDs(std::int64_t count) const {
    std::vector<std::string> ids;
    for (auto& row : db_->query("SELECT id FROM captures WHERE deleted_at IS NULL ORDER BY "
                                "created_at DESC, id LIMIT ?;",
                                {count}))
        if (auto id = row.string("id"))
            ids.push_back(std::move(*id));
    return ids;
}

std::unordered_map<std::string, std::int64_t> CaptureStore::imageCounts() const {
    // Deleted screenshots that wait to be pushed keep their rows; they are not shown.
    return countsByCapture(*db_, "SELECT capture_id, COUNT(*) AS n FROM capture_images WHERE "
                                 "deleted_at IS NULL GROUP BY capture_id;");
}

// Counts comments of every capture_id, whether or not that capture is deleted.
std::unordered_map<std::string, std::int64_t> CaptureStore::commentCounts() const {
    return countsByCapture(*db_,
                           "SELECT capture_id, COUNT(*) AS n FROM comments GROUP BY capture_id;");
}

// Sorted ignoring case only, so two names that differ just in case keep whatever order the query
// returns them in.
std::vector<std::string> CaptureStore::tags(std::string_view captureID) const {
    return names(db_->query("SELECT t.name FROM tags t JOIN capture_tags ct ON ct.tag_id = t.id "
                            "WHERE ct.capture_id = ? ORDER BY t.name COLLATE NOCASE;",
                            {captureID}));
}

std::unordered_map<std::string, std::vector<std::string>> CaptureStore::tagsByCapture() const {
    std::unordered_map<std::string, std::vector<std::string>> out;
    for (auto& row : db_->query("SELECT ct.capture_id, t.name FROM tags t JOIN capture_tags ct ON "
                                "ct.tag_id = t.id JOIN captures c ON c.id = ct.capture_id AND "
                                "c.deleted_at IS NULL ORDER BY ct.capture_id, t.name COLLATE "
                                "NOCASE, t.name;")) {
        auto captureID = row.string("capture_id");
        auto name = row.string("name");
        if (captureID && name)
            out[*captureID].push_back(std::move(*name));
    }
    return out;
}

// DISTINCT compares exact names, so names that differ only in case are listed separately.
std::vector<std::string> CaptureStore::allTags() const {
    return names(db_->query("SELECT DISTINCT t.name FROM tags t JOIN capture_tags ct ON ct.tag_id "
                            "= t.id JOIN captures c ON c.id = ct.capture_id AND c.deleted_at IS "
                            "NULL ORDER BY t.name COLLATE NOCASE;"));
}

// Counts live captures for each exact tag name; the std::map keeps the names in byte order.
std::map<std::string, std::int64_t> CaptureStore::tagUses() const {
    std::map<std::string, std::int64_t> uses;
    for (auto& row : db_->query("SELECT t.name, COUNT(*) AS n FROM tags t JOIN capture_tags ct ON "
                                "ct.tag_id = t.id JOIN captures c ON c.id = ct.capture_id AND "
                                "c.deleted_at IS NULL GROUP BY t.name;"))
        if (auto name = row.string("name"))
            uses[std::move(*name)] = row.intValue("n").value_or(0);
    return uses;
}

// A null set reads the whole board. A set reads only the captures it names, batch by batch,
// together with their tags and counts.
CaptureStore::BoardRows CaptureStore::boardRows(const std::set<std::string>* ids) const {
    BoardRows rows;
    if (!ids) {
        // The count only sizes the reserve; the captures themselves come from forEachLiveCapture.
        const auto live =
            db_->query("SELECT COUNT(*) AS n FROM captures WHERE deleted_at IS NULL;");
        rows.captures.reserve(
            std::size_t(live.empty() ? 0 : live.front().intValue("n").value_or(0)));
        forEachLiveCapture([&](Capture&& capture) { rows.captures.push_back(std::move(capture)); });
        rows.tags = tagsByCapture();
        rows.comments = commentCounts();
        rows.images = imageCounts();
        return rows;
    }
    // A deleted or unknown id brings no capture, but readBeside still reads its tags and counts.
    // Those maps may therefore hold keys with no capture in rows.captures.
    forEachBatch(
        std::vector<std::string>(ids->begin(), ids->end()),
        [&](const std::string& in, const std::vector<SQLValue>& values) {
            for (const auto& row : db_->query(
                     "SELECT * FROM captures WHERE deleted_at IS NULL AND id" + in + ";", values))
                rows.captures.push_back(decodeCapture(row));
            readBeside(*db_, in, values, rows);
        });
    return rows;
}

// Keeps the given captures as they are and in their order, and reads only their tags and counts.
CaptureStore::BoardRows CaptureStore::boardRows(std::vector<Capture> captures) const {
    BoardRows rows;
    std::vector<std::string> ids;
    ids.reserve(captures.size());
    for (const auto& capture : captures)
        ids.push_back(capture.id);
    rows.captures = std::move(captures);
    forEachBatch(ids, [&](const std::string& in, const std::vector<SQLValue>& values) {
        readBeside(*db_, in, values, rows);
    });
    return rows;
}

void CaptureStore::forEachLiveCapture(const std::function<void(Capture&&)>& each) const {
    // In pages by row id, so that no more than a page of raw rows is held at once.
    constexpr std::int64_t page = 2000;
    // Starts below every possible rowid, so the first page begins at the smallest row.
    std::int64_t after = std::numeric_limits<std::int64_t>::min();
    for (;;) {
        const auto raw = db_->query("SELECT rowid AS row_number, * FROM captures WHERE "
                                    "deleted_at IS NULL AND rowid > ? ORDER BY rowid LIMIT ?;",
                                    {after, page});
        for (const auto& row : raw)
            each(decodeCapture(row));
        // A short page means the rows are used up. When the last page is exactly 2000 rows long,
        // one more, empty, query ends the loop.
        if (std::int64_t(raw.size()) < page)
            break;
        // Each page starts after the last rowid seen, by the rowid order rather than an offset. If
        // row_number were missing, `after` would stay the same and the same page would be read
        // again.
        after = raw.back().intValue("row_number").value_or(after);
    }
}

// Oldest first. The capture itself is not checked for deletion.
std::vector<ActivityEvent> CaptureStore::activity(std::string_view captureID) const {
    std::vector<ActivityEvent> events;
    for (const auto& row : db_->query(
             "SELECT * FROM activity WHERE capture_id = ? ORDER BY created_at ASC;", {captureID}))
        events.push_back(decodeActivity(row));
    return events;
}

// Fills absent columns with fallbacks: a fresh UUID for a missing id, empty kind and detail,
// localActor as the actor, and the current time for created_at. So a decoded event always has an
// id and a date.
ActivityEvent CaptureStore::decodeActivity(const Row& row) {
    ActivityEvent event;
    auto id = row.string("id");
    event.id = id ? *id : makeUUID();
    event.captureID = row.string("capture_id");
    event.kind = row.string("kind").value_or("");
    event.detail = row.string("detail").value_or("");
    event.actor = row.string("actor").value_or(std::string(localActor));
    event.createdAt = row.date("created_at").value_or(now());
    event.actorID = row.string("actor_id");
    event.remote = row.boolValue("remote");
    return event;
}

} // namespace tavro
