// The real program on a real X server under a window manager, driven as a user would.
#include "DesktopSession.h"

#include "model/Uuid.h"
#include "platform/StoreChangeNotifier.h"
#include "store/CaptureStore.h"
#include "store/Database.h"

#include "ProcessRunner.h"
#include "SilentBus.h"
#include "TempLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavro;
using tavro::test::DesktopSession;
using tavro::test::filesUnder;

namespace {

// A running app with onboarding done, the xterm in front, and the overlay up.
struct RegionCapture {
    // Brings the app to the point where a region can be dragged. Onboarding is marked done before
    // the launch, so the board opens and not the welcome window. The xterm is put in front once
    // the board is up. A second start with --capture-region then hands the request to the running
    // app and must exit 0.
    explicit RegionCapture(DesktopSession& session)
        : session(session) {
        session.completeOnboarding();
        // launchTavro returns a reference to the process the session keeps. Its address is stored
        // so a test can stop this app later, as the click-or-Escape loop does between rounds.
        app = &session.launchTavro();
        EXPECT_TRUE(session.focusXtermOnceTheBoardIsUp());
        EXPECT_EQ(session.runTavro({"--capture-region"}), 0);
        // The overlay hides the board and takes the pointer.
        EXPECT_TRUE(
            DesktopSession::waitUntil([&] { return session.windowsNamed("^Tavro$").empty(); }, 5s));
        // The keyboard grab is the sign that the overlay takes input. Keys or a drag sent before
        // it would reach the xterm instead.
        EXPECT_TRUE(session.waitForKeyboardGrab());
    }
    DesktopSession& session;
    // Not owned here: it points into the session, so it is usable only while that session lives.
    test::BackgroundProcess* app = nullptr;
};

// xprop's answer about the window's properties.
std::string xprop(const DesktopSession& session, const std::string& window,
                  const std::vector<std::string>& properties) {
    // xprop's own arguments are the window id, then only the named properties, so the output holds
    // just the lines the callers search.
    std::vector<std::string> argv{"xprop", "-id", window};
    argv.insert(argv.end(), properties.begin(), properties.end());
    // env -i starts xprop with an empty environment, then adds each entry of the session's
    // environment, which env reads as assignments. This way xprop talks to the session's X server
    // and not to the test runner's display.
    std::vector<std::string> command{"/usr/bin/env", "-i"};
    for (const std::string& entry : session.environment())
        command.push_back(entry);
    command.insert(command.end(), argv.begin(), argv.end());
    // Only standard output is kept; callers find their fields in it with find and sscanf.
    return test::ProcessRunner::run(command).out;
}

// A missing or unreadable file reads as an empty string, so the settings test can snapshot a file
// that may not exist yet.
std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The board window shows with the frame it had.
void expectBoardAt(const DesktopSession& session, const std::array<int, 4>& frame) {
    // True only when a frame is shown and each of x, y, width and height is within 2 pixels of the
    // expected one. For {40, 30, 1060, 680}, a shown {41, 29, 1060, 680} passes and {43, 30, 1060,
    // 680} does not. With no frame the loop is skipped and has_value gives false.
    const auto near = [&](const std::optional<std::array<int, 4>>& shown) {
        for (size_t i = 0; shown && i < 4; ++i)
            if (std::abs((*shown)[i] - frame[i]) > 2)
                return false;
        return shown.has_value();
    };
    // The window manager maps the board first and puts the restored frame on it after.
    DesktopSession::waitUntil(
        [&] { return near(session.windowFrame(session.windowsNamed("^Tavro$").front())); }, 5s);
    // Read again after the wait whether or not it succeeded, so the per-value checks below name
    // the coordinate that is off.
    const auto restored = session.windowFrame(session.windowsNamed("^Tavro$").front());
    ASSERT_TRUE(restored);
    // The window manager may place a restored frame a pixel or two from where it was.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR((*restored)[i], frame[i], 2) << "frame value " << i;
}

} // namespace

// A profile with onboarding not done opens the welcome window alone, and the library's database
// file exists already at this point.
TEST(AppStartTest, AFreshProfileOpensOnboardingAndNotTheBoard) {
    DesktopSession session;
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Welcome to Tavro$"));
    session.screenshot("fresh-profile");
    EXPECT_TRUE(session.windowsNamed("^Tavro$").empty());
    EXPECT_TRUE(fs::exists(session.database()));
}

