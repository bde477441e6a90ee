/*
 * Speaks the sync service's JSON API over an HttpTransport. Each API call builds its request with
 * apiRequest and goes through send. send refuses an unencrypted base URL, maps TransportError
 * kinds to SyncError, and turns a non-2xx reply into the service's error unless the caller
 * tolerates it. Uploads and downloads take two steps: the service names a storage location, then
 * the bytes travel there in a request with no bearer and the transport's default redirect policy.
 * The token sits behind lock_, so it can be swapped while calls run.
 */
#include "sync/SyncClient.h"

#include "model/Time.h"
#include "model/Wire.h"
#include "sync/ContentHash.h"
#include "sync/SyncProtocol.h"
#include "sync/WebOrigin.h"

namespace tavro {

using json = nlohmann::json;

namespace {

// Both ends are included: 200 through 299.
bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

} // namespace

// unencryptedHost_ is worked out once from the base URL; whenever it holds a value, send refuses
// every call.
SyncClient::SyncClient(std::string baseURL, std::optional<std::string> token,
                       std::shared_ptr<HttpTransport> transport, Limits limits)
    : baseURL_(std::move(baseURL))
    , unencryptedHost_(WebOrigin::unencryptedHost(baseURL_))
    , transport_(std::move(transport))
    , limits_(limits)
    , token_(std::move(token)) {}

std::optional<std::string> SyncClient::token() const {
    // The token is copied out under the lock, so a caller never holds a reference that setToken
    // could change.
    std::lock_guard guard(lock_);
    return token_;
}

void SyncClient::setToken(std::optional<std::string> token) {
    std::lock_guard guard(lock_);
    token_ = std::move(token);
}

// A base ending "/root/" joined with "/v1/me" gives ".../root/v1/me": slashes on both sides
// collapse to one.
std::string SyncClient::endpoint(std::string_view path) const {
    // The path joins the base URL's own path as one more component.
    std::string url = baseURL_;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    url += '/';
    url += path;
    return url;
}

HttpRequest SyncClient::apiRequest(std::string_view method, std::string_view path,
                                   bool auth) const {
    HttpRequest request;
    request.method = std::string(method);
    request.url = endpoint(path);
    request.headers.emplace_back("Accept", "application/json");
    if (clientLabel_)
        request.headers.emplace_back("X-Tavro-Client", *clientLabel_);
    // The token is read once, when the request is built; auth false leaves bearer empty.
    if (auth)
        request.bearer = token();
    request.idleTimeout = limits_.requestIdle;
    request.transferLimit = limits_.transfer;
    // The body and the session belong to the service: a redirect may not take them elsewhere.
    request.redirects = HttpRequest::Redirects::sameOrigin;
    return request;
}

HttpResponse SyncClient::request(std::string_view method, std::string_view path,
                                 const std::optional<json>& body, bool auth, bool tolerate,
                                 std::stop_token stop) {
    return send(apiRequest(method, path, auth), body, tolerate, stop);
}

HttpResponse SyncClient::send(HttpRequest request, const std::optional<json>& body, bool tolerate,
                              std::stop_token stop) {
    // This check comes before anything is sent, so no API call leaves over plain http.
    if (unencryptedHost_)
        throw SyncError::insecure(*unencryptedHost_);
    // Content-Type is added only alongside a body.
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = SyncProtocol::serialize(*body);
    }
    HttpResponse response;
    try {
        response = transport_->send(request, stop);
    } catch (const TransportError& error) {
        switch (error.kind()) {
        case TransportError::Kind::tooLarge:
            throw SyncError::tooLarge();
        case TransportError::Kind::cutShort:
            throw SyncError::cutShort(error.what());
        case TransportError::Kind::failed:
            // libcurl's words name addresses and ports: the log keeps them, the user reads why.
            throw SyncError::offline(SyncError::noConnection, error.what());
        case TransportError::Kind::certificate:
            throw SyncError::certificate(error.what());
        case TransportError::Kind::timedOut:
        case TransportError::Kind::stopped:
            // A timeout or a stop falls through to offline, with the transport's words as the
            // detail.
            break;
        }
        throw SyncError::offline(error.what());
    }
    // A refused redirect is an error whatever its status.
    if (response.refusedRedirect)
        throw SyncError::redirected(response.status, *response.refusedRedirect);
    // A status of 0 is treated as an unreadable reply.
    if (response.status == 0)
        throw SyncError::decode();
    // With tolerate set, every status is returned to the caller to judge.
    if (tolerate || isSuccess(response.status))
        return response;
    // errorReply builds the exception from the status and body, and it is thrown here.
    throw SyncProtocol::errorReply(response.status, response.body);
}

DeviceCode SyncClient::requestDeviceCode(std::stop_token stop) {
    const json body = {{"client_id", SyncProtocol::clientID}, {"scope", SyncProtocol::scope}};
    auto reply = request("POST", "/api/auth/device/code", body, false, false, stop);
    return SyncProtocol::readDeviceCode(reply.body, baseURL_, now());
}

DevicePoll SyncClient::pollDeviceToken(const DeviceCode& code, std::stop_token stop) {
    const json body = {{"client_id", SyncProtocol::clientID},
                       {"device_code", code.deviceCode},
                       {"grant_type", SyncProtocol::deviceGrantType}};
    // Every status is read: the pending and slow-down answers come as errors.
    auto reply = request("POST", "/api/auth/device/token", body, false, true, stop);
    return SyncProtocol::readDevicePoll(reply.status, reply.body);
}

AccountInfo SyncClient::me(std::stop_token stop) {
    auto reply = request("GET", "/v1/me", std::nullopt, true, false, stop);
    return SyncProtocol::readAccount(reply.body);
}

