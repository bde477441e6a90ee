#include "sync/SyncExchanger.h"

#include "model/Wire.h"
#include "sync/SyncProtocol.h"

#include <limits>

namespace tavro {

using nlohmann::json;

namespace {

constexpr int retriesPerRow = 5;

std::optional<std::string> text(const json& object, std::string_view key) {
    auto value = Wire::field(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::int64_t> version(const json& result) {
    auto value = Wire::field(result, "version");
    if (!value || !value->is_number_integer())
        return std::nullopt;
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return value->get<std::int64_t>();
}

std::vector<std::string> conflicts(const json& result) {
    auto value = Wire::field(result, "conflicts");
    if (!value || !value->is_array())
        return {};
    for (const auto& name : *value)
        if (!name.is_string())
            return {};
    return value->get<std::vector<std::string>>();
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

} // namespace

bool SyncExchanger::handleResult(const json& result, const PushedRows& pushed) {
    auto id = text(result, "id");
    if (!id)
        return false;
    auto row = pushed.find(*id);
    if (row == pushed.end())
        return false;
    const PushedRow& sent = row->second;
    const std::string status = text(result, "status").value_or("");
    const std::string rowName = sent.table + " " + idTail(*id);

    if (status == "applied" || status == "merged") {
        const auto names = status == "merged" ? conflicts(result) : std::vector<std::string>();
        bool settled = true;
        bool again = false; // a drawing kept apart is a screenshot of its own, to be pushed
        if (sent.table == "comments") {
            ledger_.markCommentSynced(*id);
        } else {
            const auto merged =
                ledger_.markMerged(sent.table, sent.pending, version(result), sent.record, names);
            settled = merged.synced;
            again = merged.apartID.has_value();
        }
        // A screenshot changed meanwhile stays pending: its next push meets the service's
        // drawing again, and that one keeps it apart and says so.
        if (!names.empty() && (settled || !SyncLedger::drawingAmong(sent.table, names)))
            ledger_.log("info", rowName + ": the server's " + joined(names) +
                                    " stood; your version was kept alongside");
        rejections_.erase(*id);
        return again;
    }

    std::optional<std::string> reason = text(result, "reason");
    if (status == "remapped") {
        auto canonical = text(result, "canonical_id");
        if (!canonical)
            return false;
        if (sent.table == "groups" && *canonical != *id) {
            ledger_.remapGroup(*id, *canonical);
            return false;
        }
        if (sent.table == "groups") {
            // The server files the group under the id it was pushed with: it took the push.
            ledger_.markSynced(sent.table, sent.pending, version(result), sent.record);
            rejections_.erase(*id);
            return false;
        }
        // Only groups are merged into another; anything else would otherwise be pushed again
        // in every exchange. It is given up like a change the server refuses.
        reason = "remapped outside groups";
    } else if (Wire::boolean(Wire::field(result, "retry"))) {
        // A screenshot or comment that went with its capture is refused while the capture is;
        // that does not count against it. Once the capture is given up, so are they.
        if (!sent.captureID.empty() && ledger_.captureNotOnService(sent.captureID))
            return ledger_.stillPending(sent.table, *id);
        if (++rejections_[*id] <= retriesPerRow)
            return true;
    }

    rejections_.erase(*id);
    // The service's words go into the log and the comments: cleaned and cut as its errors are.
    const std::string why = SyncProtocol::serviceLine(reason.value_or("")).value_or("rejected");
    std::string line = rowName + " rejected: " + why;
    if (sent.table == "captures" && sent.isNew) {
        ledger_.markLocalOnly(*id);
    } else if (sent.table == "comments" || (sent.table == "capture_images" && sent.isNew)) {
        ledger_.keepUnsent(sent.table, *id); // the service never had it: it stays here alone
    } else if (sent.pending.fields.count("delete") || sent.isNew) {
        // A deletion stays made here: the files went with it. A new group has no values on the
        // service to take back.
        ledger_.markSynced(sent.table, sent.pending, std::nullopt, sent.record);
    } else {
        size_t kept = 0;
        if (ledger_.refuseChange(sent.table, sent.pending, why, kept)) {
            // Said to be back only once the pull has brought them.
            pullAgain_ = true;
            // The comments that keep ours are told of with the values: a capture deleted on the
            // service takes them with it.
            awaitingValues_[*id] = {sent.table, pullGeneration_, kept};
            line += "; fetching the service's values";
        }
    }
    ledger_.log("warn", line);
    return false;
}

} // namespace tavro