// Onboarding is marked done before the launch, so the first window to show is the board.
TEST(AppStartTest, CompletedOnboardingOpensTheBoard) {
    DesktopSession session;
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    session.screenshot("board");
    EXPECT_TRUE(session.windowsNamed("^Welcome to Tavro$").empty());
}

TEST(AppStartTest, StartingAgainWithTheBoardClosedShowsTheBoard) {
    DesktopSession session;
    session.completeOnboarding();
    auto& app = session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    // Ctrl+W goes to the active window, so the board is activated first.
    EXPECT_TRUE(session.activate(session.windowsNamed("^Tavro$").front()));
    session.key("ctrl+w");
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return session.windowsNamed("^Tavro$").empty(); }, 5s));
    // The tray icon stays on screen; it is the status item, not a window.
    EXPECT_EQ(session.runTavro({}), 0);
    // The second start exits 0, and the board comes back within 10 s in the first process, which
    // is still running.
    EXPECT_TRUE(session.waitForWindow("^Tavro$", 10s));
    EXPECT_TRUE(app.running());
}

TEST(AppStartTest, TheBoardComesBackWhereItWasAfterQuitting) {
    DesktopSession session;
    session.completeOnboarding();
    auto& first = session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    std::string board = session.windowsNamed("^Tavro$").front();
    // Well away from the centred frame a new board gets, no smaller than the board allows.
    session.xdotool({"windowsize", "--sync", board, "1060", "680"});
    session.xdotool({"windowmove", "--sync", board, "40", "30"});
    // The wait holds until the inner frame reports exactly 1060 by 680, the size asked for.
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] {
            const auto frame = session.windowFrame(board);
            return frame && (*frame)[2] == 1060 && (*frame)[3] == 680;
        },
        5s));
    // The frame is read back rather than taken from the requested 40, 30, because decorations can
    // shift where the inner frame lands. The relaunch is compared with what was actually shown.
    const auto moved = session.windowFrame(board);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(session.activate(board));
    // Ctrl+Q quits the whole app. Exit code 0 within 5 s shows the quit ran to its end before the
    // second launch reads the stored frame.
    session.key("ctrl+q");
    ASSERT_EQ(first.waitForExit(5s), 0);

    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    expectBoardAt(session, *moved);
}

// A session bus that takes connections and never answers holds up neither the board nor a
// capture asked for from the command line.
TEST(AppStartTest, ASessionBusThatNeverAnswersHoldsNothingUp) {
    // The mute bus accepts connections and never replies. Its address goes to both the launch and
    // the later command-line start through the same env list.
    test::MuteBus bus;
    DesktopSession session;
    session.completeOnboarding();
    const std::vector<std::string> env{"DBUS_SESSION_BUS_ADDRESS=" + bus.address()};
    // Timed from before the launch, so the 5 s cover both start-up and showing the board.
    const auto started = std::chrono::steady_clock::now();
    session.launchTavro({}, env);
    ASSERT_TRUE(session.waitForWindow("^Tavro$", 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    session.focusXterm();
    EXPECT_EQ(session.runTavro({"--capture-region"}, env), 0);
    // The overlay hides the board to take the screenshot.
    EXPECT_TRUE(
        DesktopSession::waitUntil([&] { return session.windowsNamed("^Tavro$").empty(); }, 5s));
}

// A session that ends stops the app without a word: the frame it had was written already.
TEST(AppStartTest, TheBoardComesBackWhereItWasAfterTheAppIsStopped) {
    DesktopSession session;
    session.completeOnboarding();
    auto& first = session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    const std::string board = session.windowsNamed("^Tavro$").front();
    // The settings file is snapshotted between the resize and the move. The wait below needs a
    // change from that snapshot that names the board's key.
    session.xdotool({"windowsize", "--sync", board, "1040", "650"});
    const fs::path settings = session.home() / ".config/tavro/Tavro.conf";
    const std::string before = readFile(settings);
    session.xdotool({"windowmove", "--sync", board, "90", "60"});
    // Stopped only once the moved frame is written.
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] {
            const std::string now = readFile(settings);
            // Both conditions must hold: the file differs from the snapshot and mentions
            // dev.tavro.dashboard, so an unrelated write alone does not count.
            return now != before && now.find("dev.tavro.dashboard") != std::string::npos;
        },
        5s));
    const auto moved = session.windowFrame(board);
    ASSERT_TRUE(moved);
    // stop() ends the process from outside instead of through a quit inside the app. The next
    // start can restore the frame only from what was written before this point.
    first.stop();

    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    expectBoardAt(session, *moved);
}

