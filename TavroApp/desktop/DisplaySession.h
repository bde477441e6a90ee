#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tavro {

// The app's global features (screen grabs, hot keys, the overlay) need an X display: under a
// Wayland session that means XWayland. Decides before Qt starts which platform to ask for, and
// whether there is a display at all: without one, Qt would abort the process.
struct DisplaySessionChoice {
    std::optional<std::string> platform; // a QT_QPA_PLATFORM value to set, when one is needed
    std::optional<std::string> problem;  // what to tell the user when no X display can be used
};

// `environment` reads a variable (absent when unset); `answers` says whether the X display of
// that name accepts a connection.
DisplaySessionChoice
chooseDisplaySession(const std::function<std::optional<std::string>(const char*)>& environment,
                     const std::function<bool(const std::string& display)>& answers);

// Connects to the X display of that name and leaves again.
bool xDisplayAnswers(const std::string& display);

} // namespace tavro
