#pragma once

#include "model/Time.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// The sync state shown to the user. Only signed out means no account: a session the service
// rejected still belongs to the signed-in user, who is asked to sign in again.
struct SyncStatus {
    // Why a start finds no session when no keyring is there to keep one: the signed-out
    // status's message then.
    static constexpr const char* noKeyring =
        "No keyring answers on this computer, and signing in needs one to keep your session. "
        "Start a keyring such as GNOME Keyring, unlock it, then sign in.";

    // Why a start finds a session it does not use: it was issued by another service than the
    // one set now (`there` and `here`, as shownOrigin gives them), or it is for a library that
    // syncs with another one. The signed-out status's message then.
    static std::string signedInElsewhere(std::string_view there, std::string_view here) {
        const std::string from(there), to(here);
        return "This library is signed in at " + from + ", but Tavro is set to use " + to +
               " now, so nothing syncs: what came from " + from + " is never sent to " + to +
               ". Sign in to sync this library with " + to + " instead.";
    }

    enum class Kind { idle, offline, failed, signedOut, syncing, sessionExpired };

    Kind kind = Kind::signedOut;
    std::optional<Seconds> lastSync; // idle
    std::string message; // offline, failed; signed out for want of a keyring or of the service

    bool operator==(const SyncStatus&) const = default;

    bool isSignedIn() const { return kind != Kind::signedOut; }
};

} // namespace tavro
