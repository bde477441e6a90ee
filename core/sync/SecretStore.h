#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// Where the engine keeps the session token. A read that fails gives nothing; a refused write
// says so, leaving what was there; a refused removal leaves what was there.
class SecretStore {
public:
    static constexpr std::string_view sessionAccount = "session";

    virtual ~SecretStore() = default;
    virtual std::optional<std::string> read(std::string_view account) = 0;
    // True once the value is stored.
    [[nodiscard]] virtual bool write(std::string_view value, std::string_view account) = 0;
    virtual void remove(std::string_view account) = 0;
    // Whether the store is there to be asked at all; a read that gives nothing may mean either.
    virtual bool answers() { return true; }
};

// The desktop's keyring (the Secret Service).
std::shared_ptr<SecretStore> keyringSecretStore();

} // namespace tavro
