#pragma once

#include "sync/SecretStore.h"
#include "sync/SyncClient.h"

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// Session tokens this computer let go of while the service may still take them: a sign-out that
// did not reach the service, or a sign-in given up after its token arrived. Each is ended on the
// service at the next chance. They are held in memory and, where the keyring takes them, in its
// item "revoke", so that a restart can still end them; never in a file of the library's.
class TokenRevocations {
public:
    static constexpr std::string_view keyringAccount = "revoke";

    explicit TokenRevocations(std::shared_ptr<SecretStore> secrets);
    TokenRevocations(const TokenRevocations&) = delete;
    TokenRevocations& operator=(const TokenRevocations&) = delete;

    // Takes in those an earlier run left in the keyring.
    void load();
    void add(const std::string& token);
    bool empty() const { return tokens_.empty(); }
    // Tells the service that each one ends; keeps those it did not hear.
    void revoke(SyncClient& client, std::stop_token stop);

private:
    void save();

    std::shared_ptr<SecretStore> secrets_;
    std::vector<std::string> tokens_;
};

} // namespace tavro
