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

// An agent writes the note while the user's typing waits behind another program's lock. A rewrite
// the typing falls inside gives way whole to the typed text and is kept in a comment naming the
// agent; four hundred scattered changes to a long note and a word typed twenty lines down are all
// kept.
TEST(NotePaneSyncTest, AnAgentsWriteMeetingTypingKeepsOneWritersTextAndEveryChangeApart) {
    struct Case {
        std::string before, typed, agents;
        int right, down;
        std::string stored, kept; // `kept`: what a comment keeps, "" for none
    };
    const std::string save = "The save button does nothing on the checkout page.",
                      rewrite = "Summary: clicking Save at checkout has no effect.";
    std::string longNote = "Checkout log\n", changed;
    for (int line = 1; longNote.size() < 99'000; ++line)
        longNote += "step " + std::to_string(10'000 + line) + " saves the cart\n";
    changed = longNote;
    // A capital in every fourth line from the fortieth on: 400 places, none near the typing.
    for (size_t at = 0, line = 0, places = 0; places < 400; at = changed.find('\n', at) + 1, ++line)
        if (line >= 40 && line % 4 == 0)
            changed[at] = 'S', ++places;
    std::vector<Case> cases{
        {save, " when logged in", rewrite, 28, 0,
         "The save button does nothing when logged in on the checkout page.",
         rewrite.substr(0, rewrite.size() - 1)},
        {longNote, "urgent ", changed, 0, 20, "", ""},
    };
    const std::string lineAfter20 = "step 10020 saves the cart\n";
    cases[1].stored = changed;
    cases[1].stored.insert(changed.find(lineAfter20), "urgent ");

    DesktopSession session;
    std::filesystem::create_directories(session.library());
    CaptureStore other(session.database(), std::make_shared<NullStoreChangeNotifier>());
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        ids.push_back(makeUUID());
        other.insert({.id = ids.back(),
                      .createdAt = now(),
                      .note = c.before,
                      .captureMode = CaptureMode::text});
    }
    session.completeOnboarding();
    session.launchTavro();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string& id = ids[i];
        const auto note = [&] {
            return other.capture(id)->note;
        };
        SCOPED_TRACE(c.typed);
        if (i > 0)
            ASSERT_TRUE(session.clickControl("Tavro", "push button", "Back to board"));
        ASSERT_TRUE(session.clickControl("Tavro", "list item",
                                         c.before.substr(0, c.before.find('\n')), 20s));
        ASSERT_TRUE(session.focusControl("Tavro", "text", "Note"));
        other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
        session.key("ctrl+Home");
        if (c.down > 0)
            session.xdotool({"key", "--repeat", std::to_string(c.down), "Down"});
        if (c.right > 0)
            session.xdotool({"key", "--repeat", std::to_string(c.right), "Right"});
        session.type(c.typed);
        // Past the autosave's pause, its write waits for the lock.
        EXPECT_TRUE(DesktopSession::holdsFor([&] { return note() == c.before; }, 1500ms));
        other.db().execute("UPDATE captures SET note = ? WHERE id = ?;", {c.agents, id});
        other.recordActivity(id, "updated", "note", "Agent Smith", makeUUID(), now());
        other.db().executeRaw("COMMIT;");
        EXPECT_TRUE(DesktopSession::waitUntil([&] { return note() == c.stored; }, 20s))
            << note().substr(0, 200);
        const auto kept = [&] {
            std::vector<Comment> comments = other.comments(id);
            return comments.size() == 1 && comments[0].isConflict() &&
                   comments[0].author == "Agent Smith" &&
                   comments[0].body.find(c.kept) != std::string::npos;
        };
        if (!c.kept.empty())
            EXPECT_TRUE(DesktopSession::waitUntil(kept, 10s));
        else
            EXPECT_TRUE(other.comments(id).empty());
    }
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return session.controlText("Tavro", "text", "Note") == cases.back().stored; }, 10s));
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
