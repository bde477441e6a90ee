// The start's sweep of another Tavro on the same library, against a capture of this one that is
// saved or kept at its end while the sweep runs.
#include "FlowWorld.h"

#include "library/LibraryOpening.h"
#include "library/UnsavedCaptures.h"
#include "model/Paths.h"
#include "store/CaptureStore.h"
#include "store/LibrarySweep.h"

#include <QTest>

#include "TempLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;

namespace {

// Every file under the image folders, as if written an hour ago.
void ageImageFiles() {
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const fs::path& root : {TavroPaths::capturesRoot(), TavroPaths::thumbsRoot()})
        for (const auto& file : fs::recursive_directory_iterator(root))
            if (file.is_regular_file())
                fs::last_write_time(file.path(), anHourAgo);
}

} // namespace

// The note box has been open for an hour when the other start's sweep lists the folders; before
// it decides, the capture is saved, or the app ends with another program holding the library's
// write lock (its capture kept for the next start, or, with no place to keep it, waiting for the
// lock). Its screenshot and thumbnail stay, and the sweep counts only the file it removed.
TEST(CaptureSweepTest, ACaptureSavedOrKeptWhileAnotherStartSweepsKeepsItsFiles) {
    struct Case {
        const char* name;
        bool ends;
        bool unsavedBlocked;
    };
    const std::vector<Case> cases{
        {"saved", false, false},
        {"kept at the end", true, false},
        {"at the end, with nowhere to keep it", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowWorld w;
        if (c.unsavedBlocked)
            writeFile(UnsavedCaptures::folder(), "");
        w.captureRegion();
        w.compose.typed.note = "Total overlaps the button";
        const std::string id = w.flow.pending()->id;
        writeFile(monthFolder() / "never-saved.png", "png");
        ageImageFiles();
        CaptureStore sweeping(TavroPaths::databasePath(), nullptr);
        CaptureStore other(TavroPaths::databasePath(), nullptr);
        if (c.ends)
            other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");

        std::atomic<bool> listed = false;
        std::promise<void> decide;
        LibrarySweep::Result swept;
        testing::internal::CaptureStderr();
        std::thread sweep([&, decided = decide.get_future()] {
            swept = sweepLibrary(sweeping, [&] {
                listed = true;
                decided.wait();
            });
        });
        const bool reached = QTest::qWaitFor([&] { return listed.load(); }, 20000);
        if (reached) {
            if (c.ends) {
                w.flow.keepForEnd();
            } else {
                w.compose.save("Total overlaps the button");
                w.f.settle();
            }
            // Whatever the flow lets go of, it has let go of.
            w.flow.files().waitForJobs();
        }
        decide.set_value();
        sweep.join();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(reached);
        EXPECT_EQ(swept.files, 1);
        EXPECT_THAT(log, testing::HasSubstr("sweep removed 1 file(s)"));
        EXPECT_FALSE(fs::exists(monthFolder() / "never-saved.png"));

        if (c.ends)
            other.db().executeRaw("ROLLBACK;");
        // The app ends: what its writer holds is made.
        w.f.account.reset();
        w.f.library.reset();
        const auto rows = w.f.store().images(id);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(fs::exists(TavroPaths::capturesRoot() / rows[0].imagePath));
        ASSERT_TRUE(rows[0].thumbPath);
        EXPECT_TRUE(fs::exists(TavroPaths::thumbsRoot() / *rows[0].thumbPath));
    }
}
