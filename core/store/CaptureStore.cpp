/*
 * Opens the board's database and keeps a few store-wide facts: the constructor moves a former
 * library into place for the default path only, creates folders, migrates the schema and installs
 * the change counter under a bounded lock wait, then tries the late additions. Sync metadata is
 * read and written by key in sync_meta. postChange queues the notification and any retry of
 * missing late additions behind the current commit.
 */
#include "store/CaptureStore.h"

#include "model/Paths.h"
#include "store/ChangeCounter.h"
#include "store/Schema.h"

namespace tavro {

namespace {

// Only a lexical comparison: "a/./b" matches "a/b", but a symlink to the default file does not.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    return a.lexically_normal() == b.lexically_normal();
}

} // namespace

CaptureStore::CaptureStore(const std::filesystem::path& databaseFile,
                           std::shared_ptr<StoreChangeNotifier> notifier,
                           Database::Milliseconds upgradeWait)
    : notifier_(notifier ? std::move(notifier) : std::make_shared<NullStoreChangeNotifier>()) {
    if (sameFile(databaseFile, TavroPaths::databasePath()))
        legacyMove_ = TavroPaths::migrateLegacyLibraryIfNeeded();
    TavroPaths::ensureDirectories();
    db_ = std::make_shared<Database>(databaseFile);
    {
        // The lock wait is lowered to the smaller of upgradeWait and the current wait for this
        // block only, and is restored when the block ends.
        const Database::BusyLimit upgrading(*db_, upgradeWait);
        Schema::migrate(*db_);
        ChangeCounter::install(*db_);
    }
    // Runs with the normal wait again; a false result keeps the flag set, so each later postChange
    // tries again.
    lateAdditionsMissing_ = !Schema::addLateAdditions(*db_);
}

std::optional<std::string> CaptureStore::syncMeta(std::string_view key) const {
    auto rows = db_->query("SELECT value FROM sync_meta WHERE key = ?;", {key});
    if (rows.empty())
        return std::nullopt;
    return rows.front().string("value");
}

void CaptureStore::setSyncMeta(std::string_view key, const std::optional<std::string>& value) {
    // An absent value deletes the key, so syncMeta then returns nothing for it.
    if (value)
        db_->execute("INSERT OR REPLACE INTO sync_meta (key, value) VALUES (?, ?);", {key, *value});
    else
        db_->execute("DELETE FROM sync_meta WHERE key = ?;", {key});
}

std::optional<std::string> CaptureStore::syncMetaOrNothing(std::string_view key) const {
    try {
        return syncMeta(key);
    } catch (const DatabaseError&) {
        // The writers treat an unreadable value as not signed in, which only keeps data local.
        return std::nullopt;
    }
}

std::optional<std::string> CaptureStore::currentUserID() const {
    return syncMetaOrNothing("user_id");
}

std::optional<std::string> CaptureStore::currentUserName() const {
    return syncMetaOrNothing("user_name");
}

std::optional<std::string> CaptureStore::defaultWorkspaceID() const {
    return syncMetaOrNothing("default_workspace_id");
}

std::int64_t CaptureStore::changeCounter() const {
    return ChangeCounter::read(*db_);
}

std::optional<ChangeCounter::Changes> CaptureStore::changesSince(std::int64_t counter) const {
    return ChangeCounter::since(*db_, counter);
}

void CaptureStore::postChange() const {
    // The notifier is copied into the action so it stays alive until the deferred run, but `this`
    // is captured too, so the store must outlive the pending commit.
    db_->afterCommit([this, notifier = notifier_] {
        notifier->post();
        // This connection has just had the write lock, so another program is likely not
        // holding it now.
        if (lateAdditionsMissing_)
            lateAdditionsMissing_ = !Schema::addLateAdditions(*db_);
    });
}

} // namespace tavro
