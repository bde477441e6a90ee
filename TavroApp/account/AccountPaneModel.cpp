/*
 * Pure functions turn an account Snapshot into the pane's view contents: which page, its rows,
 * texts, colours and enabled buttons, with no widgets touched.
 */
#include "account/AccountPaneModel.h"

#include "account/AccountTexts.h"
#include "ui/PlatformTexts.h"

namespace tavro::AccountPaneModel {

using Kind = SyncStatus::Kind;

Page page(const Snapshot& account) {
    const Kind kind = account.status.kind;
    // The signed-in page needs both a live session and a known person; an idle status with no `me`
    // still shows the sign-in.
    if (kind == Kind::signedOut || kind == Kind::sessionExpired || !account.me)
        return Page::signedOut;
    return Page::signedIn;
}

SignedOut signedOut(const Snapshot& account) {
    SignedOut content;
    content.expiredNote = account.status.kind == Kind::sessionExpired;
    // An expired session shows the expiry note instead of a reason.
    if (account.status.kind == Kind::signedOut && !account.status.message.empty())
        content.why = account.status.message;
    if (account.pendingCode)
        content.userCode = account.pendingCode->userCode;
    content.error = account.signInError;
    return content;
}

SignedIn signedIn(const Snapshot& account) {
    SignedIn content;
    if (account.me)
        content.person = *account.me;
    content.statusLine = account.statusLine;
    // While signing out, the dot takes the syncing colour to match the status line.
    content.dot = statusColor(account.signingOut ? Kind::syncing : account.status.kind);
    content.canSyncNow = account.status.kind != Kind::syncing && !account.signingOut;
    content.canSignOut = !account.signingOut;

    std::optional<std::string> defaultName;
    for (const Workspace& workspace : account.workspaces) {
        // Only the first matching workspace is selected; its index is taken before the push, so
        // defaults [A, B] with B chosen give 1.
        if (account.defaultWorkspaceID && workspace.id == *account.defaultWorkspaceID &&
            !content.selectedWorkspace) {
            content.selectedWorkspace = content.workspaces.size();
            defaultName = workspace.name;
        }
        content.workspaces.push_back({workspace.name, workspace.id});
    }
    content.workspaceHint = account.workspaces.size() >= 2;
    if (account.workspaces.empty()) {
        // With no workspace, a single placeholder option with an empty id is selected and choosing
        // is turned off.
        content.workspaces.push_back({std::string(PlatformTexts::onlyOnThisComputer), ""});
        content.selectedWorkspace = 0;
        content.canChooseWorkspace = false;
    }

    // Moving needs a default id even when it matches no listed workspace; the detail then falls
    // back to the generic name.
    if (account.localCaptureCount >= 1)
        content.local =
            LocalCaptures{localCapturesTitle(account.localCaptureCount),
                          localCapturesDetail(defaultName), account.defaultWorkspaceID.has_value()};

    for (const SyncLogLine& line : account.log)
        content.log.push_back({line.id, line.at, line.message, logColor(line.level)});
    return content;
}

DynamicColor statusColor(Kind kind) {
    switch (kind) {
    case Kind::idle:
        return Theme::statusResolved;
    case Kind::offline:
        return Theme::statusArchived;
    case Kind::failed:
        return Theme::priorityHigh;
    case Kind::syncing:
        return Theme::statusInProgress;
    case Kind::signedOut:
    case Kind::sessionExpired:
        break;
    }
    // Signed-out and expired states, and any kind not listed, get the tertiary colour.
    return Theme::textTertiary;
}

DynamicColor logColor(std::string_view level) {
    return level == "error" ? Theme::priorityHigh : Theme::textSecondary;
}

std::string localCapturesTitle(std::int64_t count) {
    std::string title = std::to_string(count);
    title += AccountTexts::capture;
    // Any count but 1, zero included, takes the plural.
    if (count != 1)
        title += AccountTexts::plural;
    title += PlatformTexts::onlyHereSuffix;
    return title;
}

std::string localCapturesDetail(const std::optional<std::string>& workspaceName) {
    std::string detail(AccountTexts::moveThemTo);
    detail += workspaceName ? *workspaceName : std::string(AccountTexts::yourWorkspace);
    detail += AccountTexts::syncLikeEverythingElse;
    return detail;
}

std::string signOutMessage(std::optional<std::int64_t> changesLost) {
    std::string message(PlatformTexts::signOutMessage);
    // No count, zero or a negative count leaves the bare message; 2 appends a blank line, "2", the
    // change word plus plural and the loss text.
    if (changesLost.value_or(0) < 1)
        return message;
    message += "\n\n" + std::to_string(*changesLost);
    message += AccountTexts::change;
    if (*changesLost != 1)
        message += AccountTexts::plural;
    message += AccountTexts::notYetSyncedWillBeLost;
    return message;
}

std::string accountSwitchTitle(const std::string& nextName) {
    return std::string(AccountTexts::signInAs) + nextName + std::string(AccountTexts::questionMark);
}

std::string accountSwitchMessage(const std::string& previousName, std::int64_t changesLost) {
    // The switch message ends with the whole sign-out message, count included, after the previous
    // person's name.
    return previousName + std::string(AccountTexts::signedOutFirst) + " " +
           signOutMessage(changesLost);
}

} // namespace tavro::AccountPaneModel
