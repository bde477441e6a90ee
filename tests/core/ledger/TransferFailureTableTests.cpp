// The sync ledger on a library of the round before, which lacks the transfer-failure table until
// a write could add it.
#include "SyncFixture.h"

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::test;

namespace {

struct LedgerWithoutTheTable : SyncFixture {
    void SetUp() override { store.db().executeRaw("DROP TABLE blob_failures;"); }
};

} // namespace

// Until the table is there no transfer has failed; the first failure brings it.
TEST_F(LedgerWithoutTheTable, ReadsNothingAndMakesItForTheFirstFailure) {
    using Transfer = SyncLedger::Transfer;
    addCapture("c1", workspace);
    store.addImage(shot("c1", "s1", SyncState::pendingPush));
    EXPECT_EQ(ledger.transferFailure(Transfer::upload, "s1"), std::nullopt);
    EXPECT_EQ(ledger.transferFailureCount(Transfer::upload), 0);
    ledger.clearTransferFailure(Transfer::download, "s1");
    ledger.purgeAccountData();

    addCapture("c2", workspace);
    store.addImage(shot("c2", "s2", SyncState::pendingPush));
    const SyncLedger::TransferFailure failure{.shape = "a", .wait = 30, .retryAt = 60};
    ledger.setTransferFailure(Transfer::upload, "s2", failure);
    EXPECT_EQ(ledger.transferFailure(Transfer::upload, "s2"), failure);
    EXPECT_EQ(ledger.transferFailureCount(Transfer::upload), 1);
}
