/*
 * Keeps a list of session tokens, each with the origin that issued it, and mirrors it into the
 * secret store as one JSON array. load merges the stored array with the older one-token-a-line
 * item, add appends one token, and revoke drops those the client confirms as ended. Whenever the
 * list changes, save rewrites the stored item, or removes it when the list is empty.
 */
#include "sync/TokenRevocations.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tavro {

using nlohmann::json;

TokenRevocations::TokenRevocations(std::shared_ptr<SecretStore> secrets)
    : secrets_(std::move(secrets)) {}

void TokenRevocations::load(const std::function<std::string()>& unbound) {
    // Empty tokens and repeats are dropped, matched by token text alone, so the first origin seen
    // for a token is the one kept.
    const auto take = [&](OriginToken token) {
        if (!token.token.empty() &&
            std::none_of(tokens_.begin(), tokens_.end(),
                         [&](const OriginToken& kept) { return kept.token == token.token; }))
            tokens_.push_back(std::move(token));
    };
    if (const auto stored = secrets_->read(keyringAccount)) {
        // Parsed without exceptions: an unreadable item gives a discarded value, which is not an
        // array, so nothing is taken from it.
        const json entries = json::parse(*stored, nullptr, false);
        if (entries.is_array())
            for (const auto& entry : entries) {
                if (!entry.is_object())
                    continue;
                const auto token = entry.find("token");
                const auto origin = entry.find("origin");
                // An entry that lacks either member, or holds something other than a string there,
                // is skipped.
                if (token != entry.end() && token->is_string() && origin != entry.end() &&
                    origin->is_string())
                    take({token->get<std::string>(), origin->get<std::string>()});
            }
    }
    const auto former = secrets_->read(formerAccount);
    if (!former)
        return;
    std::string_view rest = *former;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        // Each line takes its origin from unbound. A blank line gives an empty token, which take
        // drops, and a final line without a newline is still read.
        take({std::string(rest.substr(0, end)), unbound()});
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    // Gone only once they are kept with their origins.
    if (save())
        secrets_->remove(formerAccount);
}

void TokenRevocations::add(const OriginToken& token) {
    if (token.token.empty() ||
        std::any_of(tokens_.begin(), tokens_.end(),
                    [&](const OriginToken& kept) { return kept.token == token.token; }))
        return;
    tokens_.push_back(token);
    (void)save();
}

void TokenRevocations::revoke(SyncClient& client, std::string_view origin, std::stop_token stop) {
    const auto before = tokens_.size();
    std::erase_if(tokens_, [&](const OriginToken& token) {
        // Once a stop is asked for, the predicate is false for every remaining token, so they all
        // stay and the client is not called for them.
        return token.origin == origin && !stop.stop_requested() && client.revoke(token.token, stop);
    });
    if (tokens_.size() != before)
        (void)save();
}

bool TokenRevocations::save() {
    // An empty list removes the item and counts as kept, so load then removes the former item too.
    if (tokens_.empty()) {
        secrets_->remove(keyringAccount);
        return true;
    }
    json entries = json::array();
    for (const auto& token : tokens_)
        entries.push_back({{"origin", token.origin}, {"token", token.token}});
    // Without a keyring that takes them they live in memory only, until the app ends.
    return secrets_->write(entries.dump(-1, ' ', false, json::error_handler_t::replace),
                           keyringAccount);
}

} // namespace tavro