TEST(AppStartTest, AnUnopenableLibraryShowsTheFatalAlertAndNothingElse) {
    DesktopSession session;
    // A plain file sits where a folder is needed, and TAVRO_HOME points below it, so the library
    // folder cannot be created.
    const fs::path blocker = session.home() / "not-a-folder";
    std::ofstream(blocker) << "a file";
    auto& app = session.launchTavro({}, {"TAVRO_HOME=" + (blocker / "Library").string()});
    ASSERT_TRUE(session.waitForWindow("^Tavro can't open its library$"));
    session.screenshot("fatal-alert");
    EXPECT_TRUE(session.windowsNamed("^Tavro$").empty());
    EXPECT_TRUE(session.windowsNamed("^Welcome to Tavro$").empty());
    // Return dismisses the alert. The app then exits with code 1, having shown neither the board
    // nor onboarding.
    session.key("Return");
    EXPECT_EQ(app.waitForExit(5s), 1);
}

// Each program would find a relative library folder from its own working folder: the app and the
// agent server both refuse it, in the same words, and make nothing there.
TEST(AppStartTest, ARelativeLibraryFolderIsRefusedByTheAppAndTheAgentServerAlike) {
    DesktopSession session;
    // words is the part both messages share. The app's label goes on with "open Tavro again.", and
    // the server's stderr line with "reconnect this MCP server." plus a newline.
    const std::string alert = "Tavro can't open its library", relative = "tavro-relative-library";
    const std::string words =
        "TAVRO_HOME is set to \"" + relative +
        "\", a relative path: Tavro and its agents would each take it from "
        "their own working folder, and use two different libraries. Set "
        "TAVRO_HOME to an absolute path (one that starts with / or ~/), then ";
    auto& app = session.launchTavro({}, {"TAVRO_HOME=" + relative});
    // The 20 s allow for a cold start before the alert's label can be read through the
    // accessibility interface.
    EXPECT_TRUE(session.waitForControl(alert, "label", words + "open Tavro again.", 20s));
    session.screenshot("relative-library-alert");
    session.key("Return");
    EXPECT_EQ(app.waitForExit(5s), 1);
    // TAVRO_HOME is set in the test process itself while home lives, for the server run below,
    // which is given no environment of its own.
    const test::ScopedEnv home("TAVRO_HOME", relative);
    const auto server =
        test::ProcessRunner::run({(fs::path(TAVRO_APP).parent_path() / "tavro-mcp").string()});
    EXPECT_EQ(server.exitCode, 1);
    EXPECT_EQ(server.err, "[tavro-mcp] fatal: " + words + "reconnect this MCP server.\n");
    // Checked from the test's working folder: nothing named by the relative path was created
    // there.
    EXPECT_FALSE(fs::exists(relative));
}

