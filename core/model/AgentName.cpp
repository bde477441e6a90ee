#include "model/AgentName.h"

#include "model/Text.h"
#include "model/TextLimits.h"

namespace tavro {

std::optional<std::string> agentName(std::string_view given) {
    auto name = text::trimmed(text::singleLine(given), text::Whitespace::Horizontal);
    // A name is a label, not a message: a long one is cut rather than refused, so that a client
    // configured with one still works.
    if (TextLimits::exceeds(name, TextLimits::agentNameCharacters))
        name = text::trimmed(text::prefixCharacters(name, TextLimits::agentNameCharacters),
                             text::Whitespace::Horizontal);
    if (name.empty())
        return std::nullopt;
    return name;
}

} // namespace tavro
