#pragma once

#include "model/BoardRecords.h"
#include "model/CaptureImage.h"
#include "model/Time.h"
#include "store/CaptureStore.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro {

class Database;

// The sync engine's bookkeeping over a board store: the rows waiting to be pushed and their push
// records, the service's verdicts written back, the rows it sends merged in, the removals it
// orders and the purge at sign-out, the people and workspaces it lists, and the sync log. Only
// the sync layer links it. Every operation runs synchronously on the caller's thread through the
// store's Database; the store must outlive the ledger.
class SyncLedger {
public:
    // The sync_meta key of the origin of the service the library's account syncs with.
    static constexpr const char* originKey = "service_origin";

    explicit SyncLedger(CaptureStore& store);
    SyncLedger(const SyncLedger&) = delete;
    SyncLedger& operator=(const SyncLedger&) = delete;

    CaptureStore& store() const { return store_; }

    // Push side: the rows waiting to be pushed, their push records, and the server's verdicts
    // written back. Nothing here posts the store-changed notification.

    // One row waiting to be pushed: the wire field names of its mark ("*" the whole row,
    // "delete" its deletion), the server version it was last synced at, and the mark's text as
    // listed, which tells markSynced whether the row changed while its push was in flight.
    struct Pending {
        std::string id;
        std::set<std::string> fields;
        std::int64_t version = 0;
        std::optional<std::string> mark;

        bool operator==(const Pending&) const = default;
    };

    // Oldest first. Only "captures", "groups" and "capture_images" have pending rows; any other
    // name lists nothing.
    std::vector<Pending> pending(std::string_view table, std::int64_t limit) const;
    std::vector<Comment> pendingComments(std::int64_t limit) const;
    // The screenshots and comments of these lists wait for their capture: each is listed only
    // once the service has its capture, or when its capture is among `capturesSent`, which go
    // ahead of them in the same request. Oldest first.
    std::vector<Pending> pushableImages(std::int64_t limit,
                                        const std::vector<std::string>& capturesSent) const;
    std::vector<Comment> pushableComments(std::int64_t limit,
                                          const std::vector<std::string>& capturesSent) const;
    // The capture is here but not on the service: in no workspace, kept on this computer, or
    // still waiting for its first push.
    bool captureNotOnService(std::string_view captureID) const;
    // Changes made here to the capture wait to reach the service: its own fields, or
    // screenshots and comments the service never had. The comments that keep a refused change
    // whose values are still awaited do not count: the refusal's own line tells of them.
    bool unsentChangesOn(std::string_view captureID) const;
    // The screenshot row whether deleted or not.
    std::optional<CaptureImage> rawImage(std::string_view id) const;
    // The keys of a mark's JSON object; empty for anything else.
    static std::set<std::string> pendingFields(const std::optional<std::string>& mark);

    // Push records, nothing when the row has nothing to send.
    std::optional<nlohmann::json> groupChange(const Pending& pending) const;
    std::optional<nlohmann::json> captureChange(const Pending& pending) const;
    static std::optional<nlohmann::json> imageChange(const Pending& pending,
                                                     const CaptureImage& image);
    static nlohmann::json commentChange(const Comment& comment);
    // The push record a row of `table` (groups, captures or capture_images) yields now.
    std::optional<nlohmann::json> pushRecord(std::string_view table, const Pending& pending) const;

    // The server accepted the push built from `pushed` (`record` is what was sent, none when
    // the row had nothing to send). The row is marked synced only when its mark and the record
    // it yields now are still those of the push; a change made meanwhile keeps it pending, at
    // the server's version, for the next push, and so does the archive time of a group sent
    // whole. When the server kept its own values on some fields (`conflicted`), a change made
    // meanwhile stays on the version it was made over instead, so its push meets them again.
    // Returns whether the row was marked synced.
    bool markSynced(std::string_view table, const Pending& pushed,
                    std::optional<std::int64_t> version,
                    const std::optional<nlohmann::json>& record = std::nullopt,
                    bool conflicted = false);
    // The server took the push built from `pushed` but kept its own values on the fields named
    // in `conflicts`. The row is marked synced as markSynced does with `conflicted`; once it is,
    // those fields hold the server's values that a pull brought while the push waited (a row
    // that pushed before pulling them gets them from the pull that follows), and a screenshot
    // whose drawing the server did not keep has the drawing made here kept apart first
    // (keepDrawingApart). Gives whether the row was marked synced, and the id of the screenshot
    // kept apart.
    struct Merged {
        bool synced = false;
        std::optional<std::string> apartID;

