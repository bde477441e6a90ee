// The real program, ended while one of its alerts is up, as a session, a service manager or a
// display server that goes away ends it.
#include "DesktopSession.h"

#include "model/Paths.h"
#include "model/Time.h"
#include "store/CaptureStore.h"

#include "TempLibrary.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavro;
using tavro::test::DesktopSession;

// A screenshot for a capture on the board is refused (this month's folder links out of the
// library) and cannot be kept either (a file stands where unsaved/ goes), so its alert offers
// "Try Again" and "Discard" and no way out by Escape; room is freed while it is up, and a region
// is asked for, which waits. SIGTERM, or the X server going away, ends the app within seconds,
// and the screenshot is kept for the next start.
TEST(AlertEndingTest, TheAppEndsWhileAnAlertWithoutEscapeIsUpAndKeepsWhatItIsAbout) {
    for (const bool displayGone : {false, true}) {
        SCOPED_TRACE(displayGone ? "the X server goes away" : "SIGTERM");
        DesktopSession session;
        Capture capture;
        capture.id = "c-board";
        capture.note = "Checkout total";
        capture.createdAt = capture.updatedAt = 1'700'000'000;
        capture.captureMode = CaptureMode::text;
        fs::create_directories(session.library());
        CaptureStore(session.database(), std::make_shared<NullStoreChangeNotifier>())
            .insert(capture);
        session.completeOnboarding();
        test::BackgroundProcess& app = session.launchTavro();
        ASSERT_TRUE(session.waitForWindow("^Tavro$"));
        const test::TempFolder elsewhere;
        const fs::path month =
            session.library() / "captures" /
            fs::path(TavroPaths::relativeImagePath("x", now(), "png")).parent_path();
        fs::create_directories(month.parent_path());
        fs::create_directory_symlink(elsewhere.path(), month);
        std::ofstream(session.library() / "unsaved");
        ASSERT_TRUE(session.clickControl("Tavro", "list item", "Checkout total"));
        ASSERT_TRUE(session.clickControl("Tavro", "push button", "Add screenshot"));
        ASSERT_TRUE(session.waitForKeyboardGrab());
        session.drag(100, 100, 300, 250);
        ASSERT_TRUE(session.waitForControl("Tavro", "push button", "Discard"));
        // A region asked for meanwhile waits for the answer: the alert stays up.
        EXPECT_EQ(session.runTavro({"--capture-region"}), 0);
        EXPECT_TRUE(DesktopSession::holdsFor([&] { return !session.keyboardGrabbed(); }, 1s));
        ASSERT_TRUE(session.control("Tavro", "push button", "Discard"));
        fs::remove(session.library() / "unsaved");

        if (displayGone)
            session.stopDisplay();
        else
            kill(app.pid(), SIGTERM);
        const auto status = app.waitForExit(20s);
        ASSERT_TRUE(status) << "the app ended";
        if (!displayGone) {
            EXPECT_EQ(*status, 0);
        }
        // The screenshot, and what it is for.
        EXPECT_EQ(test::filesUnder(session.library() / "unsaved"), 2u);
    }
}

// The library cannot be opened: SIGTERM ends the app as the alert's one button, "Quit", would.
TEST(AlertEndingTest, SigtermEndsTheAppWhileTheLibraryCannotBeOpened) {
    DesktopSession session;
    fs::create_directories(session.library());
    std::ofstream(session.database()) << "not a database, and never one";
    test::BackgroundProcess& app = session.launchTavro();
    ASSERT_TRUE(session.waitForControl("Tavro can't open its library", "push button", "Quit"));
    kill(app.pid(), SIGTERM);
    EXPECT_EQ(app.waitForExit(20s), std::optional<int>(1));
}
