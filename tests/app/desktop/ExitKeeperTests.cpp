// The process ended from inside its event loop, as the toolkit ends it when the display server
// goes, with the library's writer still under way.
#include "LibraryFixture.h"
#include "WaitUntil.h"
#include "WriteAnswer.h"

#include "desktop/ExitKeeper.h"
#include "library/Library.h"
#include "library/UnsavedCaptures.h"
#include "model/Paths.h"
#include "store/CaptureStore.h"
#include "store/Database.h"

#include "TempLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using namespace tavro;
using namespace tavro::test;

// The app ends while another program holds the library's write lock, and its end keeps a
// capture: the capture is kept in the library folder at once, and its store waits for the lock.
// When the lock goes within the end's wait, the capture is stored; when it does not, the process
// leaves with the capture kept for the next start. Either way it leaves with the status it was
// ending with, and nothing the writer reads is gone from under it (which the address sanitizer
// would report, ending the process with another status).
TEST(ExitKeeperTest, AnEndWithAWriteUnderWayStoresOrKeepsItAndLeavesNothingFreedUnderIt) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const bool lockGoes : {true, false}) {
        SCOPED_TRACE(lockGoes ? "the lock goes within the wait" : "the lock outlasts the wait");
        TempLibrary temp;
        CaptureStore(TavroPaths::databasePath(), nullptr);
        const Capture capture = LibraryFixture::makeCapture("Kept at the end");
        const auto kept = UnsavedCaptures::folder() / (capture.id + ".json");

        EXPECT_EXIT(
            {
                // As the app has them: made once, never unwound by the end.
                auto* thumbnails = new ThumbnailLoader;
                auto* library = new Library(TavroPaths::databasePath(), *thumbnails,
                                            std::make_unique<StoreChangeListener>());
                new ExitKeeper([library, capture, lockGoes] {
                    library->keepAtEnd({capture, {}, {}, {}}, {}, false);
                    library->finishWrites(lockGoes ? 20s : 300ms);
                });
                // What the writer reads is first made after the keeper.
                if (!awaitWrite(library->add(LibraryFixture::makeCapture("Before"), {}, {})))
                    std::_Exit(4);
                std::atomic<bool> locked = false;
                std::thread([&locked, lockGoes, kept] {
                    Database other(TavroPaths::databasePath());
                    other.executeRaw("BEGIN IMMEDIATE TRANSACTION;");
                    locked = true;
                    waitUntil([&] { return std::filesystem::exists(kept); }, 20s);
                    if (lockGoes)
                        other.executeRaw("ROLLBACK;");
                    else
                        waitUntil([] { return false; }, 60s);
                }).detach();
                waitUntil([&] { return locked.load(); }, 20s);
                std::exit(3);
            },
            testing::ExitedWithCode(3), testing::Not(testing::HasSubstr("Sanitizer")));

        CaptureStore store(TavroPaths::databasePath(), nullptr);
        EXPECT_EQ(store.rawCapture(capture.id).has_value(), lockGoes);
        EXPECT_EQ(std::filesystem::exists(kept), !lockGoes);
    }
}
