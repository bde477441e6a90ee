/*
 * Builds the records a push sends from rows marked 'pendingPush'. The listing queries return each
 * row's id, its pending mark and its version, oldest first and bounded by a limit. pushRecord then
 * picks the builder for the row's table, and that builder turns the row into a change or delete
 * record. A pending mark is a JSON object whose keys name the fields to send: "*" sends the whole
 * row and "delete" sends a delete record. patchFor trims a full record down to those keys, and a
 * row with nothing left to send yields no record.
 */
#include "ledger/SyncLedger.h"

#include "ledger/LocalPending.h"
#include "model/ConstantText.h"
#include "model/Wire.h"
#include "store/CaptureColumns.h"
#include "store/PushTables.h"

#include <array>

namespace tavro {

using nlohmann::json;

namespace PushTables {

// Only these three names reach query text; any other table gives nothing, so pending() lists no
// rows.
std::optional<std::string> named(std::string_view table) {
    static constexpr std::array<std::string_view, 3> tables{"captures", "groups", "capture_images"};
    for (auto name : tables)
        if (name == table)
            return std::string(name);
    return std::nullopt;
}

} // namespace PushTables

namespace {

json orNull(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

json changeRecord(std::string_view table, const SyncLedger::Pending& pending, json patch) {
    // base_version is the version the row last had from the server, which the change builds on.
    return {{"table", table},
            {"id", pending.id},
            {"base_version", pending.version},
            {"patch", std::move(patch)}};
}

json deleteRecord(std::string_view table, const SyncLedger::Pending& pending) {
    return {
        {"table", table}, {"id", pending.id}, {"base_version", pending.version}, {"delete", true}};
}

// The whole patch for "*", else only its keys that are pending; nothing when that is empty.
std::optional<json> patchFor(const json& full, const std::set<std::string>& fields) {
    // "*" sends every key of the full record.
    if (fields.count("*"))
        return full;
    json patch = json::object();
    for (const auto& name : fields)
        if (auto it = full.find(name); it != full.end())
            patch[name] = *it;
    // A mark naming only keys the record lacks gives nothing to send.
    if (patch.empty())
        return std::nullopt;
    return patch;
}

// Rows of id, pending and version as listed for a push; a row without an id is passed over.
std::vector<SyncLedger::Pending> pendingRows(const std::vector<Row>& rows) {
    std::vector<SyncLedger::Pending> out;
    for (const auto& row : rows) {
        auto id = row.string("id");
        if (!id)
            continue;
        auto mark = row.string("pending");
        // The mark is also kept as text: markSynced compares it with the row's mark again after
        // the push. A missing version counts as 0.
        out.push_back(
            {*id, SyncLedger::pendingFields(mark), row.intValue("version").value_or(0), mark});
    }
    return out;
}

} // namespace

std::set<std::string> SyncLedger::pendingFields(const std::optional<std::string>& mark) {
    std::set<std::string> fields;
    if (!mark)
        return fields;
    // Parsed without exceptions: text that is not JSON, or JSON that is not an object, yields no
    // fields. For example, {"name":true,"color_hex":true} yields color_hex and name.
    auto parsed = json::parse(*mark, nullptr, false);
    if (parsed.is_object())
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            fields.insert(it.key());
    return fields;
}

std::set<std::string> localPendingFields(const std::optional<Row>& local) {
    // Rows in any other sync state have no pending fields, whatever their mark holds.
    if (!local || local->string("sync_state") != "pendingPush")
        return {};
    return SyncLedger::pendingFields(local->string("pending"));
}

std::vector<SyncLedger::Pending> SyncLedger::pending(std::string_view table,
                                                     std::int64_t limit) const {
    auto name = PushTables::named(table);
    if (!name)
        return {};
    // Oldest rows first, at most `limit` of them.
    return pendingRows(db_->query("SELECT id, pending, version FROM " + *name +
                                      " WHERE sync_state = 'pendingPush' ORDER BY "
                                      "created_at ASC LIMIT ?;",
                                  {limit}));
}

std::vector<Comment> SyncLedger::pendingComments(std::int64_t limit) const {
    std::vector<Comment> out;
    for (const auto& row : db_->query("SELECT * FROM comments WHERE sync_state = 'pendingPush' "
                                      "ORDER BY created_at ASC LIMIT ?;",
                                      {limit}))
        out.push_back(CaptureStore::decodeComment(row));
    return out;
}

namespace {

// Rows of `table` (capture_images or comments) waiting to be pushed whose capture the service
// has, or whose capture goes in the same request.
template <class Out>
constexpr void pushableChildren(Out& out, std::string_view table, std::string_view columns) {
    // A child row qualifies when its capture is in the JSON array bound first, or when no capture
    // row matches captureNotOnService. That second case includes a capture that is missing
    // altogether, since NOT EXISTS finds no row. The limit is bound second.
    out << "SELECT " << columns << " FROM " << table
        << " WHERE sync_state = 'pendingPush' AND (capture_id IN (SELECT value FROM json_each(?)) "
           "OR NOT EXISTS (SELECT 1 FROM captures WHERE captures.id = "
        << table << ".capture_id AND " << PushTables::captureNotOnService
        << ")) ORDER BY created_at ASC LIMIT ?;";
}

// One builder serves both tables: images take the three columns that pendingRows reads, and
// comments take every column for decodeComment.
constexpr auto pushableImagesText = constantText<[](auto& out) {
    pushableChildren(out, "capture_images", "id, pending, version");
}>();
constexpr auto pushableCommentsText = constantText<[](auto& out) {
    pushableChildren(out, "comments", "*");
}>();

} // namespace

std::vector<SyncLedger::Pending>
SyncLedger::pushableImages(std::int64_t limit, const std::vector<std::string>& capturesSent) const {
    // The sent ids are bound as one JSON array text, such as ["a","b"], for json_each to expand.
    return pendingRows(db_->query(pushableImagesText.view(), {json(capturesSent).dump(), limit}));
}

std::vector<Comment>
SyncLedger::pushableComments(std::int64_t limit,
                             const std::vector<std::string>& capturesSent) const {
    std::vector<Comment> out;
    for (const auto& row :
         db_->query(pushableCommentsText.view(), {json(capturesSent).dump(), limit}))
        out.push_back(CaptureStore::decodeComment(row));
    return out;
}

bool SyncLedger::captureNotOnService(std::string_view captureID) const {
    // True only when the capture row exists and matches captureNotOnService.
    return !db_->query("SELECT 1 AS one FROM captures WHERE id = ? AND " +
                           std::string(PushTables::captureNotOnService) + ";",
                       {captureID})
                .empty();
}

std::optional<CaptureImage> SyncLedger::rawImage(std::string_view id) const {
    return store_.rawImage(id);
}

std::optional<json> SyncLedger::groupChange(const Pending& pending) const {
    auto rows = db_->query("SELECT * FROM groups WHERE id = ?;", {pending.id});
    if (rows.empty())
        return std::nullopt;
    const auto group = CaptureStore::decodeGroup(rows.front());
    json patch = json::object();
    // A whole group needs its workspace. It leaves out archived_at, which markSynced then marks to
    // be pushed on its own.
    if (pending.fields.count("*")) {
        if (!group.workspaceID)
            return std::nullopt;
        patch = {{"workspace_id", *group.workspaceID},
                 {"name", group.name},
                 {"color_hex", group.colorHex},
                 {"visibility", rawValue(group.visibility)}};
    } else {
        // Of the named fields, only name, color_hex and archived_at are sent; any other key in the
        // mark is ignored.
        if (pending.fields.count("name"))
            patch["name"] = group.name;
        if (pending.fields.count("color_hex"))
            patch["color_hex"] = group.colorHex;
        if (pending.fields.count("archived_at"))
            patch["archived_at"] = Wire::stamp(group.archivedAt);
    }
    if (patch.empty())
        return std::nullopt;
    return changeRecord("groups", pending, std::move(patch));
}

std::optional<json> SyncLedger::captureChange(const Pending& pending) const {
    auto capture = store_.rawCapture(pending.id);
    if (!capture)
        return std::nullopt;
    // A delete mark or a deleted capture sends a delete record regardless of other pending fields.
    if (pending.fields.count("delete") || capture->deletedAt)
        return deleteRecord("captures", pending);
    if (!capture->workspaceID)
        return std::nullopt;
    json full = json::object();
    // Only columns marked as pushed go in. Tags and captured_at, which is taken from createdAt,
    // are added to the full record before it is trimmed.
    for (const auto& column : CaptureColumns::all())
        if (column.has(CaptureColumn::pushed))
            full[std::string(column.wireKey)] = CaptureColumns::toWire(column, *capture);
    full["tags"] = store_.tags(capture->id);
    full["captured_at"] = Wire::stamp(capture->createdAt);
    auto patch = patchFor(full, pending.fields);
    if (!patch)
        return std::nullopt;
    return changeRecord("captures", pending, std::move(*patch));
}

std::optional<json> SyncLedger::imageChange(const Pending& pending, const CaptureImage& image) {
    if (pending.fields.count("delete") || image.deletedAt)
        return deleteRecord("capture_images", pending);
    // Without the original's hash there is nothing to send yet.
    if (!image.originalSHA256)
        return std::nullopt;
    json annotation = nullptr;
    if (image.annotationJSON) {
        // Text stored as a server sent it may nest deeper than the record could be copied.
        auto parsed = json::parse(*image.annotationJSON, nullptr, false);
        if (!parsed.is_discarded() && !Wire::nestedDeeperThan(parsed, Wire::maxNesting))
            annotation = std::move(parsed);
    }
    const json full = {
        {"capture_id", image.captureID},
        {"position", image.position},
        {"original_sha256", *image.originalSHA256},
        {"marked_sha256", orNull(image.markedSHA256)},
        {"thumb_sha256", orNull(image.thumbSHA256)},
        {"width", image.width},
        {"height", image.height},
        {"bytes", image.bytes},
        {"annotation_json", std::move(annotation)},
        {"created_at", Wire::stamp(image.createdAt)},
    };
    auto patch = patchFor(full, pending.fields);
    if (!patch)
        return std::nullopt;
    return changeRecord("capture_images", pending, std::move(*patch));
}

std::optional<json> SyncLedger::pushRecord(std::string_view table, const Pending& pending) const {
    if (table == "groups")
        return groupChange(pending);
    if (table == "captures")
        return captureChange(pending);
    // Only capture_images rows are read here; any other table yields no record.
    const auto image = table == "capture_images" ? rawImage(pending.id) : std::nullopt;
    return image ? imageChange(pending, *image) : std::nullopt;
}

json SyncLedger::commentChange(const Comment& comment) {
    // Comments go whole and carry no base_version, unlike the records built by changeRecord.
    return {{"table", "comments"},
            {"id", comment.id},
            {"patch",
             {{"capture_id", comment.captureID},
              {"body", comment.body},
              {"created_at", Wire::stamp(comment.createdAt)},
              {"is_agent", comment.isAgent},
              {"actor_label", orNull(comment.actorLabel)},
              {"kind", comment.kind}}}};
}

} // namespace tavro
