// A note edited on another computer while the detail pane has it open here, in the real app
// against the stand-in of the web service, with a private keyring on a session bus of its own.
#include "DesktopSession.h"
#include "SyncedComputer.h"

#include "PrivateKeyring.h"
#include "SyncService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tavro;
using namespace tavro::test;

namespace {

// Runs a sign-in and approves the code it asks for.
void signIn(SyncService& service, const std::function<ProcessResult()>& run) {
    const auto codes = service.inspect("device-codes").size();
    auto signingIn = std::async(std::launch::async, run);
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return service.inspect("device-codes").size() > codes; }, 10s));
    service.approve();
    const auto result = signingIn.get();
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

std::optional<Capture> storedCapture(SyncedComputer& computer, const std::string& id) {
    std::optional<Capture> capture;
    computer.withStore([&](CaptureStore& store) { capture = store.capture(id); });
    return capture;
}

} // namespace

// The other computer's note reaches the service first; the user's, typed meanwhile in the pane,
// meets it there and is kept as a conflict comment, and the library takes the service's note with
// the service's earlier time. The pane then shows that note, and a word typed after it is a change
// to it: the other computer's edit stays on both computers and the service.
TEST(NotePaneSyncTest, AfterAConflictThePaneShowsTheStoredNoteAndTypingKeepsTheOtherEdit) {
    PrivateKeyring keyring;
    SyncService service;
    service.configure({{"device_interval", 1}});
    ScopedEnv api{"TAVRO_API_URL", service.baseURL()};
    DesktopSession session;
    SyncedComputer other{TAVRO_SYNC_DRIVER};
    signIn(service, [&] { return other.drive("sign-in"); });
    const std::string id = other.capture("Checkout fails", {});
    ASSERT_EQ(other.drive("sync").exitCode, 0);
    // The app's library signs in last: the keyring holds its token until the app has read it,
    // as it starts; the other computer's runs take theirs back out.
    fs::create_directories(session.library());
    {
        ScopedEnv home{"TAVRO_HOME", session.library().string()};
        signIn(service, [] { return ProcessRunner::run({TAVRO_SYNC_DRIVER, "sign-in"}); });
    }
    // Without an event stream the app learns of the other computer's push only by its own.
    service.inject({.route = "/v1/events*", .status = 503, .count = -1});

    session.completeOnboarding();
    session.useSessionBus(std::getenv("DBUS_SESSION_BUS_ADDRESS"));
    session.launchTavro({}, {"TAVRO_API_URL=" + service.baseURL()});
    const auto here = [&] {
        for (const Capture& capture : session.storedCaptures())
            if (capture.id == id)
                return std::optional(capture);
        return std::optional<Capture>();
    };
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return here().has_value(); }, 20s));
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
        [&] { return here() && here()->note == "Checkout fails after signing in"; }, 10s));
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return here() && here()->note == theirs; }, 20s))
        << "the app's push meets the other computer's note";
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return session.controlText("Tavro", "text", "Note") == theirs; }, 10s));
    session.screenshot("note-pane-after-conflict");

    session.key("ctrl+End");
    session.type(" again");
    const std::string typed = theirs + " again";
    EXPECT_TRUE(DesktopSession::waitUntil(
        [&] { return service.inspect("state")["tables"]["captures"][id]["note"] == typed; }, 20s));
    ASSERT_EQ(other.drive("sync").exitCode, 0);
    EXPECT_EQ(storedCapture(other, id)->note, typed);
    EXPECT_EQ(here()->note, typed);
}
