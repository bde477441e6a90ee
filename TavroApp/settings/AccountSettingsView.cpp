/*
 * Wires the settings window's account tab. Each request signal from AccountPane goes straight to
 * an Account slot, and Account's change signals redraw the pane from a fresh snapshot. Signing out
 * takes two steps: asking first has the account count the changes that would be lost, and only the
 * pane's confirmation calls signOut. An account-switch question is put up when the account asks
 * for it, and once more just after construction.
 */
#include "settings/AccountSettingsView.h"

#include "account/Account.h"
#include "account/AccountPane.h"

#include <QVBoxLayout>

namespace tavro {

namespace {

// Copies every value the pane shows out of the account at the moment of a refresh, so the pane
// renders from this copy rather than reading the account.
AccountPaneModel::Snapshot snapshot(const Account& account) {
    AccountPaneModel::Snapshot state;
    state.status = account.status();
    state.statusLine = account.statusLine();
    state.me = account.me();
    state.workspaces = account.workspaces();
    state.localCaptureCount = account.localCaptureCount();
    state.pendingCode = account.pendingCode();
    state.signInError = account.signInError();
    state.log = account.log();
    state.defaultWorkspaceID = account.defaultWorkspaceID();
    state.signingOut = account.isSigningOut();
    return state;
}

} // namespace

AccountSettingsView::AccountSettingsView(Account& account, QWidget* parent)
    : QWidget(parent)
    , account_(account) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pane_ = new AccountPane(this);
    layout->addWidget(pane_);

    connect(pane_, &AccountPane::signInRequested, &account_, &Account::signIn);
    connect(pane_, &AccountPane::cancelSignInRequested, &account_, &Account::cancelSignIn);
    connect(pane_, &AccountPane::openApprovalRequested, &account_, &Account::openApproval);
    connect(pane_, &AccountPane::createAccountRequested, &account_, &Account::openSignUp);
    connect(pane_, &AccountPane::openWebAppRequested, &account_, &Account::openWebApp);
    connect(pane_, &AccountPane::syncNowRequested, &account_, &Account::syncNow);
    connect(pane_, &AccountPane::moveRequested, &account_, &Account::adoptLocalCaptures);
    // The count of lost changes comes back through a callback with the pane as its context. An
    // empty count is passed to confirmSignOut as it is, and confirmSignOut decides how to phrase
    // it.
    connect(pane_, &AccountPane::signOutAsked, this, [this] {
        // The callback captures the pane pointer rather than this, so it reaches only the pane.
        account_.countChangesLostOnSignOut(pane_, [pane = pane_](std::optional<std::int64_t> lost) {
            pane->confirmSignOut(lost);
        });
    });
    connect(pane_, &AccountPane::signOutConfirmed, &account_, &Account::signOut);
    connect(pane_, &AccountPane::accountSwitchConfirmed, &account_, &Account::confirmAccountSwitch);
    connect(pane_, &AccountPane::accountSwitchDeclined, &account_, &Account::declineAccountSwitch);
    connect(&account_, &Account::accountSwitchAsked, this, &AccountSettingsView::askSwitch);
    connect(pane_, &AccountPane::workspaceChosen, &account_,
            [this](const std::string& id) { account_.setDefaultWorkspaceID(id); });

    // Status, account and sign-in changes all lead to the same full redraw; none of them updates
    // the pane piece by piece.
    connect(&account_, &Account::statusChanged, this, &AccountSettingsView::refresh);
    connect(&account_, &Account::accountChanged, this, &AccountSettingsView::refresh);
    connect(&account_, &Account::signInChanged, this, &AccountSettingsView::refresh);
    // Draws once now, so the pane shows the current state before any change signal arrives.
    refresh();
    // Asked while no settings window was open: once this one shows.
    QMetaObject::invokeMethod(this, &AccountSettingsView::askSwitch, Qt::QueuedConnection);
}

// Does nothing when the account holds no switch question. The queued call from the constructor and
// accountSwitchAsked both end up here.
void AccountSettingsView::askSwitch() {
    if (const auto& question = account_.accountSwitch())
        pane_->confirmAccountSwitch(question->previousName, question->nextName,
                                    question->changesLost);
}

// Builds a new snapshot on every call, so the pane always gets every field, not only the one that
// changed.
void AccountSettingsView::refresh() {
    pane_->render(snapshot(account_));
}

} // namespace tavro
