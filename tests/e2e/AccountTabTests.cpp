// The settings window's account tab in the real program, against the stand-in of the web service
// and a private keyring, driven from the keyboard (each control reached by its accessible name):
// signing in with the code the pane shows,
// syncing a capture made in the app, the sync log, and signing out.
#include "DesktopSession.h"

#include "model/Uuid.h"
#include "platform/Keychain.h"
#include "store/CaptureStore.h"

#include "PrivateKeyring.h"
#include "SyncService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavro;
using tavro::test::DesktopSession;

namespace {

// Each call opens a new store on the session's database, so every check reads what is on disk at
// that moment. The library folder is created first so the store has a folder for its file on a
// fresh session.
std::unique_ptr<CaptureStore> openStore(const DesktopSession& session) {
    fs::create_directories(session.library());
    return std::make_unique<CaptureStore>(session.database(),
                                          std::make_shared<NullStoreChangeNotifier>());
}

// An empty optional is read as signed out. The sign-in and sign-out waits below poll this on a
// fresh store each time.
std::optional<std::string> signedInUser(const DesktopSession& session) {
    return openStore(session)->currentUserID();
}

// Creation and update share one timestamp, and the id is a fresh UUID, so captures made by
// separate calls never collide.
Capture textCapture(const std::string& note) {
    Capture capture;
    capture.id = makeUUID();
    capture.createdAt = capture.updatedAt = now();
    capture.note = note;
    capture.captureMode = CaptureMode::text;
    return capture;
}

void press(const DesktopSession& session, const std::string& keys) {
    session.key(keys);
}

// Default window for pressButton, and the title the settings checks look for.
const std::string settingsTitle = "Tavro Settings";

// Gives the button named `name` the focus and presses Space on it.
void pressButton(const DesktopSession& session, const std::string& name,
                 const std::string& window = settingsTitle,
                 const std::string& role = "push button") {
    // An ASSERT inside a void helper returns only from the helper, so the test goes on after a
    // failed focus. The control's name is printed to tell which one was not found.
    ASSERT_TRUE(session.focusControl(window, role, name)) << name;
    press(session, "space");
}

} // namespace

// One session runs the whole account life cycle in order. Each step relies on the state the one
// before left, so the steps cannot be reordered or run alone.
TEST(AccountTabTest, SignsInSyncsShowsTheLogAndSignsOutKeepingLocalCaptures) {
    test::PrivateKeyring keyring;
    test::SyncService service;
    service.configure({{"device_interval", 1}});
    DesktopSession session;
    session.completeOnboarding();
    Capture local = textCapture("Filed before signing in");
    // Written straight to the store before the app runs, so this capture belongs to no account; at
    // the end it must outlive the sign-out.
    openStore(session)->insert(local);

    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Without the variable the assert stops the test before anything is launched.
    ASSERT_TRUE(bus) << "runs on a session bus of its own";
    session.useSessionBus(bus);
    // TAVRO_API_URL points the app at the service's base URL. BROWSER names the `true` command, so
    // any attempt to open a browser page ends at once.
    session.launchTavro({}, {"TAVRO_API_URL=" + service.baseURL(), "BROWSER=true"});
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    auto settings = session.openSettingsFromBoard();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(session.clickControl(settingsTitle, "page tab", "Account"));
    session.screenshot("account-signed-out");

    pressButton(session, "Sign in…");
    // Pressing the button makes the app ask the service for a device code; the wait ends once the
    // service has recorded one.
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return !service.inspect("device-codes").empty(); }, 10s));
    session.screenshot("account-code");
    const auto codes = service.inspect("device-codes");
    // The newest recorded code is the one the pane shows, and approving it on the service
    // completes the sign-in.
    const std::string userCode = codes.back()["user_code"];
    // The first pass after signing in fails, so that the log has a line to show.
    service.inject({.route = "/v1/sync*", .status = 500, .body = "down for a moment"});
    // The failure is injected before the approval, so the first sync pass after sign-in meets the
    // 500.
    service.approve(userCode);
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return signedInUser(session).has_value(); }, 15s));
    EXPECT_EQ(*signedInUser(session), test::SyncService::userID);
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return !openStore(session)->syncLog(60).empty(); }, 15s));
    // The first entry of the log must be the error from that injected failure.
    const auto line = openStore(session)->syncLog(60).front();
    EXPECT_EQ(line.level, "error");
    session.screenshot("account-signed-in");

    // A capture made in the app now is filed in the workspace, and "Sync now" sends it.
    EXPECT_EQ(session.runTavro({"--new-issue"}), 0);
    ASSERT_TRUE(session.waitForWindow("^Tavro Note$"));
    // Keys typed before the note window has the focus would go to another window.
    ASSERT_TRUE(session.waitForFocus(session.windowsNamed("^Tavro Note$").front()));
    session.type("Made after signing in");
    session.key("ctrl+Return");
    std::optional<Capture> made;
    // ctrl+Return files the note; the loop polls the stored captures for its text and keeps the
    // last match.
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] {
            for (const Capture& capture : session.storedCaptures())
                if (capture.note == "Made after signing in")
                    made = capture;
            return made.has_value();
        },
        5s));
    // The new capture is filed in the workspace of the account just signed in.
    EXPECT_EQ(made->workspaceID, test::SyncService::workspaceID);

    // A new settings window.
    EXPECT_TRUE(session.activate(*settings));
    // The settings window is activated first so that alt+F4 closes it and not the note or the
    // board.
    press(session, "alt+F4");
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] { return session.windowsNamed("^Tavro Settings$").empty(); }, 5s));
    settings = session.openSettingsFromBoard();
    ASSERT_TRUE(settings);
    ASSERT_TRUE(session.clickControl(settingsTitle, "page tab", "Account"));
    // Read before the press, so the wait below succeeds only once this press has written a new
    // value.
    const auto lastSync = openStore(session)->syncMeta("last_sync");
    pressButton(session, "Sync now");
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return openStore(session)->syncMeta("last_sync") != lastSync; }, 15s));
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return service.inspect("state")["tables"]["captures"].contains(made->id); }, 15s));
    session.screenshot("account-synced");

    // The log's disclosure appears as a check box, so the role is passed in place of the default
    // push button.
    pressButton(session, "Sync log", settingsTitle, "check box"); // a disclosure
    session.screenshot("account-log");

    pressButton(session, "Sign out…");
    // The question mark is escaped because the title is matched as a regular expression.
    ASSERT_TRUE(session.waitForWindow("^Sign out of Tavro\\?$", 5s));
    ASSERT_TRUE(session.waitForFocus(session.windowsNamed("^Sign out of Tavro\\?$").front()));
    session.screenshot("account-sign-out-alert");
    EXPECT_TRUE(signedInUser(session).has_value()) << "nothing happens before the answer";
    // The confirmation's button is looked up in the alert's window, by its title.
    pressButton(session, "Sign Out", "Sign out of Tavro?");
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return !signedInUser(session); }, 10s));
    session.screenshot("account-signed-out-again");
    // The capture filed before sign-in must remain; the one filed in the account's workspace must
    // not.
    const auto kept = session.storedCaptures();
    EXPECT_TRUE(std::ranges::any_of(kept, [&](const Capture& c) { return c.id == local.id; }));
    EXPECT_FALSE(std::ranges::any_of(kept, [&](const Capture& c) { return c.id == made->id; }))
        << "the workspace's captures leave with the account";
}

