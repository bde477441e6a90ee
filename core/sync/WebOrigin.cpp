#include "sync/WebOrigin.h"

#include "model/Text.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <initializer_list>
#include <memory>

namespace tavro::WebOrigin {

namespace {

struct URLDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using URL = std::unique_ptr<CURLU, URLDeleter>;

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

// Any scheme is read, so that a redirect to one the transport never speaks still has an
// origin to name.
constexpr unsigned anyScheme = CURLU_NON_SUPPORT_SCHEME;

// The first of `urls` parsed, each next one read against those before it; nothing when one is no
// URL.
URL parse(std::initializer_list<std::string_view> urls) {
    URL parsed(curl_url());
    for (const std::string_view url : urls)
        if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(),
                                    anyScheme) != CURLUE_OK)
            return nullptr;
    return parsed;
}

// A host name that only looks like an address ("127.0.0.1.example.com") may lead anywhere:
// only an address in 127.0.0.0/8 itself, or the names curl keeps on this computer, stay here.
bool loopback(const std::string& host) {
    if (host == "localhost" || host == "[::1]")
        return true;
    in_addr address{};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && ntohl(address.s_addr) >> 24 == 127;
}

} // namespace

std::optional<std::string> of(std::string_view url) {
    const URL parsed = parse({url});
    if (!parsed)
        return std::nullopt;
    const auto scheme = part(parsed.get(), CURLUPART_SCHEME);
    if (!scheme)
        return std::nullopt;
    std::string origin = text::lowercased(*scheme) + "://";
    const auto host = part(parsed.get(), CURLUPART_HOST);
    if (!host)
        return origin;
    origin += text::lowercased(*host);
    if (const auto port = part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT))
        origin += ":" + *port;
    return origin;
}

std::optional<std::string> unencryptedHost(std::string_view url) {
    const URL parsed = parse({url});
    if (!parsed)
        return std::nullopt;
    const auto scheme = part(parsed.get(), CURLUPART_SCHEME);
    auto host = part(parsed.get(), CURLUPART_HOST);
    if (!scheme || text::lowercased(*scheme) != "http" || !host)
        return std::nullopt;
    *host = text::lowercased(*host);
    if (loopback(*host))
        return std::nullopt;
    return host;
}

std::optional<std::string> resolved(std::string_view base, std::string_view reference) {
    const URL parsed = parse({base, reference});
    if (!parsed)
        return std::nullopt;
    return part(parsed.get(), CURLUPART_URL);
}

} // namespace tavro::WebOrigin