        bool operator==(const Merged&) const = default;
    };
    Merged markMerged(std::string_view table, const Pending& pushed,
                      std::optional<std::int64_t> version,
                      const std::optional<nlohmann::json>& record,
                      const std::vector<std::string>& conflicts);
    // Whether the fields of a row of the table name its drawing, which cannot be merged.
    static bool drawingAmong(std::string_view table, const std::vector<std::string>& fields);
    // The server accepted a pushed comment: it is in step, whatever it was before.
    void markCommentSynced(std::string_view id);
    // Takes the capture with its screenshots and comments out of its workspace.
    void markLocalOnly(std::string_view captureID);
    // The service kept its own drawing on a screenshot over the one pushed from here: this
    // computer's drawing (its mark-up, a copy of the original, its marked copy and thumbnail)
    // becomes a new screenshot of the same capture, waiting to be pushed whole, and the
    // screenshot itself waits for the service's drawing to be pulled. Gives the new
    // screenshot's id; nothing when the screenshot is gone or carries no drawing. Throws
    // ScreenshotFiles::WriteError when a copy cannot be written, and writes no row then.
    std::optional<std::string> keepDrawingApart(std::string_view imageID);
    // The service refused for good a change to a row it has. The row is no longer pending and
    // takes the service's values back: those a pull kept while the change waited at once, all
    // of them with a pull from the start, which the caller must run (it always gives true for
    // a row it changed). Nothing the change held is lost: a capture's fields as they are now go
    // whole into comments of the user's, headed by `reason` (which the caller cleans and cuts)
    // and sent like any other, as many as the comment limit needs; a screenshot's drawing
    // becomes a screenshot of its own (keepDrawingApart). Gives in `kept` how many comments it
    // wrote. A row deleted here meanwhile keeps only its deletion waiting, and gives false.
    bool refuseChange(std::string_view table, const Pending& pushed, std::string_view reason,
                      size_t& kept);
    // The service's values for the row of a refused change came, or a whole pull went by
    // without them: what the refusal left waiting for them is forgotten.
    void settleRefusal(std::string_view id);
    // A new screenshot or comment the service refused for good: it stays on this computer, is
    // not pushed again, and counts among the unsent changes. Other tables are left alone.
    void keepUnsent(std::string_view table, std::string_view id);
    // The row of a pushed table ("captures", "groups", "capture_images", "comments") still
    // waits to be pushed.
    bool stillPending(std::string_view table, std::string_view id) const;
    // Files the group's captures under the server's id for it and retires the local row. When
    // no group has that id yet, the local group is carried over to it; onto itself, or onto an
    // id that is not one, nothing changes.
    void remapGroup(std::string_view from, std::string_view to);

    // A screenshot's files moved between the library and the service; neither touches its
    // pending mark or sync state. An upload leaves the hashes the service has the files under,
    // a download the library paths of the files it wrote.
    void setImageHashes(std::string_view imageID, const std::optional<std::string>& originalSHA256,
                        const std::optional<std::string>& markedSHA256,
                        const std::optional<std::string>& thumbSHA256);
    void setImagePaths(std::string_view imageID, const std::string& imagePath,
                       const std::optional<std::string>& annotatedPath,
                       const std::optional<std::string>& thumbPath);

    // Screenshot files that failed to move between the library and the service, each with the
    // wait before the next try, kept across restarts. `shape` is what the screenshot looked
    // like when it failed (paths or hashes): a different one means a new try at once.
    enum class Transfer { upload, download };
    struct TransferFailure {
        std::string shape;
        Seconds wait = 0;
        Seconds retryAt = 0;

        bool operator==(const TransferFailure&) const = default;
    };
    std::optional<TransferFailure> transferFailure(Transfer transfer,
                                                   std::string_view imageID) const;
    // Nothing is kept for a screenshot that is gone; its record goes with its row.
    void setTransferFailure(Transfer transfer, std::string_view imageID,
                            const TransferFailure& failure);
    void clearTransferFailure(Transfer transfer, std::string_view imageID);
    // The screenshots whose transfer failed and that still wait for it: uploads of those still
    // to be pushed, downloads of every one.
    std::int64_t transferFailureCount(Transfer transfer) const;

    // The account side that sync fills: people, workspaces, group members and the sync log.
    // Nothing here posts the store-changed notification.

    // Keeps a known e-mail address when the new record has none.
    void upsertPerson(const Person& person);
    // All or nothing: a failure leaves the previous list.
    void replaceWorkspaces(const std::vector<Workspace>& workspaces);
    // Members not removed.
    std::vector<std::string> groupMemberIDs(std::string_view groupID) const;
    // Live workspace captures in step with the server.
    std::vector<std::string> syncedCaptureIDs() const;
    // Writes one line, dated `at` (now when not given), and keeps the newest 501; never fails,
    // but gives whether the line was written.
    bool log(std::string_view level, std::string_view message,
             std::optional<Seconds> at = std::nullopt) noexcept;