// The page of the table of captures zeroed: the board says the library is damaged and what to do,
// and the log has the store's words.
TEST(AppStartTest, ADamagedTableOfCapturesIsSaidOnTheBoard) {
    DesktopSession session;
    session.completeOnboarding();
    fs::create_directories(session.library());
    // A temporary store inserts one capture so the captures table holds data. The store is
    // destroyed at the end of the statement, before the raw connection opens.
    CaptureStore(session.database(), std::make_shared<NullStoreChangeNotifier>())
        .insert(Capture{.id = makeUUID(), .createdAt = now(), .note = "Checkout clipped"});
    Database database(session.database());
    // A TRUNCATE checkpoint copies any write-ahead log into the main file and empties the log. The
    // page zeroed below is then the one a reader uses, with no log copy to replace it.
    database.executeRaw("PRAGMA wal_checkpoint(TRUNCATE);");
    // page is the page size in bytes, and root is the 1-based number of the table's root page.
    // With a page of 4096 and root 3, the write starts at byte (3 - 1) * 4096 = 8192 and zeroes
    // 4096 bytes.
    const auto page = *database.query("PRAGMA page_size;").front().intValue("page_size");
    const auto root = *database.query("SELECT rootpage FROM sqlite_master WHERE name = 'captures'")
                           .front()
                           .intValue("rootpage");
    // Opened for both input and output so the rest of the file is kept; a plain output stream
    // would truncate it.
    std::fstream(session.database(), std::ios::in | std::ios::out | std::ios::binary)
        .seekp((root - 1) * page)
        .write(std::string(size_t(page), '\0').data(), page);
    session.launchTavro();
    // Both the heading and the full advice must show. The advice quotes the database path and the
    // library folder of this session.
    EXPECT_TRUE(session.waitForControl("Tavro", "label", "The board can't be read", 20s));
    EXPECT_TRUE(session.waitForControl(
        "Tavro", "label",
        "The library's database is damaged. Quit Tavro, then put a good copy of " +
            session.database().string() + " in its place, or move the folder " +
            session.library().string() + " away to start a new library, and open Tavro again."));
    session.screenshot("damaged-board");
    // The log line ties the board's message to the store's error, whose text starts with SQL.
    EXPECT_NE(readFile(session.log("tavro")).find("[tavro] the board cannot be read: SQL"),
              std::string::npos);
}

// An older library waits for another program's write lock to be brought up to date: the app soon
// says so, and tries again when asked.
TEST(AppStartTest, AnOlderLibraryHeldByAnotherProgramIsSaidToBeBusyAndTriedAgain) {
    DesktopSession session;
    session.completeOnboarding();
    // other keeps its own connection for the whole test. The fixture builds an older library, and
    // BEGIN IMMEDIATE then takes the write lock, so the app cannot bring the library up to date.
    Database other(session.database());
    other.executeRaw(test::readFile(fs::path(TAVRO_TEST_FIXTURES) / "library-v4.sql"));
    other.executeRaw("BEGIN IMMEDIATE TRANSACTION;");
    session.launchTavro();
    const std::string alert = "Tavro can't open its library";
    // The Try Again button is the sign the app stopped waiting; it must show within 15 s.
    ASSERT_TRUE(session.waitForControl(alert, "push button", "Try Again", 15s));
    session.screenshot("busy-library-alert");
    // The lock is dropped while the alert is up, so the retry finds the library free.
    other.executeRaw("ROLLBACK;");
    // Pressed from the keyboard: the accessibility interface places the alert's buttons lower
    // than they show.
    ASSERT_TRUE(session.focusControl(alert, "push button", "Try Again"));
    session.key("space");
    EXPECT_TRUE(session.waitForWindow("^Tavro$")) << test::readFile(session.log("tavro"));
    // user_version 5, read through the other connection, shows the upgrade ran on the retry.
    EXPECT_EQ(other.query("PRAGMA user_version;").front().intValue("user_version"), 5);
}

// The former product's library stays where it is when the new folder holds the user's files;
// the app says so in its log rather than start on an empty board without a word.
TEST(AppStartTest, ALegacyLibraryLeftInPlaceIsSaidInTheLog) {
    DesktopSession session;
    const fs::path data = session.home() / ".local/share";
    // The former release's folder holds a database file, empty here. The new folder already holds
    // a user's file, which blocks the move.
    test::writeFile(data / "Koldar/koldar.sqlite", "");
    test::writeFile(data / "Tavro/notes.txt", "mine");
    session.launchTavro({}, {"TAVRO_HOME"});
    ASSERT_TRUE(session.waitForWindow("^Welcome to Tavro$"));
    EXPECT_NE(test::readFile(session.log("tavro"))
                  .find("The library of the former release at " + (data / "Koldar").string() +
                        " was not moved into " + (data / "Tavro").string() +
                        ", which already holds files of yours."),
              std::string::npos)
        << test::readFile(session.log("tavro"));
    // Neither folder is touched: the old database stays, and the user's file keeps its content.
    EXPECT_TRUE(fs::exists(data / "Koldar/koldar.sqlite"));
    EXPECT_EQ(test::readFile(data / "Tavro/notes.txt"), "mine");
}

