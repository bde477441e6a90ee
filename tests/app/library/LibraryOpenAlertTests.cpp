#include "library/LibraryOpenAlert.h"

#include "TempLibrary.h"
#include "model/Paths.h"
#include "store/CaptureStore.h"
#include "store/Database.h"

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;
using namespace std::chrono_literals;

// What stands in the way is said as tavro-mcp says it; only a library another program holds is
// offered another try.
TEST(LibraryOpenAlertTest, SaysWhatStandsInTheWayAndOffersToTryAgainOnlyWhenBusy) {
    struct Case {
        const char* name;
        // Breaks a library inside `folder` ("<folder>" in the text) and gives the library folder;
        // `other` holds it until it has been opened.
        std::function<fs::path(const fs::path& folder, std::unique_ptr<Database>& other)> library;
        std::string text;
        bool busy = false;
    };
    const Case cases[] = {
        {"a file where a folder should be",
         [](const fs::path& folder, auto&) {
             writeFile(folder / "blocker", "x");
             return folder / "blocker" / "Library";
         },
         "It cannot be reached: <folder>/blocker is a file, not a folder. Move the file away, "
         "then open Tavro again."},
        // An older library waits to be brought up to date while another program writes.
        {"busy",
         [](const fs::path& folder, std::unique_ptr<Database>& other) {
             other = std::make_unique<Database>(folder / "Library" / "tavro.sqlite");
             other->executeRaw(readFile(fs::path(TAVRO_TEST_FIXTURES) / "library-v4.sql"));
             other->executeRaw("BEGIN IMMEDIATE TRANSACTION;");
             return folder / "Library";
         },
         "The library is busy: another program is writing to it. Wait a moment, then choose "
         "Try Again.",
         true},
        {"a damaged database",
         [](const fs::path& folder, auto&) {
             writeFile(folder / "Library" / "tavro.sqlite", std::string(4096, 'x'));
             return folder / "Library";
         },
         "The library's database is damaged. Put a good copy of <folder>/Library/tavro.sqlite in "
         "its place, or move the folder <folder>/Library away to start a new library, and open "
         "Tavro again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::unique_ptr<Database> other;
        ScopedEnv home("TAVRO_HOME", c.library(folder.path(), other).string());
        std::string text = c.text;
        for (auto at = text.find("<folder>"); at != std::string::npos; at = text.find("<folder>"))
            text.replace(at, 8, folder.path().string());
        try {
            CaptureStore store(TavroPaths::databasePath(), nullptr, 200ms);
            ADD_FAILURE() << "opened";
        } catch (const std::exception& error) {
            const LibraryOpenAlert alert = libraryOpenAlert(TavroPaths::databasePath(), error);
            EXPECT_EQ(alert.text, text);
            EXPECT_EQ(alert.busy, c.busy);
        }
    }
}
