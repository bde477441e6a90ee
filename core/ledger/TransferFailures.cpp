/*
 * Keeps the last failure of each image's transfer as one row of blob_failures, one row per image
 * and direction, and reads, clears and counts those rows. Reads, clears and counts find nothing
 * while the late tables are absent. In this file only setTransferFailure creates them, so the
 * other methods never change the schema.
 */
#include "ledger/SyncLedger.h"

#include "store/Schema.h"

namespace tavro {

namespace {

// The text stored in the transfer column; any value but upload is stored as download.
std::string_view named(SyncLedger::Transfer transfer) {
    return transfer == SyncLedger::Transfer::upload ? "upload" : "download";
}

} // namespace

// The table is one of the library's late additions, which a library busy when it was opened may
// still lack: until it is there, no transfer has failed here.
std::optional<SyncLedger::TransferFailure>
SyncLedger::transferFailure(Transfer transfer, std::string_view imageID) const {
    if (!Schema::hasLateTables(*db_))
        return std::nullopt;
    const auto rows = db_->query("SELECT shape, wait, retry_at FROM blob_failures WHERE "
                                 "image_id = ? AND transfer = ?;",
                                 {imageID, named(transfer)});
    if (rows.empty())
        return std::nullopt;
    const Row& row = rows.front();
    // A null column reads as an empty shape, or as a zero wait or retry time.
    return TransferFailure{row.string("shape").value_or(""), row.doubleValue("wait").value_or(0),
                           row.doubleValue("retry_at").value_or(0)};
}

void SyncLedger::setTransferFailure(Transfer transfer, std::string_view imageID,
                                    const TransferFailure& failure) {
    // This write waits its turn for the lock anyway.
    Schema::addLateTables(*db_);
    // The WHERE EXISTS stores nothing for an image absent from capture_images. A second failure
    // for the same image and direction overwrites the first.
    db_->execute("INSERT INTO blob_failures (image_id, transfer, shape, wait, retry_at) SELECT "
                 "?1, ?2, ?3, ?4, ?5 WHERE EXISTS (SELECT 1 FROM capture_images WHERE id = ?1) "
                 "ON CONFLICT (image_id, transfer) DO UPDATE SET shape = excluded.shape, "
                 "wait = excluded.wait, retry_at = excluded.retry_at;",
                 {imageID, named(transfer), failure.shape, failure.wait, failure.retryAt});
}

void SyncLedger::clearTransferFailure(Transfer transfer, std::string_view imageID) {
    if (!Schema::hasLateTables(*db_))
        return;
    db_->execute("DELETE FROM blob_failures WHERE image_id = ? AND transfer = ?;",
                 {imageID, named(transfer)});
}

std::int64_t SyncLedger::transferFailureCount(Transfer transfer) const {
    if (!Schema::hasLateTables(*db_))
        return 0;
    // The join leaves out failures of images no longer stored. Upload failures count only while
    // their image is pendingPush and not deleted; download failures count whatever the image's
    // state.
    const auto rows = db_->query(
        "SELECT COUNT(*) AS n FROM blob_failures f JOIN capture_images i ON i.id = f.image_id "
        "WHERE f.transfer = ?1 AND (?1 = 'download' OR (i.sync_state = 'pendingPush' AND "
        "i.deleted_at IS NULL));",
        {named(transfer)});
    return rows.empty() ? 0 : rows.front().intValue("n").value_or(0);
}

} // namespace tavro
