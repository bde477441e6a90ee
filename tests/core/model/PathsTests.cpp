/*
 * Checks how the library's folders are found from HOME, XDG_DATA_HOME and TAVRO_HOME, how image
 * paths are named by local month, how relative paths are held inside a root, and how a legacy
 * library folder is moved into the current one. Each test that reads the environment builds a
 * FakeHome first, so HOME points at a fresh temporary folder and the two other variables start
 * unset. Nested blocks then set one variable through their own ScopedEnv, and the expectations
 * after a block rely on that setting lasting only for the block.
 */
#include "model/Paths.h"

#include "TempLibrary.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tavro;
using tavro::test::ScopedEnv;
using tavro::test::TempFolder;
using tavro::test::writeFile;

namespace {

// A home folder of its own, with no TAVRO_HOME and no XDG_DATA_HOME.
struct FakeHome {
    // Declared first so that it exists before the members below read its path, since members are
    // built in declaration order.
    TempFolder folder;
    ScopedEnv home{"HOME", folder.path().string()};
    // Passing std::nullopt leaves the variable unset, so only HOME decides the default for the
    // rest of the test.
    ScopedEnv data{"XDG_DATA_HOME", std::nullopt};
    ScopedEnv tavroHome{"TAVRO_HOME", std::nullopt};

    // The root expected when neither variable is set: HOME, then .local/share, then the program's
    // own folder name.
    fs::path defaultSupport() const { return folder.path() / ".local/share/Tavro"; }
    // Where an older library is looked for; the legacy tests fill it and then check whether it was
    // emptied or left alone.
    fs::path legacy() const { return folder.path() / ".local/share/Koldar"; }
};

} // namespace

TEST(TavroPaths, SupportFolderFollowsTheEnvironment) {
    FakeHome home;
    EXPECT_EQ(TavroPaths::libraryRoot(), home.defaultSupport());
    EXPECT_EQ(TavroPaths::databasePath(), home.defaultSupport() / "tavro.sqlite");
    EXPECT_EQ(TavroPaths::capturesRoot(), home.defaultSupport() / "captures");
    EXPECT_EQ(TavroPaths::thumbsRoot(), home.defaultSupport() / "thumbs");
    EXPECT_EQ(TavroPaths::logsRoot(), home.defaultSupport() / "logs");

    {
        // XDG_DATA_HOME takes the place of .local/share, but the program's folder name is still
        // added below it.
        ScopedEnv data("XDG_DATA_HOME", (home.folder.path() / "data").string());
        EXPECT_EQ(TavroPaths::libraryRoot(), home.folder.path() / "data/Tavro");
    }
    {
        // A leading ~/ is read against HOME, which here is the fake home, and the database name is
        // joined to the result.
        ScopedEnv tilde("TAVRO_HOME", "~/Bugs");
        EXPECT_EQ(TavroPaths::libraryRoot(), home.folder.path() / "Bugs");
        EXPECT_EQ(TavroPaths::databasePath(), home.folder.path() / "Bugs/tavro.sqlite");
    }
    {
        // Space, tab and a no-break space all count as blank, so the value is ignored as if the
        // variable were unset.
        ScopedEnv blank("TAVRO_HOME", " \t\u00A0");
        EXPECT_EQ(TavroPaths::libraryRoot(), home.defaultSupport());
    }
    {
        // Only a wholly blank value is ignored; the trailing spaces of a real path are kept as
        // part of the folder name.
        ScopedEnv trailing("TAVRO_HOME", "/tmp/lib  ");
        EXPECT_EQ(TavroPaths::libraryRoot(), fs::path("/tmp/lib  "));
    }
}

TEST(TavroPaths, RelativeImagePathUsesTheLocalMonth) {
    // TZ is set and tzset called so that local time, and with it the year and month folders,
    // follow that zone.
    ScopedEnv zone("TZ", "Europe/Berlin");
    tzset();
    // 2026-03-31 22:30 UTC is 00:30 on 1 April in Berlin.
    EXPECT_EQ(TavroPaths::relativeImagePath("abc", 1774996200, "png"), "2026/04/abc.png");
    // 2026-01-15 12:00 UTC.
    EXPECT_EQ(TavroPaths::relativeImagePath("id", 1768478400, "jpg"), "2026/01/id.jpg");
}

