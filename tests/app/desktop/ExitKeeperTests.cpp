#include "LibraryFixture.h"
#include "WaitUntil.h"
#include "WriteAnswer.h"

#include "desktop/ExitKeeper.h"
#include "library/UnsavedCaptures.h"
#include "model/Paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
using namespace tavro;
using namespace tavro::test;

// The toolkit ends the process while another program holds the write lock: the end's capture is
// stored, or kept past the wait, and the log says where; nothing is freed under the writer (the
// sanitizer would say).
TEST(ExitKeeperTest, AnEndWithAWriteUnderWayStoresOrKeepsItWithNothingFreedUnderTheWriter) {
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const bool lockGoes : {true, false}) {
        SCOPED_TRACE(lockGoes);
        TempLibrary temp;
        CaptureStore(TavroPaths::databasePath(), nullptr);
        const Capture capture = LibraryFixture::makeCapture("Kept at the end");
        const auto kept = UnsavedCaptures::folder() / (capture.id + ".json");
        EXPECT_EXIT(
            {
                auto* library = new Library(TavroPaths::databasePath(), *new ThumbnailLoader,
                                            std::make_unique<StoreChangeListener>());
                new ExitKeeper([library, capture, lockGoes] {
                    library->keepAtEnd({capture, {}, {}, {}}, {}, false);
                    library->finishWrites(lockGoes ? 20s : 300ms);
                });
                // What the writer reads is first made after the keeper.
                (void)awaitWrite(library->add(LibraryFixture::makeCapture("Before"), {}, {}));
                auto* other = new Database(TavroPaths::databasePath());
                other->executeRaw("BEGIN IMMEDIATE TRANSACTION;");
                std::thread([other, lockGoes, kept] {
                    waitUntil([&] { return lockGoes && std::filesystem::exists(kept); }, 60s);
                    other->executeRaw("ROLLBACK;");
                }).detach();
                std::exit(3);
            },
            testing::ExitedWithCode(3),
            testing::AllOf(testing::Not(testing::HasSubstr("Sanitizer")),
                           lockGoes ? testing::Matcher<const std::string&>(
                                          testing::Not(testing::HasSubstr("kept in")))
                                    : testing::HasSubstr("it is kept in " + kept.string())));
        EXPECT_EQ(
            CaptureStore(TavroPaths::databasePath(), nullptr).rawCapture(capture.id).has_value(),
            lockGoes);
        EXPECT_EQ(std::filesystem::exists(kept), !lockGoes);
    }
}
