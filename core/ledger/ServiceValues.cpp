/*
 * Keeps the values of fields the service sent while an edit of them waited here, in service_values
 * keyed by table and row id, and later writes them into the row when the edit's push meets them as
 * a conflict. keepServiceValues stores them, replacing earlier ones for that row;
 * takeServiceValues reads them, forgets them, then applies those asked for to a capture or a
 * screenshot; forgetServiceValues drops them when the row goes. The service_values table may not
 * exist yet, so reads and deletes check for it first.
 */
#include "ledger/SyncLedger.h"

#include "files/ScreenshotFiles.h"
#include "ledger/PulledColumns.h"
#include "model/Annotation.h"
#include "model/Wire.h"
#include "store/Schema.h"

#include <algorithm>

namespace tavro {

using nlohmann::json;

namespace {

bool among(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void SyncLedger::keepServiceValues(std::string_view table, std::string_view id,
                                   std::string_view captureID, const json& row,
                                   const std::set<std::string>& held) {
    // Only held fields present in the row are stored, so a held field the row lacks is later
    // skipped by wanted().
    json fields = json::object();
    for (const auto& name : held)
        if (const json* value = Wire::field(row, name))
            fields[name] = *value;
    // This write joins the pull's own transaction, which holds the write lock already.
    Schema::addLateTables(*db_);
    // The dump replaces invalid UTF-8 instead of throwing, so the write cannot fail on the text of
    // a field.
    db_->execute(
        "INSERT INTO service_values (row_table, row_id, capture_id, fields) VALUES "
        "(?,?,?,?) ON CONFLICT (row_table, row_id) DO UPDATE SET capture_id = "
        "excluded.capture_id, fields = excluded.fields;",
        {table, id, captureID, fields.dump(-1, ' ', false, json::error_handler_t::replace)});
}

void SyncLedger::forgetServiceValues(std::string_view table, std::string_view id) {
    if (Schema::hasLateTables(*db_))
        db_->execute("DELETE FROM service_values WHERE row_table = ? AND row_id = ?;", {table, id});
}

void SyncLedger::takeServiceValues(std::string_view table, std::string_view id,
                                   const std::vector<std::string>& fields) {
    json kept = json::object();
    if (Schema::hasLateTables(*db_)) {
        const auto rows = db_->query(
            "SELECT fields FROM service_values WHERE row_table = ? AND row_id = ?;", {table, id});
        // The row's kept values go whether or not any of `fields` match them.
        forgetServiceValues(table, id);
        // Parsing without exceptions gives a non-object on bad or empty text, which the next check
        // turns into an empty object.
        if (!rows.empty())
            kept = json::parse(rows.front().string("fields").value_or(""), nullptr, false);
        if (!kept.is_object())
            kept = json::object();
    }
    const auto wanted = [&](std::string_view name) {
        return among(fields, name) && kept.contains(std::string(name));
    };

    PulledColumns columns;
    if (table == "captures") {
        for (const auto& column : CaptureColumns::all())
            if (column.has(CaptureColumn::merged) && wanted(column.wireKey))
                columns.emplace_back(std::string(column.column), pulledCaptureValue(column, kept));
        if (wanted("tags"))
            store_.replaceTags(Wire::strings(Wire::field(kept, "tags")), id);
        if (!columns.empty())
            updatePulledRow(*db_, "captures", std::move(columns), id);
        return;
    }

    const auto image = rawImage(id);
    // Only live screenshots take values; any other table, or a missing or deleted screenshot,
    // returns.
    if (table != "capture_images" || !image || image->deletedAt)
        return;
    if (wanted("annotation_json")) {
        auto annotation = Wire::json(Wire::field(kept, "annotation_json"));
        // An annotation over the size limit is written as null.
        if (annotation && annotation->size() > Annotation::maxEncodedBytes)
            annotation.reset();
        columns.emplace_back("annotation_json", std::move(annotation));
    }
    // This computer's file under a hash the service did not keep names nothing any more (a
    // drawing made here went apart with copies of its files): the service's file is fetched
    // under a name of its own, at once or once its hash comes with the pull that follows.
    const auto takeFile = [&](std::string_view hashField, const char* pathColumn,
                              const std::optional<std::string>& hash,
                              const std::optional<std::string>& path) {
        if (!among(fields, hashField))
            return std::optional<std::string>();
        const auto value = Wire::str(Wire::field(kept, hashField));
        // The hash column is written whenever the field is asked for, as null when nothing was
        // kept.
        columns.emplace_back(std::string(hashField), value);
        // Only a kept hash equal to the current one leaves the path alone; otherwise the path is
        // cleared and the old one returned for removal.
        if (value == hash && wanted(hashField))
            return std::optional<std::string>();
        columns.emplace_back(pathColumn, nullptr);
        return path;
    };
    const auto oldMarked =
        takeFile("marked_sha256", "annotated_path", image->markedSHA256, image->annotatedPath);
    const auto oldThumb =
        takeFile("thumb_sha256", "thumb_path", image->thumbSHA256, image->thumbPath);
    if (wanted("position"))
        columns.emplace_back("position", Wire::integer(Wire::field(kept, "position")));
    if (columns.empty())
        return;
    updatePulledRow(*db_, "capture_images", std::move(columns), id);
    store_.refreshCover(image->captureID);
    // The old files go only after the commit, so a rolled-back update still finds them.
    db_->afterCommit([oldMarked, oldThumb] {
        ScreenshotFiles::removeMarkedCopy(oldMarked);
        ScreenshotFiles::removeThumbnail(oldThumb);
    });
}

} // namespace tavro
