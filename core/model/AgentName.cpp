#include "model/AgentName.h"

#include "model/Text.h"
#include "model/TextLimits.h"

namespace tavro {

std::optional<std::string> agentName(std::string_view given) {
    auto name = text::trimmed(text::singleLine(given), text::Whitespace::Horizontal);
    // A name is a label, not a message: a long one is cut rather than refused, so that a client
    // configured with one still works.
    if (const size_t kept =
            text::prefixLength(name, TextLimits::agentNameCharacters, TextLimits::agentNameBytes);
        kept < name.size())
        name = text::trimmed(std::string_view(name).substr(0, kept), text::Whitespace::Horizontal);
    if (name.empty())
        return std::nullopt;
    return name;
}

} // namespace tavro
