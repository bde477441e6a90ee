/*
 * Keeps a session token and its origin as two keyring items: the token alone under the session
 * account, and a JSON record of the origin and the token's SHA-256 under originAccount. read
 * trusts the record only when its hash matches the stored token; otherwise it takes an origin from
 * the caller and writes both items back. shownOrigin trims an origin for display.
 */
#include "sync/StoredSession.h"

#include "sync/ContentHash.h"

#include <nlohmann/json.hpp>

namespace tavro {

using nlohmann::json;

namespace {

std::optional<std::string> storedOrigin(const std::optional<std::string>& record,
                                        const std::string& token) {
    if (!record)
        return std::nullopt;
    // Parsing without exceptions turns malformed text into a discarded value, which is not an
    // object, so it yields nothing.
    const json fields = json::parse(*record, nullptr, false);
    if (!fields.is_object())
        return std::nullopt;
    const auto origin = fields.find("origin");
    const auto sha = fields.find("sha256");
    // The origin is accepted only when both fields are strings and the hash matches the token that
    // was read.
    if (origin == fields.end() || !origin->is_string() || sha == fields.end() ||
        !sha->is_string() || sha->get<std::string>() != ContentHash::sha256(token))
        return std::nullopt;
    return origin->get<std::string>();
}

} // namespace

StoredSession::StoredSession(std::shared_ptr<SecretStore> secrets)
    : secrets_(std::move(secrets)) {}

std::optional<OriginToken> StoredSession::read(const std::function<std::string()>& unbound) {
    auto token = secrets_->read(SecretStore::sessionAccount);
    if (!token)
        return std::nullopt;
    OriginToken session{*token, {}};
    // A record of another token is one an earlier release left beside a token it wrote since.
    if (auto origin = storedOrigin(secrets_->read(originAccount), *token)) {
        session.origin = std::move(*origin);
        return session;
    }
    session.origin = unbound();
    // Bound for good: the next read finds the same origin whatever is set then.
    (void)write(session);
    return session;
}

bool StoredSession::write(const OriginToken& session) {
    const json record = {{"origin", session.origin},
                         {"sha256", ContentHash::sha256(session.token)}};
    // The origin first: a token is never stored without it.
    return secrets_->write(record.dump(-1, ' ', false, json::error_handler_t::replace),
                           originAccount) &&
           secrets_->write(session.token, SecretStore::sessionAccount);
}

void StoredSession::remove() {
    secrets_->remove(SecretStore::sessionAccount);
    secrets_->remove(originAccount);
}

std::string shownOrigin(std::string_view origin) {
    std::string_view shown = origin;
    if (shown.starts_with("https://")) {
        shown.remove_prefix(8);
        if (shown.ends_with(":443"))
            shown.remove_suffix(4);
        return std::string(shown);
    }
    if (shown.starts_with("http://") && shown.ends_with(":80"))
        shown.remove_suffix(3);
    return std::string(shown);
}

} // namespace tavro