TEST(TavroPaths, ResolveInsideRefusesPathsThatLeaveTheLibrary) {
    const fs::path root = "/lib/captures";
    struct Case {
        std::string relative;
        std::optional<fs::path> expected;
    };
    // Only paths naming something strictly below the root pass, joined as written with ./ kept.
    // Refused: empty text, ".", absolute paths, any .. climbing above the root, "a/.." which comes
    // back to the root itself, and an embedded NUL.
    const Case cases[] = {
        {"2026/01/a.png", root / "2026/01/a.png"},
        {"./a.png", root / "./a.png"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"../thumbs/a.jpg", std::nullopt},
        {"2026/../../x", std::nullopt},
        {"a/..", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavroPaths::resolveInside(root, c.relative), c.expected) << c.relative;
}

// "/a/../b" is made as /b, with no stray /a; another user's "~name" is refused in its own words.
TEST(TavroPaths, ALibraryFolderIsMadeWhereItIsReadOrRefusedSayingWhy) {
    FakeHome home;
    {
        ScopedEnv library("TAVRO_HOME", home.folder.path().string() + "/stray/../Bugs");
        EXPECT_TRUE(TavroPaths::ensureDirectories());
        // libraryRoot reports the normalized path, not the text as set.
        EXPECT_EQ(TavroPaths::libraryRoot(), home.folder.path() / "Bugs");
        EXPECT_FALSE(fs::exists(home.folder.path() / "stray"));
    }
    // A ~ followed by a user name is refused; the message quotes the value as set and ends with
    // the step the caller passes in.
    ScopedEnv library("TAVRO_HOME", "~root/Bugs");
    EXPECT_EQ(TavroPaths::relativeHomeRefusal("open Tavro again"),
              "TAVRO_HOME is set to \"~root/Bugs\": Tavro takes ~ only as your own home folder, "
              "followed by /. Set TAVRO_HOME to an absolute path (one that starts with / or ~/), "
              "then open Tavro again.");
}

TEST(TavroPaths, EnsureDirectoriesCreatesTheFourFolders) {
    FakeHome home;
    // Called twice: the second call must keep a file already placed, so it only makes folders that
    // are missing.
    EXPECT_TRUE(TavroPaths::ensureDirectories());
    for (auto name : {"captures", "thumbs", "logs"})
        EXPECT_TRUE(fs::is_directory(home.defaultSupport() / name));
    writeFile(home.defaultSupport() / "captures/keep.png", "x");
    EXPECT_TRUE(TavroPaths::ensureDirectories());
    EXPECT_TRUE(fs::exists(home.defaultSupport() / "captures/keep.png"));

    ScopedEnv underFile("TAVRO_HOME", (home.defaultSupport() / "captures/keep.png/lib").string());
    // A folder cannot be made below a regular file, so ensureDirectories answers false instead of
    // succeeding.
    EXPECT_FALSE(TavroPaths::ensureDirectories());
}

TEST(TavroPaths, LegacyLibraryMovesIntoPlace) {
    FakeHome home;
    writeFile(home.legacy() / "koldar.sqlite", "db");
    writeFile(home.legacy() / "koldar.sqlite-wal", "wal");
    writeFile(home.legacy() / "captures/2025/01/a.png", "png");
    ASSERT_TRUE(TavroPaths::ensureDirectories()); // the empty folders a first start makes

    // The empty folders made by a first start do not count as an existing library, so the move
    // still happens. The database and its -wal file take the current database name, captures keep
    // their tree, and the legacy folder is gone afterwards.
    EXPECT_EQ(TavroPaths::migrateLegacyLibraryIfNeeded(), TavroPaths::LegacyMove::moved);

    EXPECT_EQ(test::readFile(home.defaultSupport() / "tavro.sqlite"), "db");
    EXPECT_EQ(test::readFile(home.defaultSupport() / "tavro.sqlite-wal"), "wal");
    EXPECT_FALSE(fs::exists(home.defaultSupport() / "koldar.sqlite"));
    EXPECT_EQ(test::readFile(home.defaultSupport() / "captures/2025/01/a.png"), "png");
    EXPECT_FALSE(fs::exists(home.legacy()));
}

TEST(TavroPaths, LegacyMoveLeavesAnExistingLibraryAlone) {
    struct Case {
        const char* name;
        const char* existingFile; // relative to the current support folder
        std::optional<std::string> tavroHome;
        TavroPaths::LegacyMove outcome;
    };
    // Left in place because of the user's files, the move must be said: the old library would
    // otherwise never be picked up.
    const Case cases[] = {
        {"current database present", "tavro.sqlite", std::nullopt, TavroPaths::LegacyMove::none},
        {"user files in the folder", "captures/2026/01/mine.png", std::nullopt,
         TavroPaths::LegacyMove::leftInPlace},
        {"TAVRO_HOME set, even blank", nullptr, "  ", TavroPaths::LegacyMove::none},
    };
    for (const auto& c : cases) {
        FakeHome home;
        writeFile(home.legacy() / "koldar.sqlite", "old");
        if (c.existingFile)
            writeFile(home.defaultSupport() / c.existingFile, "keep");
        // For the cases with no value this leaves TAVRO_HOME unset, as FakeHome already made it.
        ScopedEnv tavroHome("TAVRO_HOME", c.tavroHome);

        EXPECT_EQ(TavroPaths::migrateLegacyLibraryIfNeeded(), c.outcome) << c.name;

        // Whatever the outcome, the legacy database stays where it was and no copy of it reaches
        // the current folder.
        EXPECT_TRUE(fs::exists(home.legacy() / "koldar.sqlite")) << c.name;
        if (c.existingFile) {
            EXPECT_EQ(test::readFile(home.defaultSupport() / c.existingFile), "keep") << c.name;
        }
        EXPECT_FALSE(fs::exists(home.defaultSupport() / "koldar.sqlite")) << c.name;
    }
}
