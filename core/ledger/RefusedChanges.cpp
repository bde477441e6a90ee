#include "ledger/SyncLedger.h"

#include "model/Text.h"
#include "model/TextLimits.h"
#include "model/Uuid.h"
#include "model/Wire.h"
#include "store/PushTables.h"

#include <algorithm>

namespace tavro {

using nlohmann::json;

namespace {

// A field's value as a person reads it: text as it is, anything else as JSON.
std::string asText(const json& value) {
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// What a comment that keeps a refused change starts with: the refusal, and which of the
// comments it is when the values take several.
std::string refusalHeading(std::string_view reason, size_t piece, size_t pieces) {
    std::string heading = "The service refused this change: " + std::string(reason);
    if (pieces > 1)
        heading += " (" + std::to_string(piece) + " of " + std::to_string(pieces) + ")";
    return heading + "\n";
}

} // namespace

std::string SyncLedger::refusedValues(const json& patch) const {
    std::string values;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        values += values.empty() ? "" : "\n";
        // A group is known by its name; its id means nothing to a person.
        if (it.key() == "group_id") {
            std::string group = "none";
            if (it->is_string()) {
                const auto rows =
                    db_->query("SELECT name FROM groups WHERE id = ?;", {it->get<std::string>()});
                group = rows.empty() ? it->get<std::string>()
                                     : rows.front().string("name").value_or("");
            }
            values += "group: " + group;
            continue;
        }
        values += it.key() + ": " + asText(it.value());
    }
    return values;
}

size_t SyncLedger::keepRefusedValues(std::string_view captureID, std::string_view reason,
                                     const json& patch) {
    const std::string values = refusedValues(patch);
    // Each comment holds what the service takes in one, its heading included; a heading never
    // grows past one numbered as the millionth.
    const size_t heading = text::characterCount(refusalHeading(reason, 999'999, 999'999));
    const size_t room =
        TextLimits::commentCharacters > heading + 1 ? TextLimits::commentCharacters - heading : 1;
    const auto pieces = text::pieces(values, room);
    const Seconds at = now();
    auto& keepers = refusalComments_[std::string(captureID)];
    for (size_t index = 0; index < pieces.size(); ++index) {
        const std::string id = makeUUID();
        // The user's own values, sent as the user's comment like any other; a little apart in
        // time so that they read in order.
        store_.addComment({.id = id,
                           .captureID = std::string(captureID),
                           .author = std::string(localActor),
                           .body = refusalHeading(reason, index + 1, pieces.size()) + pieces[index],
                           .createdAt = at + double(index) * 0.001,
                           .kind = "comment"});
        keepers.insert(id);
    }
    return pieces.size();
}

bool SyncLedger::refuseChange(std::string_view table, const Pending& pushed,
                              std::string_view reason, size_t& kept) {
    kept = 0;
    auto name = PushTables::named(table);
    if (!name)
        return false;
    return db_->transaction([&] {
        auto rows = db_->query("SELECT pending FROM " + *name + " WHERE id = ?;", {pushed.id});
        if (rows.empty())
            return false;
        // What waits now: the refused change, and any made while it was on its way.
        Pending current = pushed;
        current.mark = rows.front().string("pending");
        for (const auto& field : pendingFields(current.mark))
            current.fields.insert(field);
        current.fields.erase("*");
        const std::optional<json> record = pushRecord(*name, current);
        // Deleted here while the change was on its way: the deletion is still to be sent.
        if (record && record->contains("delete")) {
            db_->execute("UPDATE " + *name +
                             " SET pending = '{\"delete\":true}', sync_state = 'pendingPush' "
                             "WHERE id = ?;",
                         {pushed.id});
            return false;
        }
        const json* patch = record ? Wire::field(*record, "patch") : nullptr;
        std::vector<std::string> fields;
        if (patch && patch->is_object())
            for (auto it = patch->begin(); it != patch->end(); ++it)
                fields.push_back(it.key());

        if (*name == "captures" && !fields.empty())
            kept = keepRefusedValues(pushed.id, reason, *patch);
        if (*name == "groups" && std::find(fields.begin(), fields.end(), "name") != fields.end())
            namesToTakeBack_.insert(pushed.id);
        if (drawingAmong(*name, fields))
            keepDrawingApart(pushed.id);
        db_->execute("UPDATE " + *name +
                         " SET pending = NULL, sync_state = 'synced', dirty = 0 WHERE id = ?;",
                     {pushed.id});
        takeServiceValues(*name, pushed.id, fields);
        // The history of the change is untrue now; the service's comes back with the pull.
        if (*name == "captures")
            db_->execute("DELETE FROM activity WHERE capture_id = ? AND remote = 0;", {pushed.id});
        store_.postChange();
        return true;
    });
}

void SyncLedger::settleRefusal(std::string_view id) {
    if (const auto found = namesToTakeBack_.find(id); found != namesToTakeBack_.end())
        namesToTakeBack_.erase(found);
    if (const auto found = refusalComments_.find(id); found != refusalComments_.end())
        refusalComments_.erase(found);
}

} // namespace tavro
