#pragma once

#include "JSONRPC.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavro {

// A tool call's arguments held against the tool's own "inputSchema", so that what the tools
// publish is what they take: each member's type, its "enum", the schema of an array's "items",
// and no member that the schema does not list when it says "additionalProperties": false. A number
// past its "minimum" or "maximum" is taken at that bound, but one below a "minimum" with no
// "maximum", or an integer past 64 bits with none, is refused. "required" is left to the tools,
// which say what is missing.
namespace ArgumentSchema {

struct Checked {
    // The arguments as the tool reads them: a member sent as null is one not sent, a lone value
    // where a list is taken is a list of one, a whole number written 5.0 is 5, and a number past a
    // bound of a range is that bound.
    JSON arguments;
    // One sentence per argument refused, naming it, what was sent and what it takes; past the
    // first few, one sentence counts the rest.
    std::vector<std::string> problems;
};

Checked check(std::string_view tool, const JSON& inputSchema, const JSON& arguments);

} // namespace ArgumentSchema

} // namespace tavro