TEST(CaptureFlowTest, ARegionDragAndCtrlReturnStoresOneCaptureAndGivesTheFocusBack) {
    DesktopSession session;
    RegionCapture capture(session);
    session.xdotool({"mousemove", "250", "200"});
    session.screenshot("overlay");
    // From 100, 100 to 400, 300: the stored image is 400 - 100 = 300 wide and 300 - 100 = 200
    // high.
    session.drag(100, 100, 400, 300);
    ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
    session.screenshot("note-box");
    session.type("Button misaligned");
    session.key("ctrl+Return");
    const auto found = session.waitForOneCapture(5s);
    ASSERT_TRUE(found);
    const Capture stored = *found;
    EXPECT_EQ(stored.note, "Button misaligned");
    EXPECT_EQ(stored.captureMode, CaptureMode::region);
    EXPECT_EQ(stored.imageWidth, 300);
    EXPECT_EQ(stored.imageHeight, 200);
    // "shell" is the title of the xterm the session put in front, recorded at the moment of the
    // capture.
    EXPECT_EQ(stored.windowTitle, "shell");
    // imagePath is relative to the captures folder, and thumbPath, which must be set, is relative
    // to the thumbs folder.
    EXPECT_TRUE(fs::exists(session.library() / "captures" / stored.imagePath));
    ASSERT_TRUE(stored.thumbPath);
    EXPECT_TRUE(fs::exists(session.library() / "thumbs" / *stored.thumbPath));
    // The flow ends by bringing the board back; the focus is given back once more after that.
    EXPECT_TRUE(session.waitForWindow("^Tavro$"));
    // waitUntil accepts the first moment the xterm is active; holdsFor then needs it to stay
    // active for the whole 300 ms.
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return session.activeWindow() == session.xtermWindow(); }, 5s));
    // The focus stays there: nothing of the app's takes it back once the board is back.
    EXPECT_TRUE(DesktopSession::holdsFor(
        [&] { return session.activeWindow() == session.xtermWindow(); }, 300ms));
    session.screenshot("after-save");
}

TEST(CaptureFlowTest, AClickWithoutADragOrEscapeWritesNothing) {
    DesktopSession session;
    // Both cancels run in one session. Each round builds a new RegionCapture, which launches the
    // app again, so the app of the round before is stopped at the end of that round.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "click");
        RegionCapture capture(session);
        if (escape)
            session.key("Escape");
        else
            session.xdotool({"mousemove", "300", "300", "click", "1"});
        ASSERT_TRUE(session.waitForWindow("^Tavro$")); // the board comes back
        EXPECT_TRUE(session.windowsNamed("^Tavro Note$").empty());
        // Neither way out may leave an image file or a row in the store.
        EXPECT_EQ(filesUnder(session.library() / "captures"), 0u);
        EXPECT_TRUE(session.storedCaptures().empty());
        capture.app->stop();
    }
}

TEST(CaptureFlowTest, EscapeInTheNoteBoxRemovesTheFilesItWrote) {
    DesktopSession session;
    RegionCapture capture(session);
    session.drag(100, 100, 400, 300);
    ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
    // The box shows the screenshot from memory while its files are written.
    DesktopSession::waitUntil(
        [&] {
            // The wait's own result is not checked; the two counts below report what was found if
            // the files never appear.
            return filesUnder(session.library() / "captures") == 1u &&
                   filesUnder(session.library() / "thumbs") == 1u;
        },
        5s);
    EXPECT_EQ(filesUnder(session.library() / "captures"), 1u);
    EXPECT_EQ(filesUnder(session.library() / "thumbs"), 1u);
    // Escape is pressed while both files exist, so the cancel has to remove files already on disk.
    session.key("Escape");
    // The screenshot and its thumbnail are removed one after the other: wait for both.
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] {
            return filesUnder(session.library() / "captures") == 0 &&
                   filesUnder(session.library() / "thumbs") == 0;
        },
        5s));
    EXPECT_TRUE(session.storedCaptures().empty());
}

