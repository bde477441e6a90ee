/*
 * Tests collectPush, which gathers a ledger's pending rows into one PushBatch of at most
 * PushBatch::maxChanges changes and calls an EnsureBlobs callback on each screenshot before
 * including it. The fixture seeds pending screenshots under one capture and builds a callback that
 * records the ids it was asked for and writes a hash on the row. The callback can throw first to
 * make a screenshot's upload fail or be deferred. The cases check where a batch is cut, which
 * upload errors skip a screenshot, log it or stop the push, and that screenshots and comments
 * never go ahead of their capture.
 */
#include "sync/PushBatch.h"

#include "../ledger/SyncFixture.h"
#include "sync/ScreenshotBlobs.h"
#include "sync/SyncError.h"

using namespace tavro;
using namespace tavro::test;

namespace {

struct PushBatchTest : SyncFixture {
    // `count` screenshots waiting for their first push, the oldest first.
    void pendingShots(int count, const char* mark = R"({"*":true})") {
        // The owning capture belongs to the fixture's workspace, so its screenshots are eligible
        // to push.
        SyncFixture::addCapture("owner", workspace);
        // created_at = i makes shot-1000 the oldest, and numbering from 1000 keeps text order the
        // same as creation order.
        for (int i = 0; i < count; ++i)
            store.db().execute(
                "INSERT INTO capture_images (id, capture_id, image_path, created_at, "
                "sync_state, pending) VALUES (?, 'owner', 'a.png', ?, "
                "'pendingPush', ?);",
                {"shot-" + std::to_string(1000 + i), double(i), mark});
    }
    // Records a hash on the row, as an upload does, and the screenshots it was asked for.
    EnsureBlobs upload(std::function<void(const CaptureImage&)> before = {}) {
        // before runs first, so a throw from it leaves the screenshot neither recorded nor hashed.
        return [this, before](const CaptureImage& image) {
            if (before)
                before(image);
            asked.push_back(image.id);
            store.db().execute("UPDATE capture_images SET original_sha256 = ? WHERE id = ?;",
                               {std::string(64, 'a'), image.id});
        };
    }
    // Ids passed to the callback, in call order.
    std::vector<std::string> asked;
};

} // namespace

// Nothing is uploaded for screenshots past the 500 changes one request carries.
TEST_F(PushBatchTest, TheCutLeavesTheRestUnuploaded) {
    // 200 pending groups and 200 pending captures fill 400 of the 500 places, leaving 100 for
    // screenshots: only shot-1000 to shot-1099 are uploaded, and cut is set.
    for (int i = 0; i < 200; ++i) {
        const auto id = std::to_string(i);
        addGroup("g" + id, "g" + id, workspace, "pendingPush", R"({"*":true})");
        SyncFixture::addCapture("c" + id, workspace);
        setState("captures", "c" + id, "pendingPush", R"({"*":true})");
    }
    pendingShots(150);
    const auto batch = collectPush(ledger, upload());
    EXPECT_EQ(batch.changes.size(), PushBatch::maxChanges);
    EXPECT_TRUE(batch.cut);
    EXPECT_EQ(asked.size(), 100u);
    EXPECT_EQ(batch.changes.back().at("id"), "shot-1099");
}

TEST_F(PushBatchTest, AScreenshotWhoseFilesFailWaitsAndTheOthersGo) {
    struct Case {
        std::exception_ptr failure;
        std::vector<std::string> logged;
    } cases[] = {
        {std::make_exception_ptr(SyncError::uploadsDisabled()), {}},
        {std::make_exception_ptr(BlobsDeferred("logged already")), {}},
        {std::make_exception_ptr(std::runtime_error("no such file")),
         {"Image hot-1000 skipped: no such file"}},
    };
    pendingShots(2);
    // In every case the first screenshot is left out and the second goes; uploadsDisabled and
    // BlobsDeferred add nothing to the log, while any other exception logs one line.
    for (const auto& test : cases) {
        asked.clear();
        store.db().execute("DELETE FROM sync_log;");
        const auto batch = collectPush(ledger, upload([&](const CaptureImage& image) {
                                           if (image.id == "shot-1000")
                                               std::rethrow_exception(test.failure);
                                       }));
        ASSERT_EQ(batch.changes.size(), 1u);
        EXPECT_EQ(batch.changes[0].at("id"), "shot-1001");
        EXPECT_EQ(logMessages(), test.logged);
    }
    // An offline SyncError is not absorbed per screenshot: it ends the whole collection.
    EXPECT_THROW(collectPush(ledger, [](auto&) { throw SyncError::offline("down"); }), SyncError);
}

