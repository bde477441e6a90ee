#pragma once

#include <exception>
#include <string>

namespace tavro {

// An error that ended sync work, as a person reads it and as the log keeps it: plain words for
// the one; the library's statement, the transport's own words or the address a redirect led to
// added for the other. The web service's own words arrive here already on one bounded line.
struct ErrorText {
    std::string shown;
    std::string logged;

    bool operator==(const ErrorText&) const = default;

    static ErrorText of(std::exception_ptr error);
};

} // namespace tavro
