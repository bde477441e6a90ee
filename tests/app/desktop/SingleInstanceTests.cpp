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
    EXPECT_EQ(second.start(AppRequest::Kind::captureRegion, 200), SingleInstance::Role::unanswered);
    EXPECT_FALSE(second.listen());

    ASSERT_TRUE(first.listen());
    QSignalSpy requested(&first, &SingleInstance::requested);
    std::atomic<int> role{-1};
    std::thread third([&] {
        SingleInstance late;
        role = int(late.start(AppRequest::Kind::newIssue, 5000));
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return role != -1; }, 8000));
    third.join();
    EXPECT_EQ(role, int(SingleInstance::Role::handedOver));
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].value<AppRequest::Kind>(), AppRequest::Kind::newIssue);
}

TEST(SingleInstanceTest, TheLockOfACopyThatEndedIsFreeAndItsSocketIsReplaced) {
    RuntimeFolder runtime;
    {
        SingleInstance gone;
        ASSERT_EQ(gone.start(AppRequest::Kind::reopen, 0), SingleInstance::Role::primary);
        ASSERT_TRUE(gone.listen());
    }
    // A crashed app leaves its socket file behind.
    std::ofstream(SingleInstance::socketPath().toStdString()) << "left";

    SingleInstance next;
    EXPECT_EQ(next.start(AppRequest::Kind::reopen, 0), SingleInstance::Role::primary);
    EXPECT_TRUE(next.listen());
}

// A later start names its library: the running app takes the request for its own library, however
// it is spelled, and for a start that names none; for another library it takes nothing and says
// which library it runs.
TEST(SingleInstanceTest, ARequestForAnotherLibraryIsRefusedNamingTheRunningOne) {
    RuntimeFolder runtime;
    TempFolder libraries;
    std::filesystem::create_directories(libraries.path() / "ours");
    const ScopedEnv home("TAVRO_HOME", (libraries.path() / "ours").string());
    SingleInstance running;
    ASSERT_EQ(running.start(AppRequest::Kind::reopen, 0), SingleInstance::Role::primary);
    ASSERT_TRUE(running.listen());
    QSignalSpy requested(&running, &SingleInstance::requested);
    const std::string ours = (libraries.path() / "ours").string();
    const struct {
        std::string line;
        std::string answer;
    } cases[] = {
        {"--new-issue\t" + ours + "\n", "ok\n"},
        {"--new-issue\t" + ours + "/\n", "ok\n"},
        {"--new-issue\t" + libraries.path().string() + "/./ours\n", "ok\n"},
        {"--new-issue\n", "ok\n"},
        {"--new-issue\t" + libraries.path().string() + "/theirs\n", "library\t" + ours + "\n"},
    };
    int taken = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string answer;
        std::atomic<bool> done{false};
        std::thread later([&] {
            QLocalSocket socket;
            socket.connectToServer(SingleInstance::socketPath());
            if (socket.waitForConnected(2000)) {
                socket.write(QByteArray::fromStdString(c.line));
                socket.waitForBytesWritten(2000);
                while (socket.waitForReadyRead(2000))
                    answer += socket.readAll().toStdString();
            }
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 8000));
        later.join();
        EXPECT_EQ(answer, c.answer);
        taken += c.answer == "ok\n";
        EXPECT_EQ(requested.count(), taken);
    }
}