// Another person signs in after the service ended the first one's session, an edit of theirs not
// sent: agreed to lose it, the board holds the second's workspace and never-synced captures only.
TEST(AccountTabTest, AnotherPersonsSignInShowsTheBoardOfTheirsAlone) {
    test::PrivateKeyring keyring;
    test::SyncService service;
    service.configure({{"device_interval", 1}});
    // The second account's workspace, used for its capture below and for the account set up later.
    const std::string theirWorkspace = "20000000-0000-4000-8000-000000000002";
    const std::string first = makeUUID();
    // Both captures reach the service as if from another device: one in the first account's
    // workspace, one in the second's.
    service.writeAsOtherDevice("captures", {{"id", first},
                                            {"workspace_id", test::SyncService::workspaceID},
                                            {"note", "Seen by the first person"}});
    service.writeAsOtherDevice("captures", {{"id", makeUUID()},
                                            {"workspace_id", theirWorkspace},
                                            {"note", "Filed by the second person"}});
    // A token issued by the service is stored under "session", so the app starts already signed
    // in.
    ASSERT_TRUE(Keychain::write(service.issueToken(), "session"));
    DesktopSession session;
    session.completeOnboarding();
    openStore(session)->insert(textCapture("Filed before signing in"));
    session.useSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    session.launchTavro({}, {"TAVRO_API_URL=" + service.baseURL(), "BROWSER=true"});
    ASSERT_TRUE(session.waitForWindow("^Tavro$"));
    ASSERT_TRUE(session.waitForControl("Tavro", "list item", "Seen by the first person", 20s));
    // The edit goes straight into the store, and the token expires right after, so no sync sends
    // it.
    auto edited = *openStore(session)->rawCapture(first);
    edited.note = "Edited by the first person";
    openStore(session)->update(edited);
    service.expireToken();

    ASSERT_TRUE(session.openSettingsFromBoard());
    ASSERT_TRUE(session.clickControl(settingsTitle, "page tab", "Account"));
    pressButton(session, "Sync now");
    // With the token expired, the sync fails and the pane falls back to offering sign-in.
    ASSERT_TRUE(session.waitForControl(settingsTitle, "push button", "Sign in…", 15s));
    // From here the service answers as a different user whose only workspace is theirWorkspace.
    service.control("account",
                    {{"user", {{"id", test::SyncService::otherUserID}, {"name", "Ola Other"}}},
                     {"workspaces", {{{"id", theirWorkspace}, {"name", "Ola"}, {"slug", "o"}}}}});
    pressButton(session, "Sign in…");
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return !service.inspect("device-codes").empty(); }, 10s));
    service.approve();
    // A different user than before brings up a confirmation titled with the new account's name,
    // which must be accepted.
    ASSERT_TRUE(session.waitForWindow("^Sign in as Ola Other\\?$", 15s));
    pressButton(session, "Sign In", "Sign in as Ola Other?");

    ASSERT_TRUE(session.waitForControl("Tavro", "list item", "Filed by the second person", 20s));
    EXPECT_TRUE(session.control("Tavro", "list item", "Filed before signing in"));
    EXPECT_FALSE(session.control("Tavro", "list item", "Edited by the first person"));
    // The service still holds the original text, so the unsent edit was dropped.
    EXPECT_EQ(service.inspect("state")["tables"]["captures"][first]["note"],
              "Seen by the first person")
        << "the first person's edit never went out under the second person's name";
    // The board is brought to the front so the screenshot shows it.
    ASSERT_TRUE(session.activate(session.windowsNamed("^Tavro$").front()));
    session.screenshot("board-after-another-persons-sign-in");
}
