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
#include <functional>
#include <ostream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavro;
using tavro::test::DesktopSession;
using tavro::test::filesUnder;

namespace {

// Where the library's screenshots of this month go.
fs::path monthFolder(const DesktopSession& session) {
    return session.library() / "captures" /
           fs::path(TavroPaths::relativeImagePath("x", now(), "png")).parent_path();
}

// Makes this month's folder a link to a folder outside the library, which the library refuses
// to write through: the screenshot is refused as on a full disk.
void linkMonthFolder(const DesktopSession& session, const test::TempFolder& elsewhere) {
    fs::create_directories(monthFolder(session).parent_path());
    fs::create_directory_symlink(elsewhere.path(), monthFolder(session));
}

// An alert of the running app, brought up as a user would; the app is then ended while it is up.
struct Scene {
    const char* label; // as a test name
    // Starts the app and brings the alert up; the app.
    std::function<test::BackgroundProcess*(DesktopSession&, const test::TempFolder& elsewhere)>
        bringUp;
    // What is left on disk once the app has ended, checked.
    std::function<void(const DesktopSession&, const test::TempFolder& elsewhere)> kept;
    int exitStatus = 0;
};

struct Ending {
    const char* label;
    std::function<void(DesktopSession&, test::BackgroundProcess&)> end;
};

const Ending sigterm{"Sigterm", [](DesktopSession&, test::BackgroundProcess& app) {
                         kill(app.pid(), SIGTERM);
                     }};
const Ending sighup{"Sighup", [](DesktopSession&, test::BackgroundProcess& app) {
                        kill(app.pid(), SIGHUP);
                    }};
const Ending displayGone{"TheXServerGoingAway",
                         [](DesktopSession& session, test::BackgroundProcess&) {
                             session.stopDisplay();
                         }};

// The screenshot for a capture on the board is refused, and the library folder can keep it
// neither ("Try Again" or "Discard"); room is freed while the alert is up. The ending keeps it
// for the next start.
const Scene refusedAndNotKept{
    "AddScreenshotRefusedAndNotKept",
    [](DesktopSession& session, const test::TempFolder& elsewhere) {
        Capture capture;
        capture.id = "c-board";
        capture.note = "Checkout total";
        capture.createdAt = capture.updatedAt = 1'700'000'000;
        capture.captureMode = CaptureMode::text;
        fs::create_directories(session.library());
        CaptureStore(session.database(), std::make_shared<NullStoreChangeNotifier>())
            .insert(capture);
        session.completeOnboarding();
        test::BackgroundProcess* app = &session.launchTavro();
        EXPECT_TRUE(session.waitForWindow("^Tavro$"));
        linkMonthFolder(session, elsewhere);
        // A file where the folder for what is kept would go.
        std::ofstream(session.library() / "unsaved");
        EXPECT_TRUE(session.clickControl("Tavro", "list item", "Checkout total"));
        EXPECT_TRUE(session.clickControl("Tavro", "push button", "Add screenshot"));
        EXPECT_TRUE(session.waitForKeyboardGrab());
        session.drag(100, 100, 300, 250);
        EXPECT_TRUE(session.waitForControl("Tavro", "push button", "Discard"));
        fs::remove(session.library() / "unsaved");
        return app;
    },
    [](const DesktopSession& session, const test::TempFolder& elsewhere) {
        // The screenshot, and what it is for.
        EXPECT_EQ(filesUnder(session.library() / "unsaved"), 2u);
        EXPECT_EQ(filesUnder(elsewhere.path()), 0u);
    }};

// The note box's screenshot is refused by the captures folder on saving ("OK"). The ending keeps
// the capture, with its screenshot from memory, for the next start.
const Scene saveRefused{"SaveRefused",
                        [](DesktopSession& session, const test::TempFolder& elsewhere) {
                            fs::create_directories(session.library());
                            linkMonthFolder(session, elsewhere);
                            session.completeOnboarding();
                            test::BackgroundProcess* app = &session.launchTavro();
                            EXPECT_TRUE(session.focusXtermOnceTheBoardIsUp());
                            EXPECT_EQ(session.runTavro({"--capture-region"}), 0);
                            EXPECT_TRUE(session.waitForKeyboardGrab());
                            session.drag(100, 100, 300, 250);
                            EXPECT_TRUE(session.waitForWindow("^Tavro Note$"));
                            const auto box = session.windowsNamed("^Tavro Note$");
                            EXPECT_TRUE(!box.empty() && session.waitForFocus(box.front()));
                            session.type("Kept at the end");
                            session.key("ctrl+Return");
                            EXPECT_TRUE(session.waitForControl("Tavro", "push button", "OK"));
                            return app;
                        },
                        [](const DesktopSession& session, const test::TempFolder& elsewhere) {
                            // The capture's record and its screenshot.
                            EXPECT_EQ(filesUnder(session.library() / "unsaved"), 2u);
                            EXPECT_EQ(filesUnder(elsewhere.path()), 0u);
                        }};

// The library cannot be opened ("Quit"): nothing to keep, and the app ends as its one button
// would end it.
const Scene libraryUnopened{
    "LibraryUnopened",
    [](DesktopSession& session, const test::TempFolder&) {
        fs::create_directories(session.library());
        std::ofstream(session.database()) << "not a database, and never one";
        test::BackgroundProcess* app = &session.launchTavro();
        EXPECT_TRUE(session.waitForControl("Tavro can't open its library", "push button", "Quit"));
        return app;
    },
    [](const DesktopSession&, const test::TempFolder&) {}, 1};

struct Case {
    const Scene* scene;
    const Ending* ending;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.scene->label << ", " << c.ending->label;
}

} // namespace

class AlertEndingTest : public ::testing::TestWithParam<Case> {};

// The app ends within seconds, whatever the alert's buttons, and what the alert is about is kept.
TEST_P(AlertEndingTest, TheAppEndsAndKeepsWhatTheAlertIsAbout) {
    const Case& c = GetParam();
    DesktopSession session;
    test::TempFolder elsewhere;
    test::BackgroundProcess& app = *c.scene->bringUp(session, elsewhere);
    ASSERT_FALSE(HasFailure()) << "the alert is up";
    c.ending->end(session, app);
    const auto status = app.waitForExit(20s);
    ASSERT_TRUE(status) << "the app ended";
    if (c.ending != &displayGone) {
        EXPECT_EQ(*status, c.scene->exitStatus);
    }
    c.scene->kept(session, elsewhere);
}

INSTANTIATE_TEST_SUITE_P(Alerts, AlertEndingTest,
                         ::testing::Values(Case{&refusedAndNotKept, &sigterm},
                                           Case{&refusedAndNotKept, &sighup},
                                           Case{&refusedAndNotKept, &displayGone},
                                           Case{&saveRefused, &sigterm},
                                           Case{&libraryUnopened, &sigterm}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.scene->label) + info.param.ending->label;
                         });
