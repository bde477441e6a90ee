/*
 * Backs SecretStore with the platform Keychain: read, write, remove and answers each forward to
 * the Keychain function of the same name. keyringSecretStore returns a new shared instance.
 */
#include "sync/SecretStore.h"

#include "platform/Keychain.h"

namespace tavro {

namespace {

class KeyringSecretStore final : public SecretStore {
public:
    std::optional<std::string> read(std::string_view account) override {
        return Keychain::read(account);
    }
    bool write(std::string_view value, std::string_view account) override {
        return Keychain::write(value, account);
    }
    void remove(std::string_view account) override { Keychain::remove(account); }
    bool answers() override { return Keychain::answers(); }
};

} // namespace

std::shared_ptr<SecretStore> keyringSecretStore() {
    return std::make_shared<KeyringSecretStore>();
}

} // namespace tavro