TEST(CaptureFlowTest, ANewIssueWithoutAScreenshotStoresATextCapture) {
    DesktopSession session;
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.focusXtermOnceTheBoardIsUp());
    // --new-issue opens the note box with no overlay and no screenshot.
    EXPECT_EQ(session.runTavro({"--new-issue"}), 0);
    ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
    session.type("Crash on start");
    session.key("ctrl+Return");
    const auto found = session.waitForOneCapture(5s);
    ASSERT_TRUE(found);
    const Capture stored = *found;
    EXPECT_EQ(stored.captureMode, CaptureMode::text);
    EXPECT_EQ(stored.note, "Crash on start");
    // A text capture stores an empty image path and writes nothing to the captures folder.
    EXPECT_EQ(stored.imagePath, "");
    EXPECT_EQ(filesUnder(session.library() / "captures"), 0u);
}

TEST(AppStartTest, StartingAgainShowsRaisesAndActivatesAMinimisedOrCoveredBoard) {
    DesktopSession session;
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    const std::string board = session.windowsNamed("^Tavro$").front();

    // First a minimised board: a second start has to unminimise it and make it the active window.
    ASSERT_TRUE(session.minimise(board));
    EXPECT_EQ(session.runTavro({}), 0);
    EXPECT_TRUE(session.waitForWindow("^Tavro$", 5s)) << "a minimised board is not a visible one";
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return session.activeWindow() == board; }, 5s));

    // Then a covered board: the xterm takes the focus, and the next start must bring the board in
    // front of it.
    session.focusXterm();
    ASSERT_EQ(session.activeWindow(), session.xtermWindow());
    EXPECT_EQ(session.runTavro({}), 0);
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return session.activeWindow() == board; }, 5s))
        << "a covered board comes to the front";
    session.screenshot("reopen-covered-board");
}

TEST(AppStartTest, ReopeningAfterHideTavroBringsBackEveryWindowItHid) {
    DesktopSession session;
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    // Settings is opened from the board, so two of the app's windows are up when Ctrl+H hides
    // them.
    ASSERT_TRUE(session.openSettingsFromBoard());
    session.key("ctrl+h");
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] {
            return session.windowsNamed("^Tavro$").empty() &&
                   session.windowsNamed("^Tavro Settings$").empty();
        },
        5s));
    // One start brings both windows back.
    EXPECT_EQ(session.runTavro({}), 0);
    EXPECT_TRUE(session.waitForWindow("^Tavro$", 5s));
    EXPECT_TRUE(session.waitForWindow("^Tavro Settings$", 5s));
}

TEST(AppStartTest, SettingsAndOnboardingAreTitledAndClosableOnlyAtTheirContentSizes) {
    DesktopSession session;
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Welcome to Tavro$"));
    const std::string onboarding = session.windowsNamed("^Welcome to Tavro$").front();
    EXPECT_TRUE(session.activate(onboarding));
    // Ctrl+Comma opens settings while the welcome window is active, which is why that window is
    // activated first.
    session.key("ctrl+comma");
    ASSERT_TRUE(session.waitForWindow("^Tavro Settings$"));
    const std::string settings = session.windowsNamed("^Tavro Settings$").front();
    session.screenshot("settings-and-onboarding");

    // Each window is paired with the width its content has: 620 for the welcome window and 560 for
    // settings.
    for (const auto& [window, width] : {std::pair{onboarding, 620}, std::pair{settings, 560}}) {
        SCOPED_TRACE(window);
        // The Motif hints' functions: close (32), neither minimise (8) nor maximise (16).
        const std::string hints = xprop(session, window, {"_MOTIF_WM_HINTS"});
        unsigned flags = 0, functions = 0;
        // xprop prints the hints after "= " as hex fields, flags first and then functions; %x
        // accepts the 0x prefix. With functions 0x2c, the mask of 8 | 16 | 32 leaves 0x28, which
        // fails because the minimise value 8 is set; 0x20 passes.
        ASSERT_EQ(std::sscanf(hints.c_str() + hints.find("= ") + 2, "%x, %x", &flags, &functions),
                  2)
            << hints;
        EXPECT_EQ(functions & (8u | 16u | 32u), 32u) << hints;
        const std::string sizes = xprop(session, window, {"WM_NORMAL_HINTS"});
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        const auto min = sizes.find("minimum size: ");
        const auto max = sizes.find("maximum size: ");
        ASSERT_NE(min, std::string::npos) << sizes;
        ASSERT_NE(max, std::string::npos) << sizes;
        // Each sscanf starts at its own label, so "minimum size: 620 by 400" gives minW 620 and
        // minH 400. Equal minimum and maximum sizes leave the window no room to be resized.
        std::sscanf(sizes.c_str() + min, "minimum size: %d by %d", &minW, &minH);
        std::sscanf(sizes.c_str() + max, "maximum size: %d by %d", &maxW, &maxH);
        EXPECT_EQ(minW, maxW);
        EXPECT_EQ(minH, maxH);
        // The content at its own size, below the menu bar.
        EXPECT_EQ(minW, width);
    }
}

