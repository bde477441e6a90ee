/*
 * Tests the single-instance handshake inside a temporary XDG_RUNTIME_DIR. start takes the lock and
 * returns a Role, and listen then opens the socket. A copy that finds the lock held but nobody
 * listening is left unanswered. A copy that starts after the first listens hands its request over,
 * and the request is emitted through `requested`. A stale socket file from a copy that ended does
 * not stop the next one. A request line naming a different library is answered with the running
 * library's path instead of being taken.
 */
#include "desktop/SingleInstance.h"

#include "TempLibrary.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

using namespace tavro;
using tavro::test::ScopedEnv;
using tavro::test::TempFolder;

namespace {

// The members must stay in this order: the folder exists before the variable points at it, and on
// teardown the variable is restored before the folder goes.
struct RuntimeFolder {
    TempFolder folder;
    ScopedEnv runtime{"XDG_RUNTIME_DIR", folder.path().string()};
};

} // namespace

TEST(SingleInstanceTest, ACopyStartingWhileAnotherStartsNeitherRunsNorTakesItsSocket) {
    RuntimeFolder runtime;
    SingleInstance first;
    ASSERT_EQ(first.start(AppRequest::Kind::reopen, 0), SingleInstance::Role::primary);

    // The first copy is still starting: it holds the lock but does not listen yet.
    SingleInstance second;
    // `first` holds the lock but has not called listen yet, so this start gets no answer and must
    // report unanswered rather than primary.
    EXPECT_EQ(second.start(AppRequest::Kind::captureRegion, 200), SingleInstance::Role::unanswered);
    // A copy that is not primary must not take over the socket.
    EXPECT_FALSE(second.listen());

    ASSERT_TRUE(first.listen());
    QSignalSpy requested(&first, &SingleInstance::requested);
    std::atomic<int> role{-1};
    // The late copy runs on its own thread because the main thread has to keep running the event
    // loop in qWaitFor for `first` to answer it.
    std::thread third([&] {
        SingleInstance late;
        // Stored as an int in an atomic so the main thread can poll it; -1 means start has not
        // returned yet.
        role = int(late.start(AppRequest::Kind::newIssue, 5000));
    });
    // Wait up to 8000 ms for the late copy's start to return.
    EXPECT_TRUE(QTest::qWaitFor([&] { return role != -1; }, 8000));
    third.join();
    EXPECT_EQ(role, int(SingleInstance::Role::handedOver));
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].value<AppRequest::Kind>(), AppRequest::Kind::newIssue);
}

TEST(SingleInstanceTest, TheLockOfACopyThatEndedIsFreeAndItsSocketIsReplaced) {
    RuntimeFolder runtime;
    {
        // This copy is destroyed at the closing brace, which frees the lock before `next` starts.
        SingleInstance gone;
        ASSERT_EQ(gone.start(AppRequest::Kind::reopen, 0), SingleInstance::Role::primary);
        ASSERT_TRUE(gone.listen());
    }
    // A crashed app leaves its socket file behind.
    std::ofstream(SingleInstance::socketPath().toStdString()) << "left";

    SingleInstance next;
    // Both the freed lock and the leftover socket file must be dealt with for this copy to become
    // primary and listen again.
    EXPECT_EQ(next.start(AppRequest::Kind::reopen, 0), SingleInstance::Role::primary);
    EXPECT_TRUE(next.listen());
}

// The running app takes a request for its own library however it is spelled, or naming none (an
// older start); for another library it takes nothing and names its own.
TEST(SingleInstanceTest, ARequestForAnotherLibraryIsRefusedNamingTheRunningOne) {
    RuntimeFolder runtime;
    TempFolder libraries;
    const std::string ours = (libraries.path() / "ours").string();
    std::filesystem::create_directories(ours);
    const ScopedEnv home("TAVRO_HOME", ours);
    SingleInstance running;
    ASSERT_EQ(running.start(AppRequest::Kind::reopen, 0), SingleInstance::Role::primary);
    ASSERT_TRUE(running.listen());
    QSignalSpy requested(&running, &SingleInstance::requested);
    // Each request line is "--new-issue", then an optional tab and library path, then a newline.
    // Our own path with a trailing slash and a line with no path both get "ok\n". A sibling folder
    // ending in "-theirs" gets "library\t" plus our path.
    for (const auto& [library, answer] : {std::pair{"\t" + ours + "/", std::string("ok\n")},
                                          {std::string(), "ok\n"},
                                          {"\t" + ours + "-theirs", "library\t" + ours + "\n"}}) {
        std::string got;
        std::atomic<bool> done{false};
        // The client runs on a thread because the main thread must run the event loop that serves
        // the socket.
        std::thread later([&, line = "--new-issue" + library + "\n"] {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::socketPath());
            socket.waitForConnected(2000);
            socket.write(QByteArray::fromStdString(line));
            // The client reads until two seconds pass with no data, so `got` holds the whole
            // answer once the server has finished writing.
            while (socket.waitForReadyRead(2000))
                got += socket.readAll().toStdString();
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 8000));
        later.join();
        EXPECT_EQ(got, answer) << library;
    }
    // Only the two accepted lines reach the signal; the refused one emits nothing.
    EXPECT_EQ(requested.count(), 2);
}
