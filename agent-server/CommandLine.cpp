/*
 * Turns the program's arguments, without its name, into nothing when the server should run, or
 * into the text and exit status to give back instead. Help and version each exit 0; anything else,
 * including a known flag followed by more arguments, is reported as unknown with exit status 2.
 */
#include "CommandLine.h"

#include <string_view>

namespace tavro {

namespace {

constexpr std::string_view usage = "usage: tavro-mcp [--help | --version]\n";

constexpr std::string_view help =
    "\n"
    "The Tavro agent server. A coding agent's client starts it and speaks the Model Context\n"
    "Protocol with it over standard input and output, one JSON message a line; it ends when its\n"
    "input ends.\n"
    "\n"
    "Environment:\n"
    "  TAVRO_AGENT  the name the agent's claims and comments carry (default: agent)\n"
    "  TAVRO_HOME   the library folder (default: ~/.local/share/Tavro)\n";

} // namespace

std::optional<CommandLineAnswer> answerCommandLine(std::span<const char* const> arguments) {
    if (arguments.empty())
        return std::nullopt;
    const std::string_view first = arguments.front();
    // A lone help flag prints the usage line followed by the longer help text.
    if (arguments.size() == 1 && (first == "--help" || first == "-h"))
        return CommandLineAnswer{std::string(usage) + std::string(help), "", 0};
    if (arguments.size() == 1 && first == "--version")
        return CommandLineAnswer{"tavro-mcp " TAVRO_VERSION "\n", "", 0};
    const std::string_view unknown =
        first == "--help" || first == "-h" || first == "--version" ? arguments[1] : first;
    return CommandLineAnswer{
        "", "tavro-mcp: unknown argument \"" + std::string(unknown) + "\"\n" + std::string(usage),
        2};
}

} // namespace tavro