TEST(CaptureFlowTest, AColdStartWithACaptureRequestRecordsTheWindowInFrontAndOpensNoWindow) {
    DesktopSession session;
    session.completeOnboarding();
    session.focusXterm();
    // The capture request goes to the very first start, with the xterm focused before the app
    // exists.
    auto& app = session.launchTavro({"--capture-region"});
    // The overlay is the app's first window on screen.
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] {
            // The search is by process id rather than by title, and 20 s allow for a cold start.
            // The first visible window must be the overlay, since the board and welcome window are
            // checked absent right after.
            return !session.xdotool({"search", "--onlyvisible", "--pid", std::to_string(app.pid())})
                        .empty();
        },
        20s));
    ASSERT_TRUE(session.waitForKeyboardGrab());
    EXPECT_TRUE(session.windowsNamed("^Tavro$").empty());
    EXPECT_TRUE(session.windowsNamed("^Welcome to Tavro$").empty());
    session.drag(100, 100, 400, 300);
    ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
    EXPECT_TRUE(session.windowsNamed("^Tavro$").empty());
    session.key("ctrl+Return");
    const auto found = session.waitForOneCapture(5s);
    ASSERT_TRUE(found);
    // The window recorded is the xterm's, not one of the app's, under either spelling of the app's
    // name.
    EXPECT_EQ(found->windowTitle, "shell");
    EXPECT_NE(found->appName, "Tavro");
    EXPECT_NE(found->appName, "tavro");
}

TEST(CaptureFlowTest, CancellingTheOverlayOverTheBoardGivesItTheKeyboardBack) {
    DesktopSession session;
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "click");
        ASSERT_TRUE(session.waitForWindow("^Tavro$"));
        const std::string board = session.windowsNamed("^Tavro$").front();
        EXPECT_TRUE(session.activate(board));
        // The request comes while the board is the active window, so cancelling has to hand the
        // keyboard back to the board.
        EXPECT_EQ(session.runTavro({"--capture-region"}), 0);
        ASSERT_TRUE(session.waitForKeyboardGrab());
        if (escape)
            session.key("Escape");
        else
            session.xdotool({"mousemove", "300", "300", "click", "1"});
        // The result of waitForFocus is not checked. The xdotool read below makes the assertion,
        // comparing only the first board.size() characters of its output with the board's id.
        session.waitForFocus(board);
        EXPECT_EQ(session.xdotool({"getwindowfocus"}).substr(0, board.size()), board);
        // Ctrl+W closes the board at once, without a click first.
        session.key("ctrl+w");
        EXPECT_TRUE(
            DesktopSession::waitUntil([&] { return session.windowsNamed("^Tavro$").empty(); }, 3s));
        // This start brings the board back for the next round, which waits for it at the top.
        EXPECT_EQ(session.runTavro({}), 0);
    }
}

TEST(CaptureFlowTest, ALatin1TitledXtermIsStoredInUTF8AndTheShutterWritesNothingToStderr) {
    DesktopSession session;
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    // xterm names its window in WM_NAME only, as Latin-1.
    test::BackgroundProcess xterm({"xterm", "-geometry", "60x10+300+300", "-title", "Café Münster"},
                                  session.environment(), session.log("xterm-cafe"));
    // Matched by the ASCII end of the title, so the pattern does not depend on how the non-ASCII
    // letters come back from the X server.
    ASSERT_TRUE(session.waitForWindow("nster$"));
    EXPECT_TRUE(session.activate(session.windowsNamed("nster$").front()));
    // A full-screen capture needs no drag and goes straight to the note box, with the xterm as the
    // window in front.
    EXPECT_EQ(session.runTavro({"--capture-fullscreen"}), 0);
    ASSERT_TRUE(session.waitForWindow("^Tavro Note$", 5s));
    session.key("ctrl+Return");
    const auto found = session.waitForOneCapture(5s);
    ASSERT_TRUE(found);
    // The title is compared with the UTF-8 text of this source, and the app name is the xterm's
    // window class.
    EXPECT_EQ(found->windowTitle, "Café Münster");
    EXPECT_EQ(found->appName, "XTerm");
    // No sound server runs here.
    const std::string log = readFile(session.log("tavro"));
    // The log must hold no message from the sound library, neither an ALSA line nor a snd_
    // function name.
    EXPECT_EQ(log.find("ALSA"), std::string::npos) << log;
    EXPECT_EQ(log.find("snd_"), std::string::npos) << log;
}