    // Pull side: each row the server sends is merged in a transaction of its own, so the other
    // program never waits on a whole reply, and never overwrites a field pending locally. A row
    // without its required keys is ignored; one whose ids or hashes do not have their form is
    // skipped and logged, and writes nothing. Nothing here posts the notification. Each gives
    // false for a row it left out as unusable.

    bool applyRemoteCapture(const nlohmann::json& row);
    bool applyRemoteImage(const nlohmann::json& row);
    bool applyRemoteGroup(const nlohmann::json& row);
    bool applyRemoteGroupMember(const nlohmann::json& row);
    bool applyRemotePerson(const nlohmann::json& row);
    bool applyRemoteComment(const nlohmann::json& row);
    bool applyRemoteActivity(const nlohmann::json& row);
    // Live screenshots of live workspace captures whose files are not all here yet, newest
    // first, each with its capture's workspace id.
    std::vector<std::pair<CaptureImage, std::string>>
    imagesAwaitingDownload(std::int64_t limit) const;

    // Removals the server orders, and the sign-out purge: rows are deleted outright and, once
    // that has committed, their screenshot files removed. What was never shared survives: a
    // local-only capture, or one still waiting for its first push, leaves its workspace instead.

    void dropCapture(std::string_view id);
    // Drops the capture only while it is a live workspace capture in step with the server:
    // one changed here since it was listed (pending, taken local, deleted) stays. Returns
    // whether it was dropped.
    bool dropSyncedCapture(std::string_view id);
    // A screenshot not pushed yet stays; the capture's other screenshots keep their positions.
    void dropImage(std::string_view id);
    // Keeps the signed-in user's own captures, and the group while any remain; a group not
    // pushed yet is left alone.
    void dropGroup(std::string_view id);
    // Groups not pushed yet become local ones where their names are free. What the user made in
    // the workspace and never sent stays first (keepUnsentWork); gives how many captures kept it.
    std::int64_t dropWorkspace(std::string_view id);
    // Before a capture the service has leaves this computer: its changes not yet sent (its
    // fields as edited here, screenshots and comments the service never had) go into a new
    // capture of this computer's, outside every workspace. Gives its id; nothing when there was
    // nothing unsent.
    std::optional<std::string> keepUnsentWork(std::string_view captureID);
    // Forgets every workspace capture and group, the people, workspaces and members, the sync
    // metadata and the server's history, as dropWorkspace does; posts the store-changed
    // notification. What it deletes that the service lacks is the store's unsentChangeCount().
    void purgeAccountData();

private:
    // A row of the capture is here, deleted or not: what hangs on it can be written.
    bool captureHere(std::string_view captureID) const;
    // A capture's refused fields as a person reads them, one "name: value" line each.
    std::string refusedValues(const nlohmann::json& patch) const;
    // Writes the refused values of the capture into its comments; gives how many.
    size_t keepRefusedValues(std::string_view captureID, std::string_view reason,
                             const nlohmann::json& patch);
    // Frees the name the service gives group `id` among the workspace's groups here: a group
    // of that name not pushed yet steps aside, to join it once it is written (joinGroups).
    // Gives those; nothing when a group the service has holds the name, which it keeps, unless
    // the name is one a refused rename takes back (`takingBack`): then that group joins too.
    std::optional<std::vector<std::string>>
    makeRoomForGroupName(std::string_view id, const std::optional<std::string>& workspaceID,
                         const std::string& name, bool takingBack);
    // The groups `joining` join group `id`: their captures are filed under it.
    void joinGroups(std::string_view id, const std::vector<std::string>& joining,
                    const std::string& name);
    // Takes the groups of a workspace (of every one when none is named) that wait for their
    // first push out of it, unless a local group has the name already.
    void keepUnpushedGroups(const std::optional<std::string>& workspaceID);

    // The values of the `held` fields of a row the server sent while an edit of them waits here,
    // which kept them from the row: if the edit's push meets them as a conflict, they are the
    // values that stood. Only the newest row's are kept.
    void keepServiceValues(std::string_view table, std::string_view id, std::string_view captureID,
                           const nlohmann::json& row, const std::set<std::string>& held);
    void forgetServiceValues(std::string_view table, std::string_view id);
    // Puts the kept values of those of `fields` that have one into the row, and forgets the
    // row's kept values.
    void takeServiceValues(std::string_view table, std::string_view id,
                           const std::vector<std::string>& fields);

    CaptureStore& store_;
    Database* const db_;
    // Groups whose rename the service refused, until the pull brings the name it kept.
    std::set<std::string, std::less<>> namesToTakeBack_;
    // Per capture, the comments that keep a change the service refused, until its values come.
    std::map<std::string, std::set<std::string>, std::less<>> refusalComments_;
};

} // namespace tavro