TEST_F(PushBatchTest, ScreenshotsHeldBackDoNotTakeThePlacesOfNewerOnes) {
    struct Case {
        const char* name;
        int heldBack;
    };
    // Every older screenshot defers and only the newest uploads; even with 200 or 450 held back,
    // the batch still reaches the newest, and cut stays false because nothing else could go.
    for (const Case c : {Case{"a listing's worth", 200}, Case{"more than two listings", 450}}) {
        SCOPED_TRACE(c.name);
        store.db().execute("DELETE FROM capture_images;");
        store.db().execute("DELETE FROM captures;");
        pendingShots(c.heldBack + 1);
        const std::string newest = "shot-" + std::to_string(1000 + c.heldBack);
        const auto batch = collectPush(ledger, upload([&](const CaptureImage& image) {
                                           if (image.id != newest)
                                               throw BlobsDeferred("its file is missing");
                                       }));
        ASSERT_EQ(batch.changes.size(), 1u);
        EXPECT_EQ(batch.changes[0].at("id"), newest);
        EXPECT_FALSE(batch.cut) << "nothing more waits that could go";
    }
}

// A screenshot or a comment goes once the service has its capture, or behind it in the same
// request; never ahead of it, where the service could only refuse it.
TEST_F(PushBatchTest, ScreenshotsAndCommentsFollowTheirCapture) {
    struct Case {
        const char* name;
        std::function<void()> arrange; // the capture "owner" and what goes before it
        std::vector<std::string> sent;
    };
    // Marks a capture as pending as a whole.
    const auto pendingWhole = [this](const std::string& id) {
        setState("captures", id, "pendingPush", R"({"*":true})");
    };
    const std::vector<Case> cases = {
        {"the service has the capture",
         [&] { setState("captures", "owner", "synced"); },
         {"shot-1000", "note"}},
        {"the capture goes first", [&] { pendingWhole("owner"); }, {"owner", "shot-1000", "note"}},
        {"a listing of older captures goes first",
         [&] {
             // owner gets created_at 2 while rowsPerTable older pending captures fill the captures
             // listing, so owner misses this batch; its screenshot and comment must then wait, and
             // the batch is cut.
             pendingWhole("owner");
             store.db().execute("UPDATE captures SET created_at = 2 WHERE id = 'owner';");
             for (int i = 0; i < PushBatch::rowsPerTable; ++i) {
                 SyncFixture::addCapture("older-" + std::to_string(i), workspace);
                 pendingWhole("older-" + std::to_string(i));
             }
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no captures, and pendingShots recreates owner with one screenshot.
        store.db().execute("DELETE FROM captures;");
        pendingShots(1);
        store.db().execute("INSERT INTO comments (id, capture_id, author, body, created_at, "
                           "sync_state) VALUES ('note', 'owner', 'you', 'Also on Safari', 5, "
                           "'pendingPush');");
        c.arrange();
        const auto batch = collectPush(ledger, upload());
        std::vector<std::string> sent;
        // The older- captures are filtered out so that only owner and its dependents are compared.
        for (const auto& change : batch.changes)
            if (!change.at("id").get<std::string>().starts_with("older-"))
                sent.push_back(change.at("id"));
        EXPECT_EQ(sent, c.sent);
        // The batch is cut exactly when owner's screenshot and comment had to be held back.
        EXPECT_EQ(batch.cut, c.sent.empty()) << "the rest goes in the next exchange";
    }
}
