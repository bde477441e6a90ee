/*
 * Sorts the command line into the toolkit's options and the app's own arguments, then answers from
 * what is left: a refusal that names the first argument it does not take or a second one of its
 * own, that one own argument, or the help and version texts. refusal, ownArgument and description
 * each run notTheToolkits again over the same vector, so all three see the same leftovers.
 * ownArgument's answer means something only once refusal found nothing.
 */
#include "app/AppCommandLine.h"

#include "values/AppRequest.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tavro::AppCommandLine {

std::string_view usage() {
    return "usage: tavro [--capture-region | --capture-fullscreen | --new-issue | --help | "
           "--version]\n";
}

namespace {

// Qt's own options (QGuiApplication's, QApplication's and its X11 platform's), written with one
// dash or two: those that take a value (as the next argument, or after "="), and those that
// do not.
constexpr std::array<std::string_view, 17> toolkitOptionsWithValue{"platform",
                                                                   "platformpluginpath",
                                                                   "platformtheme",
                                                                   "plugin",
                                                                   "qwindowgeometry",
                                                                   "geometry",
                                                                   "qwindowtitle",
                                                                   "title",
                                                                   "qwindowicon",
                                                                   "icon",
                                                                   "session",
                                                                   "display",
                                                                   "name",
                                                                   "visual",
                                                                   "style",
                                                                   "stylesheet",
                                                                   "qmljsdebugger"};
constexpr std::array<std::string_view, 6> toolkitFlags{"reverse", "widgetcount", "testability",
                                                       "nograb",  "dograb",      "sync"};

// The option's name without its dashes and any "=value"; empty for what is not an option.
std::string_view optionName(std::string_view argument) {
    if (!argument.starts_with('-'))
        return {};
    // A lone "-" or "--" leaves an empty name and so is never the toolkit's. For example,
    // "--style=fusion" gives "style" and "-display" gives "display".
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

bool isOwn(std::string_view argument) {
    // Help, version and request arguments are the app's; anything else left after the toolkit's
    // options is refused.
    return argument == "--help" || argument == "-h" || argument == "--version" ||
           requestKindFromArgument(argument).has_value();
}

// The arguments that are not the toolkit's, in order.
std::vector<std::string_view> notTheToolkits(const std::vector<std::string>& arguments) {
    std::vector<std::string_view> left;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        const std::string_view option = optionName(argument);
        const auto among = [option](const auto& names) {
            return std::find(names.begin(), names.end(), option) != names.end();
        };
        // An own argument is kept even if its name matched a toolkit option. An argument without a
        // dash has an empty name and is always kept.
        const bool toolkits = !isOwn(argument) && !option.empty() &&
                              (among(toolkitOptionsWithValue) || among(toolkitFlags));
        // A valued option written without "=" also drops the word after it. So "-style fusion
        // --new-issue" leaves only "--new-issue", while "-style=fusion" drops just itself. A
        // valued option that is last simply ends the loop.
        if (!toolkits)
            left.push_back(argument);
        else if (among(toolkitOptionsWithValue) && argument.find('=') == std::string_view::npos)
            ++i;
    }
    return left;
}

} // namespace

std::optional<std::string> refusal(const std::vector<std::string>& arguments) {
    const auto left = notTheToolkits(arguments);
    // The first leftover is checked only for being the app's own. Each later one is refused either
    // as unknown or as a second own argument. So "--help --version" refuses "--version" after
    // "--help", and "--help foo" refuses "foo" as unknown.
    for (size_t i = 0; i < left.size(); ++i) {
        if (!isOwn(left[i]))
            return "tavro: unknown argument \"" + std::string(left[i]) + "\"\n" +
                   std::string(usage());
        if (i > 0)
            return "tavro: unexpected argument \"" + std::string(left[i]) + "\" after \"" +
                   std::string(left[0]) + "\"\n" + std::string(usage());
    }
    return std::nullopt;
}

std::optional<std::string> ownArgument(const std::vector<std::string>& arguments) {
    const auto left = notTheToolkits(arguments);
    if (left.empty())
        return std::nullopt;
    // After refusal() found nothing, this is the only leftover; with no leftovers there is no own
    // argument.
    return std::string(left.front());
}

std::optional<std::string> description(const std::vector<std::string>& arguments) {
    const auto left = notTheToolkits(arguments);
    // No leftovers or several give no text, as does a single leftover other than help or version.
    if (left.size() != 1)
        return std::nullopt;
    const std::string_view argument = left.front();
    // TAVRO_VERSION must expand to a string literal, pasted between the two literals at compile
    // time.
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
        // Pads each name to a 22-column field so the descriptions line up; "--help", 6 characters,
        // gets 16 spaces.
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
