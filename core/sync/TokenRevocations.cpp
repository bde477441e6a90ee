#include "sync/TokenRevocations.h"

#include <algorithm>

namespace tavro {

TokenRevocations::TokenRevocations(std::shared_ptr<SecretStore> secrets)
    : secrets_(std::move(secrets)) {}

void TokenRevocations::load() {
    const auto stored = secrets_->read(keyringAccount);
    if (!stored)
        return;
    std::string_view rest = *stored;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string token(rest.substr(0, end));
        if (!token.empty() && std::find(tokens_.begin(), tokens_.end(), token) == tokens_.end())
            tokens_.push_back(token);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
}

void TokenRevocations::add(const std::string& token) {
    if (token.empty() || std::find(tokens_.begin(), tokens_.end(), token) != tokens_.end())
        return;
    tokens_.push_back(token);
    save();
}

void TokenRevocations::revoke(SyncClient& client, std::stop_token stop) {
    const auto before = tokens_.size();
    std::erase_if(tokens_, [&](const std::string& token) {
        return !stop.stop_requested() && client.revoke(token, stop);
    });
    if (tokens_.size() != before)
        save();
}

void TokenRevocations::save() {
    if (tokens_.empty()) {
        secrets_->remove(keyringAccount);
        return;
    }
    std::string joined;
    for (const auto& token : tokens_)
        joined += token + '\n';
    // Without a keyring that takes them they live in memory only, until the app ends.
    (void)secrets_->write(joined, keyringAccount);
}

} // namespace tavro
