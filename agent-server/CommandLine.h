#pragma once

#include <optional>
#include <span>
#include <string>

namespace tavro {

// What the command line asks for when it asks for anything but serving: text for standard
// output or standard error, and the exit status. Agent clients start the server with no
// arguments; only --help and --version are understood.
struct CommandLineAnswer {
    std::string out;
    std::string err;
    int exitCode = 0;
};

// Nothing when the arguments (argv without the program's name) say to serve.
std::optional<CommandLineAnswer> answerCommandLine(std::span<const char* const> arguments);

} // namespace tavro
