#include "library/LibraryOpenAlert.h"

#include "AsAUser.h"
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

namespace {

// Opens the library as the app does, as a user, and has the alert say why it could not.
std::optional<LibraryOpenAlert> alertOnOpening() {
    std::optional<LibraryOpenAlert> alert;
    asAUser([&] {
        try {
            CaptureStore store(TavroPaths::databasePath(), nullptr, 200ms);
        } catch (const std::exception& error) {
            alert = libraryOpenAlert(TavroPaths::databasePath(), error);
        }
    });
    return alert;
}

} // namespace

TEST(LibraryOpenAlertTest, SaysWhatStandsInTheWayAndOffersToTryAgainOnlyWhenBusy) {
    // Each case breaks a library inside a fresh folder, "<folder>" in the text, and returns the
    // library folder; what it returns besides lives until the library has been opened.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder, std::unique_ptr<Database>& other)> library;
        std::string text;
        bool busy = false;
    };
    const Case cases[] = {
        {"a library folder that does not let the user in",
         [](const fs::path& folder, auto&) {
             fs::create_directories(folder / "Library" / "captures");
             fs::permissions(folder / "Library", fs::perms::none);
             return folder / "Library";
         },
         "It cannot be reached: the folder <folder>/Library does not let you in (permission "
         "denied). Check that the folder is yours, then open Tavro again."},
        {"a folder the library cannot be made in",
         [](const fs::path& folder, auto&) {
             fs::create_directories(folder / "closed");
             fs::permissions(folder / "closed", fs::perms::owner_read | fs::perms::owner_exec);
             return folder / "closed" / "Library";
         },
         "It cannot be made: the folder <folder>/closed does not let you add to it (permission "
         "denied). Check that the folder is yours, then open Tavro again."},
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
         "The library's database is damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::unique_ptr<Database> other;
        ScopedEnv home("TAVRO_HOME", c.library(folder.path(), other).string());
        const auto alert = alertOnOpening();
        other.reset();
        for (const auto& entry : fs::recursive_directory_iterator(
                 folder.path(), fs::directory_options::skip_permission_denied))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        ASSERT_TRUE(alert);
        std::string text = c.text;
        if (auto at = text.find("<folder>"); at != std::string::npos)
            text.replace(at, 8, folder.path().string());
        EXPECT_EQ(alert->text, text);
        EXPECT_EQ(alert->busy, c.busy);
    }
}
