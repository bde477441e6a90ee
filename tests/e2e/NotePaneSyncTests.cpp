#include "DesktopSession.h"
#include "PrivateKeyring.h"
#include "SyncService.h"
#include "SyncedComputer.h"

#include <gtest/gtest.h>

#include <future>

using namespace std::chrono_literals;
using namespace tavro;
using namespace tavro::test;

// Another computer's note (tavro-sync-driver) is there first: the note typed meanwhile becomes a
// conflict comment, and the library takes the service's note and its earlier time.
TEST(NotePaneSyncTest, AfterAConflictThePaneShowsTheStoredNoteAndTypingKeepsTheOtherEdit) {
    PrivateKeyring keyring;
    SyncService service;
    ScopedEnv api{"TAVRO_API_URL", service.baseURL()};
    DesktopSession session;
    SyncedComputer other{TAVRO_SYNC_DRIVER};
    const auto signIn = [&](std::function<ProcessResult()> run) {
        const auto codes = service.inspect("device-codes").size();
        auto signingIn = std::async(std::launch::async, std::move(run));
        EXPECT_TRUE(DesktopSession::waitUntil(
            [&] { return service.inspect("device-codes").size() > codes; }, 10s));
        service.approve();
        EXPECT_EQ(signingIn.get().exitCode, 0);
    };
    signIn([&] { return other.drive("sign-in"); });
    const std::string id = other.capture("Checkout fails", {});
    ASSERT_EQ(other.drive("sync").exitCode, 0);
    // Signed in last, the app's token stays in the keyring for the app to read as it starts.
    std::filesystem::create_directories(session.library());
    {
        ScopedEnv home{"TAVRO_HOME", session.library().string()};
        signIn([] { return ProcessRunner::run({TAVRO_SYNC_DRIVER, "sign-in"}); });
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