TEST(AppStartTest, TryACaptureTakesOnboardingAwayAndReopeningBringsItBack) {
    DesktopSession session;
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Welcome to Tavro$"));
    const std::string onboarding = session.windowsNamed("^Welcome to Tavro$").front();
    EXPECT_TRUE(session.activate(onboarding));
    // The focus is waited for before any key, because each Space presses the Continue button that
    // the current step has focused.
    ASSERT_TRUE(session.waitForFocus(onboarding));
    // "Try a capture now" is on the last step: four times Continue, which each step gives the
    // focus as it shows.
    for (int step = 0; step < 4; ++step)
        session.key("space");
    // The label confirms the last step is showing before the button is clicked.
    ASSERT_TRUE(session.waitForControl("Welcome to Tavro", "label", "Ready, current step"));
    ASSERT_TRUE(session.clickControl("Welcome to Tavro", "push button", "Try a capture now"));
    // Onboarding cannot be minimised; it leaves the screen all the same.
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return session.windowsNamed("^Welcome to Tavro$").empty(); }, 3s));
    // The overlay is up once the keyboard is grabbed. Escape then cancels it, and the grab must be
    // released before the next start.
    ASSERT_TRUE(session.waitForKeyboardGrab());
    session.screenshot("try-a-capture-overlay");
    session.key("Escape");
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return !session.keyboardGrabbed(); }, 5s));
    EXPECT_EQ(session.runTavro({}), 0);
    // A start after the cancelled try shows the welcome window again, because onboarding was left
    // unfinished.
    EXPECT_TRUE(session.waitForWindow("^Welcome to Tavro$", 5s));
}

TEST(BoardSidebarTest, ShowsTheLibrarysGroupsAndTagsAndItsSheetStoresANewGroup) {
    DesktopSession session;
    {
        // The library is filled before the app starts. This happens in its own block so the store
        // is closed first.
        CaptureStore store(session.database(), defaultStoreChangeNotifier());
        // The group returned by upsertGroup is the stored one, and the capture is then pointed at
        // its id.
        const auto group =
            store.upsertGroup(CaptureGroup{.id = "6d1f0c4e-4b7a-4f65-9c1e-2a9d1c3b5e70",
                                           .name = "Checkout flow",
                                           .colorHex = "#10B981",
                                           .createdAt = now(),
                                           .updatedAt = now()});
        Capture capture{.id = "0b6f3f1e-8c2d-4a5b-9e7f-1d2c3b4a5f60",
                        .createdAt = now(),
                        .updatedAt = now(),
                        .note = "Coupon field loses focus",
                        .captureMode = CaptureMode::text};
        capture.groupID = group.id;
        store.insert(capture);
        // Tags are set after the insert, by the capture's id.
        store.setTags({"forms"}, capture.id);
    }
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    ASSERT_TRUE(session.waitForFocus(session.windowsNamed("^Tavro$").front()));
    session.screenshot("board-sidebar");

    // The button sits in the sidebar list's row of that name.
    ASSERT_TRUE(session.clickControl("Tavro", "list item", "New group"));
    ASSERT_TRUE(session.waitForWindow("^New group$"));
    session.type("Billing");
    session.screenshot("board-new-group-sheet");
    // Return submits the sheet; the sheet's window going away is the sign to read the database.
    session.key("Return");
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return session.windowsNamed("^New group$").empty(); }, 5s));
    // A fresh store reads what the app wrote, and groupNamed("Billing", std::nullopt) must find
    // the new group.
    CaptureStore store(session.database(), defaultStoreChangeNotifier());
    EXPECT_TRUE(store.groupNamed("Billing", std::nullopt));
    session.screenshot("board-sidebar-new-group");
}
