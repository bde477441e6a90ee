#pragma once

#include "sync/SecretStore.h"
#include "sync/StoredSession.h"
#include "sync/SyncClient.h"

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Session tokens this computer let go of while the service may still take them: a sign-out that
// did not reach the service, or a sign-in given up after its token arrived. Each is ended at the
// next chance on the service that issued it, and is sent nowhere else. They are held in memory
// and, where the keyring takes them, in its item "revocations" with their origins, so that a
// restart can still end them; never in a file of the library's.
class TokenRevocations {
public:
    static constexpr std::string_view keyringAccount = "revocations";
    // Where they were kept before origins were: the tokens alone, one a line. An earlier
    // release would send what it finds there to whatever service it is set to, so once read
    // the item goes.
    static constexpr std::string_view formerAccount = "revoke";

    explicit TokenRevocations(std::shared_ptr<SecretStore> secrets);
    TokenRevocations(const TokenRevocations&) = delete;
    TokenRevocations& operator=(const TokenRevocations&) = delete;

    // Takes in those an earlier run left in the keyring; `unbound` gives the origin of those
    // kept without one.
    void load(const std::function<std::string()>& unbound);
    void add(const OriginToken& token);
    bool empty() const { return tokens_.empty(); }
    // Tells the client's service that each of its own ends; keeps those it did not hear, and
    // those of other services, which wait for theirs.
    void revoke(SyncClient& client, std::string_view origin, std::stop_token stop);

private:
    // False when the keyring did not take them.
    bool save();

    std::shared_ptr<SecretStore> secrets_;
    std::vector<OriginToken> tokens_;
};

} // namespace tavro
