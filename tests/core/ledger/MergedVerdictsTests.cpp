#include "SyncFixture.h"

using namespace tavro;
using namespace tavro::test;

using MergedVerdicts = SyncFixture;

// Another computer's note and tags reached the service first and came with a pull while the edit
// made here waited; the edit is made again while its push is in flight. The push that meets the
// service's values at last leaves them on the row: the service sends the row no more.
TEST_F(MergedVerdicts, TheServicesValuesOutlastAnEditMadeWhileThePushWasInFlight) {
    addCapture("c1", workspace);
    store.db().execute("UPDATE captures SET version = 1 WHERE id = 'c1';");
    setState("captures", "c1", "synced");
    const auto edit = [&](const std::string& note) {
        auto capture = *store.rawCapture("c1");
        capture.note = note;
        store.update(capture);
        store.setTags({note}, "c1");
    };
    edit("mine");
    ledger.applyRemoteCapture({{"id", "c1"},
                               {"workspace_id", workspace},
                               {"version", 2},
                               {"note", "theirs"},
                               {"tags", {"theirs"}}});
    const std::vector<std::string> conflicts = {"note", "tags"};
    auto pending = listed("captures", "c1");
    auto record = ledger.captureChange(pending);
    edit("again");
    EXPECT_FALSE(ledger.markMerged("captures", pending, 2, record, conflicts).synced);

    pending = listed("captures", "c1");
    record = ledger.captureChange(pending);
    EXPECT_EQ((*record)["base_version"], 1) << "its push meets the service's values again";
    EXPECT_TRUE(ledger.markMerged("captures", pending, 2, record, conflicts).synced);
    EXPECT_EQ(text("captures", "c1", "sync_state"), "synced");
    EXPECT_EQ(store.rawCapture("c1")->note, "theirs");
    EXPECT_EQ(store.tags("c1"), std::vector<std::string>{"theirs"});
}
