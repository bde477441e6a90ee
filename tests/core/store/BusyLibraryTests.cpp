// Opening a library while another program holds its write lock.
#include "RoundBeforeLibrary.h"
#include "TempLibrary.h"
#include "platform/StoreChangeNotifier.h"
#include "store/CaptureStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

using namespace tavro;
using namespace tavro::test;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<CaptureStore> open(const TempLibrary& library) {
    return std::make_unique<CaptureStore>(library.database(),
                                          std::make_shared<NullStoreChangeNotifier>());
}

} // namespace

// What the library lacks needs no reader: the store opens and reads beside the other program's
// lock (far sooner than the lock wait of 30 s), and the additions land once the lock is free.
TEST(BusyLibrary, AStoreOpensAndReadsAtOnceAndTakesTheAdditionsLater) {
    struct Case {
        const char* name;
        std::function<void(CaptureStore& store, const TempLibrary& library)> later;
    };
    const Case cases[] = {
        {"with the store's next write",
         [](CaptureStore& store, const TempLibrary&) {
             store.setStatus(store.newestCaptureIDs(1).front(), CaptureStatus::resolved, "you");
         }},
        {"at the next opening",
         [](CaptureStore&, const TempLibrary& library) {
             open(library);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempLibrary library;
        const std::string id = makeRoundBeforeLibrary(library.database());
        Database other(library.database());
        other.executeRaw("BEGIN IMMEDIATE TRANSACTION;");
        auto opening = std::async(std::launch::async, [&] {
            auto store = open(library);
            auto read = store->capture(id);
            return std::pair(std::move(store), read ? read->note : "");
        });
        const bool openedWhileHeld = opening.wait_for(10s) == std::future_status::ready;
        EXPECT_EQ(lateAdditionsIn(library.database()), 0);
        other.executeRaw("ROLLBACK;");
        ASSERT_TRUE(openedWhileHeld);
        auto [store, note] = opening.get();
        EXPECT_EQ(note, "Left by the round before");

        c.later(*store, library);
        EXPECT_EQ(lateAdditionsIn(library.database()), 3);
    }
}
