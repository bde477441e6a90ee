#include "ledger/SyncLedger.h"

#include "ledger/LocalPending.h"
#include "ledger/PulledColumns.h"
#include "model/TextLimits.h"
#include "model/Wire.h"
#include "store/ServerRow.h"

#include <utility>

namespace tavro {

namespace {

using nlohmann::json;

std::optional<Row> firstRow(std::vector<Row> rows) {
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

bool unsentChildren(Database& db, std::string_view captureID,
                    const std::set<std::string>& besides) {
    // A screenshot or comment kept here after the service refused it is unsent as well.
    return !db.query("SELECT 1 AS one FROM capture_images WHERE capture_id = ?1 AND sync_state IN "
                     "('pendingPush', 'local') UNION ALL SELECT 1 FROM comments WHERE capture_id "
                     "= ?1 AND sync_state IN ('pendingPush', 'local') AND id NOT IN (SELECT value "
                     "FROM json_each(?2)) LIMIT 1;",
                     {captureID, nlohmann::json(besides).dump()})
                .empty();
}

// The sync log names a row by the end of its id.
std::string idTail(std::string_view id) {
    return std::string(id.size() > 8 ? id.substr(id.size() - 8) : id);
}

// A screenshot of this computer's that the service has not had yet, in the place of the pulled
// screenshot `id`, moves to its capture's next free place and is pushed there: every other
// computer has the pulled one in that place already. A drawing kept apart as a push is answered
// takes a place before the pulled rows of the same reply are read, and so meets one here.
void makeRoomFor(Database& db, std::string_view id) {
    const auto crowding = db.query(
        "SELECT other.id FROM capture_images pulled JOIN capture_images other ON "
        "other.capture_id = pulled.capture_id AND other.position = pulled.position AND other.id "
        "!= pulled.id WHERE pulled.id = ? AND pulled.deleted_at IS NULL AND other.deleted_at IS "
        "NULL AND CASE WHEN json_valid(other.pending) THEN json_extract(other.pending, "
        "'$.\"*\"') END IS NOT NULL ORDER BY other.created_at, other.id;",
        {id});
    for (const auto& row : crowding)
        db.execute("UPDATE capture_images SET position = (SELECT MAX(position) + 1 FROM "
                   "capture_images AS mine WHERE mine.capture_id = capture_images.capture_id), "
                   "dirty = 1 WHERE id = ?;",
                   {*row.string("id")});
}

} // namespace

bool SyncLedger::unsentChangesOn(std::string_view captureID) const {
    const auto pending = localPendingFields(firstRow(
        db_->query("SELECT sync_state, pending FROM captures WHERE id = ?;", {captureID})));
    const auto keepers = refusalComments_.find(captureID);
    return (!pending.empty() && !pending.count("delete")) ||
           unsentChildren(*db_, captureID,
                          keepers != refusalComments_.end() ? keepers->second
                                                            : std::set<std::string>());
}

bool SyncLedger::applyRemoteCapture(const json& row) {
    auto id = ServerRow::text(row, "id");
    if (!id)
        return false;
    // Person ids (author, assignee, claimer) are the service's own texts and name no file.
    auto why = ServerRow::refusal(row, {"id"}, {"workspace_id", "group_id"});
    if (!why)
        why = ServerRow::lengthRefusal(row, {{"note", TextLimits::noteCharacters}}, true);
    if (why) {
        log("warn", "Skipped a captures row: " + *why);
        return false;
    }
    db_->transaction([&] {
        auto local =
            firstRow(db_->query("SELECT sync_state, pending FROM captures WHERE id = ?;", {*id}));
        const auto pending = localPendingFields(local);
        if (Wire::date(Wire::field(row, "deleted_at"))) {
            // What waited here to be pushed goes with the capture; the log says so, as it does
            // when the push meets the deletion first.
            const bool changesWaited = unsentChangesOn(*id);
            dropCapture(*id);
            if (changesWaited && !store_.rawCapture(*id))
                log("warn", "captures " + idTail(*id) +
                                ": deleted on the server; your unsent changes to it were dropped");
            return;
        }
        if (pending.count("delete"))
            return;
        // An edit waiting to be pushed stays on the version it was made over, so the service
        // sees it cross one made elsewhere and keeps both; pushed on the pulled version, it
        // would silently replace the other. A row still to be sent whole takes the pulled one.
        const bool editWaits = !pending.empty() && !pending.count("*");
        PulledColumns columns = {{"local_only", 0}};
        for (const auto& column : CaptureColumns::all()) {
            if (column.column == "version" && editWaits)
                continue;
            if (column.has(CaptureColumn::mirrored) ||
                (column.has(CaptureColumn::merged) && !pending.count(std::string(column.wireKey))))
                columns.emplace_back(std::string(column.column), pulledCaptureValue(column, row));
        }
        if (!local) {
            PulledColumns insert = {
                {"id", *id},        {"created_at", ServerRow::dateOr(row, "created_at", now())},
                {"image_path", ""}, {"sync_state", "synced"},
                {"dirty", 0},
            };
            insert.insert(insert.end(), std::make_move_iterator(columns.begin()),
                          std::make_move_iterator(columns.end()));
            insertPulledRow(*db_, "captures", std::move(insert));
        } else {
            if (pending.empty()) {
                columns.emplace_back("sync_state", "synced");
                columns.emplace_back("pending", nullptr);
            }
            if (editWaits)
                keepServiceValues("captures", *id, *id, row, pending);
            updatePulledRow(*db_, "captures", std::move(columns), *id);
        }
        // A capture new here has no tags to replace.
        auto tags = Wire::strings(Wire::field(row, "tags"));
        if (!pending.count("tags") && (local || !tags.empty()))
            store_.replaceTags(tags, *id);
    });
    return true;
}

bool SyncLedger::applyRemoteImage(const json& row) {
    auto id = ServerRow::text(row, "id");
    auto captureID = ServerRow::text(row, "capture_id");
    if (!id || !captureID)
        return false;
    if (auto why = ServerRow::refusal(row, {"id", "capture_id"}, {},
                                      {"original_sha256", "marked_sha256", "thumb_sha256"})) {
        log("warn", "Skipped a capture_images row: " + *why);
        return false;
    }
    db_->transaction([&] {
        if (Wire::date(Wire::field(row, "deleted_at"))) {
            dropImage(*id);
            return;
        }
        const auto existing = rawImage(*id);
        const auto pending = localPendingFields(firstRow(
            db_->query("SELECT sync_state, pending FROM capture_images WHERE id = ?;", {*id})));
        if (pending.count("delete"))
            return;
        const auto original = Wire::str(Wire::field(row, "original_sha256"));
        const auto marked = Wire::str(Wire::field(row, "marked_sha256"));
        const auto thumb = Wire::str(Wire::field(row, "thumb_sha256"));
        auto annotation = Wire::json(Wire::field(row, "annotation_json"));
        // The screenshot is taken without a mark-up too large to store; its marked copy still
        // shows the marks.
        const bool markupRefused = annotation && annotation->size() > Annotation::maxEncodedBytes;
        if (markupRefused) {
            log("warn", "Left out the mark-up of screenshot " + *id + ": " +
                            Annotation::tooLargeMessage(annotation->size()));
            annotation.reset();
        }
        const auto version = Wire::integer(Wire::field(row, "version"));
        auto number = [&](std::string_view key) {
            return Wire::integer(Wire::field(row, key));
        };
        if (!existing) {
            db_->execute("INSERT INTO capture_images (id, capture_id, position, image_path, "
                         "annotated_path, thumb_path, width, height, bytes, annotation_json, "
                         "created_at, sync_state, dirty, original_sha256, marked_sha256, "
                         "thumb_sha256, version) "
                         "VALUES (?,?,?,'',NULL,NULL,?,?,?,?,?,'synced',0,?,?,?,?);",
                         {*id, *captureID, number("position"), number("width"), number("height"),
                          number("bytes"), annotation, ServerRow::dateOr(row, "created_at", now()),
                          original, marked, thumb, version});
        } else {
            PulledColumns columns = {
                {"original_sha256", original},
                {"width", number("width")},
                {"height", number("height")},
                {"bytes", number("bytes")},
            };
            // A drawing waiting to be pushed stays on the version it was drawn over, so the
            // service sees it cross one made elsewhere and both are kept; pushed on the pulled
            // version, it would silently replace the other.
            if (!pending.count("annotation_json") && !pending.count("marked_sha256"))
                columns.emplace_back("version", version);
            // A new marked or thumbnail hash forgets the local file, so it is fetched again.
            if (!pending.count("marked_sha256") && marked != existing->markedSHA256) {
                columns.emplace_back("marked_sha256", marked);
                columns.emplace_back("annotated_path", nullptr);
            }
            if (!pending.count("thumb_sha256") && thumb != existing->thumbSHA256) {
                columns.emplace_back("thumb_sha256", thumb);
                columns.emplace_back("thumb_path", nullptr);
            }
            if (!pending.count("annotation_json") && !markupRefused)
                columns.emplace_back("annotation_json", annotation);
            if (!pending.count("position"))
                columns.emplace_back("position", number("position"));
            if (pending.empty()) {
                columns.emplace_back("sync_state", "synced");
                columns.emplace_back("pending", nullptr);
            }
            if (!pending.empty() && !pending.count("*"))
                keepServiceValues("capture_images", *id, existing->captureID, row, pending);
            updatePulledRow(*db_, "capture_images", std::move(columns), *id);
        }
        makeRoomFor(*db_, *id);
        store_.refreshCover(*captureID);
    });
    return true;
}

std::vector<std::pair<CaptureImage, std::string>>
SyncLedger::imagesAwaitingDownload(std::int64_t limit) const {
    std::vector<std::pair<CaptureImage, std::string>> out;
    for (const auto& row : db_->query(
             "SELECT ci.*, c.workspace_id AS ws FROM capture_images ci JOIN captures c ON c.id = "
             "ci.capture_id AND c.deleted_at IS NULL AND c.workspace_id IS NOT NULL WHERE "
             "ci.deleted_at IS NULL AND ci.original_sha256 IS NOT NULL AND (ci.image_path = '' "
             "OR (ci.marked_sha256 IS NOT NULL AND ci.marked_sha256 != ci.original_sha256 AND "
             "ci.annotated_path IS NULL) OR (ci.thumb_sha256 IS NOT NULL AND ci.thumb_path IS "
             "NULL)) ORDER BY ci.created_at DESC LIMIT ?;",
             {limit})) {
        auto workspace = row.string("ws");
        if (!workspace)
            continue;
        auto image = CaptureStore::decodeImage(row);
        // Its id names the downloaded files and its hashes and workspace the URLs they come
        // from: a row that did not pass the checks on its way in is not fetched.
        const auto hashOK = [](const std::optional<std::string>& hash) {
            return !hash || Wire::isSHA256(*hash);
        };
        if (!Wire::isID(image.id) || !Wire::isID(*workspace) || !hashOK(image.originalSHA256) ||
            !hashOK(image.markedSHA256) || !hashOK(image.thumbSHA256))
            continue;
        out.emplace_back(std::move(image), std::move(*workspace));
    }
    return out;
}

} // namespace tavro
