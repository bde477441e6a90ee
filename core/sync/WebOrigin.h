#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where a URL leads, as far as the same-origin rule is concerned.
namespace tavro::WebOrigin {

// The origin of an absolute URL: "scheme://host:port" with the scheme's default port written
// out and the scheme and host in lower case ("file://" for a file URL, which has neither);
// nothing for text that is not an absolute URL.
std::optional<std::string> of(std::string_view url);

// The absolute URL that `reference` (absolute, or relative as a redirect's "Location" may be)
// names from `base`; nothing when it names none.
std::optional<std::string> resolved(std::string_view base, std::string_view reference);

// The host of a plain http URL that leads off this computer, where what is sent travels
// unencrypted; nothing for https, for a loopback host (localhost, 127.0.0.0/8, ::1), and for
// text that is not a URL.
std::optional<std::string> unencryptedHost(std::string_view url);

} // namespace tavro::WebOrigin
