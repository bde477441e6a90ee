#include "DesktopSession.h"
#include "PrivateKeyring.h"
#include "SyncService.h"
#include "SyncedComputer.h"
#include "model/Uuid.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>

using namespace std::chrono_literals;
using namespace tavro;
using namespace tavro::test;

namespace {

// Signs `run` in at the service, approving its code once it asks.
void signIn(SyncService& service, std::function<ProcessResult()> run) {
    const auto codes = service.inspect("device-codes").size();
    auto signingIn = std::async(std::launch::async, std::move(run));
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return service.inspect("device-codes").size() > codes; }, 10s));
    service.approve();
    EXPECT_EQ(signingIn.get().exitCode, 0);
}

} // namespace

// Another computer's note (tavro-sync-driver) is there first: the note typed meanwhile becomes a
// conflict comment, and the library takes the service's note and its earlier time.
TEST(NotePaneSyncTest, AfterAConflictThePaneShowsTheStoredNoteAndTypingKeepsTheOtherEdit) {
    PrivateKeyring keyring;
    SyncService service;
    ScopedEnv api{"TAVRO_API_URL", service.baseURL()};
    DesktopSession session;
    SyncedComputer other{TAVRO_SYNC_DRIVER};
    signIn(service, [&] { return other.drive("sign-in"); });
    const std::string id = other.capture("Checkout fails", {});
    ASSERT_EQ(other.drive("sync").exitCode, 0);
    // Signed in last, the app's token stays in the keyring for the app to read as it starts.
    std::filesystem::create_directories(session.library());
    {
        ScopedEnv home{"TAVRO_HOME", session.library().string()};
        signIn(service, [] { return ProcessRunner::run({TAVRO_SYNC_DRIVER, "sign-in"}); });
    }
    // Without an event stream the app meets the other computer's note only when it pushes.
    service.inject({.route = "/v1/events*", .status = 503, .count = -1});
    session.completeOnboarding();
    session.useSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    session.launchTavro({}, {"TAVRO_API_URL=" + service.baseURL()});
    const auto noteHere = [&] {
        return session.waitForOneCapture(0ms).value_or(Capture()).note;
    };
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return !noteHere().empty(); }, 20s));
    ASSERT_TRUE(session.clickControl("Tavro", "list item", "Checkout fails"));
    ASSERT_TRUE(session.focusControl("Tavro", "text", "Note"));
    const std::string theirs = "Checkout fails on the second try";
    other.withStore([&](CaptureStore& store) {
        Capture capture = *store.capture(id);
        capture.note = theirs;
        store.update(capture);
    });
    ASSERT_EQ(other.drive("sync").exitCode, 0);
    session.key("ctrl+End");
    session.type(" after signing in");
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] { return noteHere() == "Checkout fails after signing in"; }, 10s));
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return noteHere() == theirs; }, 20s));
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return session.controlText("Tavro", "text", "Note") == theirs; }, 10s));
    session.key("ctrl+End");
    session.type(" again");
    const std::string again = theirs + " again";
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return service.inspect("state")["tables"]["captures"][id]["note"] == again; }, 20s));
    ASSERT_EQ(other.drive("sync").exitCode, 0);
    other.withStore([&](CaptureStore& store) { EXPECT_EQ(store.capture(id)->note, again); });
    EXPECT_EQ(noteHere(), again);
}

// Another program holds the write lock; a pause after each batch of keys makes it a write of its
// own, queued. Each write makes only what was typed since the one before, on the other's change.
TEST(NotePaneSyncTest, WritesQueuedBehindAnotherProgramsLockMakeEachChangeOnce) {
    DesktopSession session;
    std::filesystem::create_directories(session.library());
    CaptureStore other(session.database(), std::make_shared<NullStoreChangeNotifier>());
    const std::string before = "total error error app", id = "c0000001-0000-4000-8000-000000000001";
    other.insert({.id = id, .createdAt = now(), .note = before, .captureMode = CaptureMode::text});
    const auto note = [&] {
        return other.capture(id)->note;
    };
    session.completeOnboarding();
    session.launchTavro();
    ASSERT_TRUE(session.clickControl("Tavro", "list item", before, 20s));
    ASSERT_TRUE(session.focusControl("Tavro", "text", "Note"));
    other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
    for (const auto& [at, typed] : {std::pair{"12", "does "}, {"11", "s"}, {"99", " now"}}) {
        session.key("ctrl+Home");
        session.xdotool({"key", "--repeat", at, "Right"});
        session.type(typed);
        EXPECT_TRUE(DesktopSession::holdsFor([&] { return note() == before; }, 1500ms));
    }
    other.db().execute("UPDATE captures SET note = ? WHERE id = ?;", {"big " + before, id});
    other.db().executeRaw("COMMIT;");
    const std::string written = "big total errors does error app now";
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return note() == written; }, 20s)) << note();
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return session.controlText("Tavro", "text", "Note") == written; }, 10s));
}

// The service refuses an edit of the capture the pane shows, with a reason of a megabyte of what
// reorders, piles up on a letter or hides: the app keeps answering while the pane shows the
// comment that keeps the edit, the sync log page stays as wide as its window, and an ending ends
// the app.
TEST(NotePaneSyncTest, AMegabyteOfRefusalIsShownShortWhileTheAppAnswers) {
    PrivateKeyring keyring;
    SyncService service;
    DesktopSession session;
    const std::string id = makeUUID(), settings = "Tavro Settings";
    service.writeAsOtherDevice(
        "captures",
        {{"id", id}, {"workspace_id", SyncService::workspaceID}, {"note", "Checkout fails"}});
    std::filesystem::create_directories(session.library());
    {
        ScopedEnv api{"TAVRO_API_URL", service.baseURL()};
        ScopedEnv home{"TAVRO_HOME", session.library().string()};
        signIn(service, [] { return ProcessRunner::run({TAVRO_SYNC_DRIVER, "sign-in"}); });
    }
    session.completeOnboarding();
    session.useSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    auto& app = session.launchTavro({}, {"TAVRO_API_URL=" + service.baseURL()});
    std::string reason = "Refused ";
    while (reason.size() < (std::size_t(1) << 20))
        reason += "\u202E\u2066a\u0301\u0302\u0303\U000E0041\u200F\u061C\uFEFF";
    service.control("reject", {{"id", id}, {"reason", reason}, {"retry", false}});
    ASSERT_TRUE(session.clickControl("Tavro", "list item", "Checkout fails", 20s));
    ASSERT_TRUE(session.focusControl("Tavro", "text", "Note"));
    session.key("ctrl+End");
    session.type(" on the second try");

    EXPECT_TRUE(session.waitForControl("Tavro", "list", "Comments (1)", 30s));
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return session.controlText("Tavro", "text", "Note") == "Checkout fails"; }, 20s));
    session.screenshot("refusal-pane");
    const auto frame = session.windowFrame(*session.openSettingsFromBoard());
    ASSERT_TRUE(session.clickControl(settings, "page tab", "Account"));
    ASSERT_TRUE(session.focusControl(settings, "check box", "Sync log")); // a disclosure
    session.key("space");
    EXPECT_TRUE(
        session.waitForControl(settings, "label",
                               "captures " + id.substr(28) +
                                   ": the service's values are back; yours are kept in a comment"));
    EXPECT_EQ(session.windowFrame(session.windowsNamed("^" + settings + "$").at(0)), frame);
    session.screenshot("refusal-sync-log");
    ::kill(app.pid(), SIGTERM);
    EXPECT_TRUE(app.waitForExit(10s)) << "an ending ends it";
}
