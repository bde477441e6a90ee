#pragma once

#include "model/Time.h"

#include <optional>
#include <string>

namespace tavro {

// The sync state shown to the user. Only signed out means no account: a session the service
// rejected still belongs to the signed-in user, who is asked to sign in again.
struct SyncStatus {
    // Why a start finds no session when no keyring is there to keep one: the signed-out
    // status's message then.
    static constexpr const char* noKeyring =
        "No keyring answers on this computer, and signing in needs one to keep your session. "
        "Start a keyring such as GNOME Keyring, unlock it, then sign in.";

    enum class Kind { idle, offline, failed, signedOut, syncing, sessionExpired };

    Kind kind = Kind::signedOut;
    std::optional<Seconds> lastSync; // idle
    std::string message;             // offline, failed; signed out for want of a keyring

    bool operator==(const SyncStatus&) const = default;

    bool isSignedIn() const { return kind != Kind::signedOut; }
};

} // namespace tavro
