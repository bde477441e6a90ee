#include "app/AppCommandLine.h"

#include "values/AppRequest.h"

#include <array>
#include <utility>

namespace tavro::AppCommandLine {

std::string_view usage() {
    return "usage: tavro [--capture-region | --capture-fullscreen | --new-issue | --help | "
           "--version]\n";
}

std::optional<std::string> description(std::span<const char* const> arguments) {
    if (arguments.size() != 1)
        return std::nullopt;
    const std::string_view argument = arguments.front();
    if (argument == "--version")
        return "tavro " TAVRO_VERSION "\n";
    if (argument != "--help" && argument != "-h")
        return std::nullopt;
    using Kind = AppRequest::Kind;
    constexpr std::array<std::pair<Kind, std::string_view>, 3> requests{{
        {Kind::captureRegion, "select a region of the screen to capture"},
        {Kind::captureFullScreen, "capture the whole screen"},
        {Kind::newIssue, "file an issue without a screenshot"},
    }};
    std::string text = std::string(usage()) +
                       "\n"
                       "Tavro, a visual bug board. With no argument it starts, or shows the board "
                       "of the\n"
                       "copy already running. A request starts it with that request, or hands "
                       "the request\n"
                       "to that copy:\n";
    const auto line = [&](std::string_view name, std::string_view what) {
        text += "  " + std::string(name) + std::string(22 - name.size(), ' ') + std::string(what) +
                "\n";
    };
    for (const auto& [kind, what] : requests)
        line(argumentFor(kind), what);
    line("--help", "show this help");
    line("--version", "show the version");
    return text + "\nEnvironment: TAVRO_HOME names the library folder (default: "
                  "~/.local/share/Tavro).\n";
}

} // namespace tavro::AppCommandLine
