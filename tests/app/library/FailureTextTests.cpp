#include "library/FailureText.h"

#include "store/DatabaseError.h"

#include "TempLibrary.h"

#include <gtest/gtest.h>

using namespace tavro;

TEST(FailureTextTest, TheStoreSaysWhatHappenedInWordsAndOtherMessagesPassThrough) {
    const std::string insert = "INSERT INTO captures (id) VALUES (?);";
    const struct {
        const char* name;
        std::string description;
        std::string shown;
    } cases[] = {
        {"busy",
         DatabaseError::stepFailed("database is locked", "BEGIN IMMEDIATE TRANSACTION;").what(),
         "The library is busy: another program is writing to it. Try again in a moment."},
        {"disk full", DatabaseError::stepFailed("database or disk is full", insert).what(),
         "The disk is full. Free some space, then try again."},
        {"read-only",
         DatabaseError::stepFailed("attempt to write a readonly database", insert).what(),
         "The library can't be written to. Check that its folder is yours and writable."},
        {"damaged", DatabaseError::prepareFailed("file is not a database", insert).what(),
         "The library's database is damaged."},
        {"cannot open", DatabaseError::openFailed("unable to open database file").what(),
         "The library's database can't be opened."},
        {"anything else from the store",
         DatabaseError::stepFailed("no such table: captures", insert).what(),
         "Something went wrong in the library: no such table: captures"},
        {"already for the user", "That group no longer exists.", "That group no longer exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = userFacingFailure(c.description);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(shown.find("SQL"), std::string::npos);
        EXPECT_EQ(shown.find("TRANSACTION"), std::string::npos);
    }
}

// A damaged database is put right by hand wherever it shows: the board, a part of the pane, the
// start's alert; other failures are tried again by themselves, and a busy start is not advised.
TEST(FailureTextTest, ADamagedLibrarySaysWhatToDoWhereverItShows) {
    const test::ScopedEnv home("TAVRO_HOME", "/srv/shared/Tavro");
    const std::string select = "SELECT * FROM comments;";
    const std::string damaged =
        DatabaseError::stepFailed("database disk image is malformed", select).what();
    const std::string advice =
        "put a good copy of /srv/shared/Tavro/tavro.sqlite in its place, or move the folder "
        "/srv/shared/Tavro away to start a new library, and open Tavro again.";
    const struct {
        const char* name;
        std::string shown;
        std::string expected;
    } cases[] = {
        {"the board", boardReadFailure(damaged),
         "The library's database is damaged. Quit Tavro, then " + advice},
        {"the comments", partReadFailure("comments", damaged),
         "The comments can't be read. The library's database is damaged. Quit Tavro, then " +
             advice},
        {"the history, missing its table",
         partReadFailure("history",
                         DatabaseError::prepareFailed("no such table: activity", select).what()),
         "The history can't be read. Something went wrong in the library: no such table: "
         "activity. Tavro tries again by itself."},
        {"the history, busy",
         partReadFailure("history", DatabaseError::stepFailed("database is locked", select).what()),
         "The history can't be read. The library is busy: another program is writing to it. "
         "Try again in a moment. Tavro tries again by itself."},
        {"the start, not a database",
         libraryOpenFailure(DatabaseError::openFailed("file is not a database").what()),
         "The library's database is damaged. P" + advice.substr(1)},
        {"the start, cannot open",
         libraryOpenFailure(DatabaseError::openFailed("unable to open database file").what()),
         "The library's database can't be opened."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, c.expected);
    }
}
