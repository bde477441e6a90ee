#include "ledger/SyncLedger.h"

#include "model/Uuid.h"
#include "model/Wire.h"
#include "store/PushTables.h"
#include "store/Schema.h"

namespace tavro {

using nlohmann::json;

namespace {

// A field's value as a person reads it: text as it is, anything else as JSON.
std::string asText(const json& value) {
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

bool SyncLedger::refuseChange(std::string_view table, const Pending& pushed,
                              std::string_view reason, bool& kept) {
    kept = false;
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

        if (*name == "captures" && !fields.empty()) {
            std::string body = "The service refused this change: " + std::string(reason);
            for (auto it = patch->begin(); it != patch->end(); ++it)
                body += "\n" + it.key() + ": " + asText(it.value());
            db_->execute("INSERT INTO comments (id, capture_id, author, is_agent, body, "
                         "created_at, author_id, actor_label, kind, sync_state) "
                         "VALUES (?,?,?,0,?,?,?,NULL,'conflict','local');",
                         {makeUUID(), pushed.id, std::string(localActor), body, now(),
                          store_.currentUserID()});
            kept = true;
        }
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

} // namespace tavro
