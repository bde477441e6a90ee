// Pictures of the account tab in each of its states, at the settings window's size and the
// scale the test runs at, for a person to look at.
#include "account/AccountPane.h"
#include "account/AccountSignedInView.h"
#include "account/SyncLogGroup.h"
#include "settings/SettingsView.h"
#include "sync/SyncError.h"
#include "sync/SyncProtocol.h"

#include "ViewPicture.h"

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavro;
using namespace tavro::AccountPaneModel;
using Kind = SyncStatus::Kind;

namespace {

// Times are relative to now(): a status 120 s old matches "Synced 2 min. ago" on every run.
Snapshot signedIn() {
    Snapshot account;
    account.status = {Kind::idle, now() - 120, {}};
    account.statusLine = "Synced 2 min. ago";
    account.me = Person{.id = "00000000-0000-4000-8000-000000000001",
                        .name = "Ada Lovelace",
                        .email = "ada@example.com",
                        .kind = "person"};
    account.workspaces = {{.id = "w1", .name = "Acme", .slug = "acme", .role = "owner"},
                          {.id = "w2", .name = "Side project", .slug = "side", .role = "member"}};
    account.defaultWorkspaceID = "w1";
    account.localCaptureCount = 3;
    account.log = {{3, now() - 30, "error", "Push failed for capture 1a2b3c4d: Server error"},
                   {2, now() - 300, "warn", "Merged the note of capture 9f8e7d6c"},
                   {1, now() - 4000, "info", "Signed in as Ada Lovelace"}};
    return account;
}

} // namespace

// One pane renders each state in turn. The snapshots change step by step, so each picture carries
// over what earlier steps set.
TEST(AccountPaneGallery, EachState) {
    AccountPane pane;
    // Fixed to the settings width and 40 less than its height.
    pane.setFixedSize(SettingsView::width, SettingsView::height - 40);
    pane.show();
    // Waits until the window is exposed before the first picture is saved.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    Snapshot out;
    // Renders the snapshot, then saves it with the "account-" prefix.
    const auto picture = [&](const Snapshot& account, const char* name) {
        pane.render(account);
        test::savePicture(pane, QStringLiteral("account-") + QString::fromLatin1(name));
    };
    picture(out, "signed-out");
    out.pendingCode = DeviceCode{.deviceCode = "d", .userCode = "WDJB-MJHT"};
    // Each signed-out picture changes one thing from the one before: a pending code, then an
    // expired session with an error, then the keyring error, then the no-keyring message.
    picture(out, "code");
    out.pendingCode.reset();
    out.status.kind = Kind::sessionExpired;
    out.signInError = "That code expired. Start again to get a new one.";
    picture(out, "expired-error");
    out.status.kind = Kind::signedOut;
    // Uses the app's own SignInError wording.
    out.signInError = SignInError(SignInError::Code::notStored).what();
    picture(out, "keyring-refused");
    out.signInError.reset();
    out.status.message = SyncStatus::noKeyring;
    picture(out, "no-keyring");

    Snapshot in = signedIn();
    picture(in, "signed-in");
    // The log group stays open for the pictures that follow.
    pane.signedInView()->log()->setOpen(true);
    picture(in, "signed-in-log");
    in.status = {Kind::syncing, {}, {}};
    in.statusLine = "Syncing…";
    // Keeps one workspace. Clearing them later shows the no-workspace picker.
    in.workspaces.resize(1);
    in.localCaptureCount = 1;
    in.log.clear();
    picture(in, "syncing-empty-log");
    in.workspaces.clear();
    picture(in, "no-workspace-left");
    in.status = {Kind::failed, {}, "The service answered 500 Internal Server Error"};
    in.statusLine = "Sync problem — The service answered 500 Internal Server Error";
    in.localCaptureCount = 0;
    picture(in, "failed");
    const auto hostile = nlohmann::json{
        {"message", "line one\nline two \x1B[2J\x07\u202Ereversed " + std::string(4000, 'a')}};
    // The hostile body goes through errorReply, so the picture shows what the app makes of it.
    in.status.message = SyncProtocol::errorReply(500, hostile.dump()).what();
    in.statusLine = "Sync problem \u2014 " + in.status.message;
    picture(in, "failed-hostile-service");
    // A line of a megabyte of what reorders, piles up on a letter or hides, as an earlier
    // release could log it: shown short, and the page no wider than the window.
    std::string hostileLine;
    // Builds the line to at least 2^20 bytes.
    while (hostileLine.size() < (std::size_t(1) << 20))
        hostileLine += "\u202E\u2066a\u0301\u0302\u0303\U000E0041\u200F";
    in.log.insert(in.log.begin(), {4, now() - 5, "warn", hostileLine});
    picture(in, "log-hostile-line");
    // The long line must not make the page wider than the pane.
    EXPECT_LE(pane.signedInView()->minimumSizeHint().width(), pane.width());
    // Removed so the following pictures show the ordinary log.
    in.log.erase(in.log.begin());
    in.signingOut = true;
    in.statusLine = "Signing out…";
    picture(in, "signing-out");
    in.signingOut = false;
    in.status = {Kind::failed,
                 {},
                 "Couldn't sign out: The library is busy: another program is "
                 "writing to it. Try again in a moment."};
    in.statusLine = "Sync problem — " + in.status.message;
    picture(in, "sign-out-failed");

    // The sign-out alert, with and without changes it would lose.
    for (const auto& [lost, name] :
         {std::pair<std::int64_t, const char*>{0, "sign-out"}, {12, "sign-out-changes-lost"}}) {
        // Opens the alert for 0 and then for 12 lost changes.
        pane.confirmSignOut(lost);
        QMessageBox* alert = pane.signOutAlert();
        ASSERT_TRUE(alert);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(alert));
        test::savePicture(*alert, QStringLiteral("account-") + QString::fromLatin1(name));
        alert->reject();
        // Rejecting closes the alert. The loop waits until the pane no longer holds it, so the
        // next confirmation opens a new one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.signOutAlert(); }));
    }
    // Two account names and a count of 2 fill the switch alert.
    pane.confirmAccountSwitch("Mira Test", "Ola Other", 2);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.accountSwitchAlert()));
    test::savePicture(*pane.accountSwitchAlert(), QStringLiteral("account-another-person"));
}
