/*
 * Builds the account tab as a stack of two views and forwards each view's requests as the pane's
 * own signals, so the pane itself runs no account operation. render() asks AccountPaneModel which
 * page the snapshot calls for and fills only that view. The two confirmations share one warning
 * builder: the sign-out alert is updated in place while it is up, and the account-switch alert
 * turns every way of closing into exactly one answer.
 */
#include "account/AccountPane.h"

#include "account/AccountSignedInView.h"
#include "account/AccountSignedOutView.h"
#include "account/AccountTexts.h"
#include "values/Utf8.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStackedLayout>

namespace tavro {

AccountPane::AccountPane(QWidget* parent)
    : QWidget(parent) {
    // Parented to the pane, the stack becomes its layout, and the views added to it are owned by
    // the pane.
    stack_ = new QStackedLayout(this);
    signedOut_ = new AccountSignedOutView;
    signedIn_ = new AccountSignedInView;
    stack_->addWidget(signedOut_);
    stack_->addWidget(signedIn_);

    connect(signedOut_, &AccountSignedOutView::signInRequested, this,
            &AccountPane::signInRequested);
    connect(signedOut_, &AccountSignedOutView::createAccountRequested, this,
            &AccountPane::createAccountRequested);
    connect(signedOut_, &AccountSignedOutView::openApprovalRequested, this,
            &AccountPane::openApprovalRequested);
    connect(signedOut_, &AccountSignedOutView::cancelSignInRequested, this,
            &AccountPane::cancelSignInRequested);
    connect(signedIn_, &AccountSignedInView::openWebAppRequested, this,
            &AccountPane::openWebAppRequested);
    connect(signedIn_, &AccountSignedInView::syncNowRequested, this,
            &AccountPane::syncNowRequested);
    connect(signedIn_, &AccountSignedInView::workspaceChosen, this, &AccountPane::workspaceChosen);
    connect(signedIn_, &AccountSignedInView::moveRequested, this, &AccountPane::moveRequested);
    // Sign-out is forwarded as a request, not done: the caller fetches the count of changes lost
    // and then calls confirmSignOut().
    connect(signedIn_, &AccountSignedInView::signOutRequested, this, &AccountPane::signOutAsked);
}

void AccountPane::render(const AccountPaneModel::Snapshot& account) {
    // Only the page on screen is re-rendered; the hidden view keeps its last content until its
    // page comes up again.
    page_ = AccountPaneModel::page(account);
    if (page_ == AccountPaneModel::Page::signedIn) {
        signedIn_->render(AccountPaneModel::signedIn(account));
        stack_->setCurrentWidget(signedIn_);
    } else {
        signedOut_->render(AccountPaneModel::signedOut(account));
        stack_->setCurrentWidget(signedOut_);
    }
}

// A warning that asks before something is lost: the one button that goes on, and Cancel as the
// default and the escape.
QMessageBox* AccountPane::warning(const QString& title, const QString& message, const QString& goOn,
                                  QPushButton*& goOnButton) {
    // The title is also the main text, with the message as informative text; PlainText keeps names
    // from being read as markup.
    auto* alert = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::NoButton, this);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(message);
    // Deleted once closed, so the QPointer members read null afterwards and the next request
    // builds a fresh alert.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    goOnButton = alert->addButton(goOn, QMessageBox::DestructiveRole);
    QPushButton* cancel =
        alert->addButton(toQString(AccountTexts::cancel), QMessageBox::RejectRole);
    goOnButton->setAccessibleName(goOnButton->text());
    cancel->setAccessibleName(cancel->text());
    // Enter and Escape both land on Cancel, so no key alone confirms a loss.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    return alert;
}

void AccountPane::confirmSignOut(std::optional<std::int64_t> changesLost) {
    const QString message = toQString(AccountPaneModel::signOutMessage(changesLost));
    // A second request while the alert is up only refreshes the count and raises it, rather than
    // stacking another alert.
    if (alert_) {
        alert_->setInformativeText(message);
        alert_->raise();
        return;
    }
    QPushButton* signOut = nullptr;
    alert_ = warning(toQString(AccountTexts::signOutTitle), message,
                     toQString(AccountTexts::signOutConfirm), signOut);
    // Only that button confirms; closing the alert any other way emits nothing.
    connect(signOut, &QPushButton::clicked, this, &AccountPane::signOutConfirmed);
    alert_->open();
}

void AccountPane::confirmAccountSwitch(const std::string& previousName, const std::string& nextName,
                                       std::int64_t changesLost) {
    // While a switch question is up, a further one is dropped.
    if (switchAlert_)
        return;
    const QString title = toQString(AccountPaneModel::accountSwitchTitle(nextName));
    QPushButton* signIn = nullptr;
    switchAlert_ =
        warning(title, toQString(AccountPaneModel::accountSwitchMessage(previousName, changesLost)),
                toQString(AccountTexts::signInConfirm), signIn);
    // Any way the alert goes but the one button gives the sign-in up.
    connect(switchAlert_, &QMessageBox::finished, this, [this, alert = switchAlert_, signIn] {
        // Escape yields Cancel and closing the window yields no button; both count as declining.
        if (alert->clickedButton() == signIn)
            emit accountSwitchConfirmed();
        else
            emit accountSwitchDeclined();
    });
    switchAlert_->open();
}

} // namespace tavro
