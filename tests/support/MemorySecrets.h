/*
 * Keeps secrets in a std::map keyed by account, with one mutex around each access, standing in for
 * the keyring in tests. After refuseWrites(), every later write returns false without storing and
 * answers() reports false, while reads and removals go on as before.
 */
#pragma once

#include "sync/SecretStore.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::test {

// The keyring as a map.
class MemorySecrets final : public SecretStore {
public:
    std::optional<std::string> read(std::string_view account) override {
        std::lock_guard lock(mutex_);
        auto found = items_.find(std::string(account));
        // A missing account gives nullopt; otherwise the stored value is copied into the optional.
        return found == items_.end() ? std::nullopt : std::optional(found->second);
    }
    bool write(std::string_view value, std::string_view account) override {
        std::lock_guard lock(mutex_);
        if (refusing_)
            return false;
        // Overwrites any value already held for the account.
        items_[std::string(account)] = value;
        return true;
    }
    void remove(std::string_view account) override {
        std::lock_guard lock(mutex_);
        items_.erase(std::string(account));
    }

    void refuseWrites() {
        std::lock_guard lock(mutex_);
        refusing_ = true;
    }
    // As when no Secret Service is there at all.
    bool answers() override { return !refusing_; }

private:
    std::mutex mutex_;
    bool refusing_ = false;
    std::map<std::string, std::string> items_;
};

} // namespace tavro::test