void SyncClient::registerDevice(std::string_view id, std::string_view name,
                                std::string_view platform,
                                const std::optional<std::string>& appVersion,
                                std::stop_token stop) {
    // A missing app version is sent as JSON null rather than left out.
    const json body = {{"id", id},
                       {"name", name},
                       {"platform", platform},
                       {"app_version", appVersion ? json(*appVersion) : json(nullptr)}};
    // The reply is discarded; only a failure throws.
    request("POST", "/v1/devices", body, true, false, stop);
}

bool SyncClient::signOut(std::stop_token stop) noexcept {
    const auto held = token();
    // Gives false when no token is held, without contacting the service.
    return held && revoke(*held, stop);
}

bool SyncClient::revoke(const std::string& token, std::stop_token stop) noexcept {
    try {
        // The request is built without auth and given the passed token, so a token other than the
        // current one can be revoked. The empty object body with tolerate set brings every status
        // back.
        HttpRequest request = apiRequest("POST", "/api/auth/sign-out", false);
        request.bearer = token;
        const long status = send(std::move(request), json::object(), true, stop).status;
        // 401: the service no longer knows the session, which has ended already. Any other
        // answer (busy, down, too many requests) may leave it live.
        return isSuccess(status) || status == 401;
    } catch (...) {
        // Signing out goes on whether or not the service was reached: this computer forgets
        // the session either way, and the caller keeps the token to end it later.
        return false;
    }
}

SyncReply SyncClient::sync(const json& body, std::stop_token stop) {
    auto reply = request("POST", "/v1/sync", body, true, false, stop);
    return SyncProtocol::readSyncReply(std::move(reply.body));
}

Reconciliation SyncClient::reconcile(const std::vector<std::string>& captureIDs,
                                     std::stop_token stop) {
    // The ids go as one JSON array under capture_ids.
    const json body = {{"capture_ids", captureIDs}};
    auto reply = request("POST", "/v1/sync/reconcile", body, true, false, stop);
    return SyncProtocol::readReconciliation(reply.body);
}

// Only builds the request; the caller opens it as a stream.
HttpRequest SyncClient::events(const std::optional<std::string>& workspaceID) const {
    HttpRequest request = apiRequest("GET", "/v1/events", true);
    // front() is the Accept header apiRequest added first, replaced to ask for an event stream.
    request.headers.front().second = "text/event-stream";
    // The workspace is appended, unescaped, only when it is id-shaped.
    if (workspaceID && Wire::isID(*workspaceID))
        request.url += "?workspace=" + *workspaceID;
    request.idleTimeout = limits_.streamIdle;
    // A stream has no overall limit and uses the stream idle timeout instead.
    request.transferLimit = std::nullopt;
    // A token stored under another address must not travel in clear either.
    if (unencryptedHost_)
        request.bearer.reset();
    return request;
}

void SyncClient::ensureUploaded(std::string_view workspaceID, std::span<const std::uint8_t> data,
                                std::string_view sha, std::string_view contentType,
                                std::stop_token stop) {
    const json body = {{"workspace_id", workspaceID},
                       {"sha256", sha},
                       {"bytes", data.size()},
                       {"content_type", contentType}};
    // The same body goes to both /v1/uploads and /v1/uploads/complete.
    auto reply = request("POST", "/v1/uploads", body, true, false, stop);
    const UploadTicket ticket = SyncProtocol::readUploadTicket(reply.body);
    // The service already holds these bytes, so nothing is sent to storage.
    if (ticket.exists)
        return;

    // The storage request carries only the ticket's method, URL and headers: no bearer and no
    // Accept, with the default redirect policy.
    HttpRequest put;
    put.method = ticket.method;
    put.url = ticket.url;
    for (const auto& [name, value] : ticket.headers)
        put.headers.emplace_back(name, value);
    put.body = std::string(reinterpret_cast<const char*>(data.data()), data.size());
    put.idleTimeout = limits_.requestIdle;
    put.transferLimit = limits_.transfer;
    // A TransportError from this send is not mapped here; ScreenshotBlobs' confinedFailure sorts
    // it.
    const HttpResponse stored = transport_->send(put, stop);
    if (!isSuccess(stored.status))
        throw SyncError::server(stored.status, "storage refused the upload");

    // Completion is reported only after storage accepted the bytes.
    request("POST", "/v1/uploads/complete", body, true, false, stop);
}

std::string SyncClient::downloadBlob(std::string_view workspaceID, std::string_view sha,
                                     std::stop_token stop, std::optional<std::size_t> maxBytes) {
    auto path = SyncProtocol::blobPath(workspaceID, sha);
    // A path that cannot be built fails as a decode error before any request is made.
    if (!path)
        throw SyncError::decode();
    auto reply = request("GET", *path, std::nullopt, true, false, stop);
    HttpRequest fetch;
    // The storage location is read from the service's JSON reply, then fetched without the bearer.
    fetch.url = SyncProtocol::readBlobLocation(reply.body);
    fetch.idleTimeout = limits_.fetchIdle;
    fetch.transferLimit = limits_.transfer;
    // A body over maxBytes fails in the transport as too large.
    fetch.maxBody = maxBytes;
    HttpResponse file = transport_->send(fetch, stop);
    if (!isSuccess(file.status))
        throw SyncError::server(file.status, "storage refused the download");
    // The bytes must hash to the requested sha; anything else throws wrongFile.
    if (ContentHash::sha256(file.body) != sha)
        throw SyncError::wrongFile();
    return std::move(file.body);
}

} // namespace tavro
