/*
 * Builds the engine's error values. Each SyncError factory fixes the code, the HTTP status where
 * one applies, and the user-facing text that what() returns. The transport's own words go into
 * technical_, which is kept for the log. Sign-in failures get their text from their code, and an
 * account-switch question names both people.
 */
#include "sync/SyncError.h"

namespace tavro {

SyncError::SyncError(Code code, long status, std::string detail, const std::string& description)
    : std::runtime_error(description)
    , code_(code)
    , status_(status)
    , detail_(std::move(detail)) {}

SyncError SyncError::offline(std::string reason, std::string technical) {
    // For example, reason "timed out" gives "Can't reach tavro.dev — timed out". The reason on its
    // own is also kept as detail().
    auto description = std::string("Can't reach ") + webDomain + " \u2014 " + reason;
    // Offline errors carry status 0 because no HTTP answer came.
    SyncError error(Code::offline, 0, std::move(reason), description);
    error.technical_ = std::move(technical);
    return error;
}

SyncError SyncError::server(long status, std::string message) {
    // For example, status 503 with message "busy" reads "Server error 503: busy", and "busy" is
    // kept as detail().
    auto description = "Server error " + std::to_string(status) + ": " + message;
    return SyncError(Code::server, status, std::move(message), description);
}

SyncError SyncError::redirected(long status, const std::string& origin) {
    // The redirect target appears only in technical(), so the user text never shows the other
    // site's address.
    SyncError error(Code::redirected, status, {},
                    "The server tried to send the request to another site; nothing was sent "
                    "there.");
    error.technical_ = "HTTP " + std::to_string(status) + " to " + origin;
    return error;
}

SyncError SyncError::cutShort(std::string technical) {
    SyncError error(Code::cutShort, 0, {}, "The reply from the server was cut short.");
    error.technical_ = std::move(technical);
    return error;
}

// These codes carry no detail or technical text, so two of them compare equal whenever their codes
// do.
SyncError SyncError::unauthorized() {
    return SyncError(Code::unauthorized, 0, {},
                     "Your session has expired. Sign in again to keep syncing.");
}

SyncError SyncError::decode(std::string technical) {
    SyncError error(Code::decode, 0, {}, "Unexpected reply from the server.");
    error.technical_ = std::move(technical);
    return error;
}

SyncError SyncError::uploadsDisabled() {
    return SyncError(Code::uploadsDisabled, 0, {},
                     "Screenshot uploads are switched off on this server.");
}

SyncError SyncError::tooLarge() {
    return SyncError(Code::tooLarge, 0, {}, "The reply from the server is too large.");
}

SyncError SyncError::certificate(std::string technical) {
    SyncError error(Code::certificate, 0, {},
                    "The service's certificate was refused: this computer does not trust it, so "
                    "nothing was sent.");
    error.technical_ = std::move(technical);
    return error;
}

// Unlike the other factories, this one puts the host into the user text itself.
SyncError SyncError::insecure(const std::string& host) {
    return SyncError(Code::insecure, 0, {},
                     "The service's address must start with https://: plain http to " + host +
                         " would send your session unencrypted, so nothing was sent.");
}

SyncError SyncError::wrongFile() {
    return SyncError(Code::wrongFile, 0, {},
                     "The file from the server was not the one asked for, so it was not kept.");
}

namespace {

// Each enumerator has its own text. The empty return is reached only for a Code value outside
// them.
const char* signInText(SignInError::Code code) {
    switch (code) {
    case SignInError::Code::denied:
        return "The sign-in was denied in the browser.";
    case SignInError::Code::expired:
        return "That code expired. Start again to get a new one.";
    case SignInError::Code::notStored:
        return "The keyring did not store the sign-in, so you are still signed out. Check that "
               "a keyring such as GNOME Keyring is running and unlocked, then sign in again.";
    }
    return "";
}

} // namespace

SignInError::SignInError(Code code)
    : std::runtime_error(signInText(code))
    , code_(code) {}

// The message names both people. The count of changes that would be lost is kept for the caller
// that asks the user.
AccountSwitchAsked::AccountSwitchAsked(std::string previousName, std::string nextName,
                                       std::int64_t changesLost)
    : std::runtime_error("Signing in as " + nextName + " signs " + previousName +
                         " out of this computer first.")
    , previousName_(std::move(previousName))
    , nextName_(std::move(nextName))
    , changesLost_(changesLost) {}

} // namespace tavro
