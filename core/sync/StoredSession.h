#pragma once

#include "sync/SecretStore.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// A session token with the origin of the service that issued it: it is sent there and nowhere
// else.
struct OriginToken {
    std::string token;
    std::string origin;

    bool operator==(const OriginToken&) const = default;
};

// The session token in the keyring, kept with its origin. The token's own item stays as it
// always was (the token alone, so an earlier release still reads it); the origin goes into an
// item of its own beside it, with the SHA-256 of the token it belongs to. A token stored without
// one (before origins were kept, or by an earlier release) is bound, when first read, to the
// origin the caller names.
class StoredSession {
public:
    static constexpr std::string_view originAccount = "session-origin";

    explicit StoredSession(std::shared_ptr<SecretStore> secrets);

    // The stored token and its origin; nothing when no token is stored or the keyring does
    // not answer. `unbound` gives the origin for a token stored without one.
    std::optional<OriginToken> read(const std::function<std::string()>& unbound);
    // False when the keyring did not keep both.
    [[nodiscard]] bool write(const OriginToken& session);
    void remove();

private:
    std::shared_ptr<SecretStore> secrets_;
};

// The service's origin as a person reads it: its host, and its port where it is not the
// scheme's own; "http://" kept in front of a plain one.
std::string shownOrigin(std::string_view origin);

} // namespace tavro
