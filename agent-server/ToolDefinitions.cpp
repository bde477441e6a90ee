/*
 * Builds the tool definitions that "tools/list" publishes: for each of the nine tools, a name, a
 * description, and a JSON Schema "inputSchema" for its arguments. Small helpers build the schema
 * pieces: typed properties, length-capped strings, string enums and bounded integers. tool() wraps
 * them in an object schema that turns down any argument name it does not list. buildDefinitions()
 * runs once, on the first call of definitions(). The array it returns is what definition()
 * searches by name and what ToolRegistry::call checks every call's arguments against, so a change
 * to a schema here changes which calls are refused.
 */
#include "ToolRegistry.h"

#include "model/TextLimits.h"

namespace tavro {

namespace {

// An empty description adds no "description" key, so property("string") carries only its type.
JSON property(std::string_view type, std::string_view description = {}) {
    JSON p{{"type", type}};
    if (!description.empty())
        p["description"] = description;
    return p;
}

// A text that takes at most `limit` characters, as the tools count them.
JSON text(size_t limit, std::string_view description = {}) {
    // The limit becomes the schema's "maxLength", so text(TextLimits::noteCharacters) gives
    // {"type":"string","maxLength":<that limit>}.
    JSON p = property("string", description);
    p["maxLength"] = limit;
    return p;
}

using Names = std::initializer_list<std::string_view>;

// Keeps the names in the order given, duplicates included.
JSON strings(Names values) {
    JSON array = JSON::array();
    for (auto value : values)
        array.push_back(value);
    return array;
}

// The values become the schema's "enum", with no description; a value outside the list is a schema
// problem.
JSON enumProperty(Names values) {
    JSON p = property("string");
    p["enum"] = strings(values);
    return p;
}

// JSON Schema's "minimum" and "maximum" are inclusive, so integerProperty(1, 200, …) takes both 1
// and 200.
JSON integerProperty(int minimum, int maximum, std::string_view description) {
    JSON p = property("integer", description);
    p["minimum"] = minimum;
    p["maximum"] = maximum;
    return p;
}

// Only a lower bound: any integer from 0 up passes.
JSON atLeastZero(std::string_view description) {
    JSON p = property("integer", description);
    p["minimum"] = 0;
    return p;
}

// A null `properties` becomes an empty object, so every schema has a "properties" map.
// "additionalProperties": false makes any argument name not listed a problem. An empty `required`
// leaves the key out rather than writing an empty array.
JSON tool(std::string_view name, std::string_view description, JSON properties,
          Names required = {}) {
    JSON schema{{"type", "object"},
                {"properties", properties.is_null() ? JSON::object() : std::move(properties)},
                {"additionalProperties", false}};
    if (required.size())
        schema["required"] = strings(required);
    return JSON{{"name", name}, {"description", description}, {"inputSchema", std::move(schema)}};
}

JSON buildDefinitions() {
    // The filters and update_capture take the same status and priority names, so one list of each
    // keeps them in step.
    const Names statusEnum = {"open", "in_progress", "resolved", "archived"};
    const Names priorityEnum = {"low", "normal", "high"};
    JSON statusItems = enumProperty(statusEnum);

    JSON list = JSON::array();

    // The schema sets no default; the open + in_progress default is stated only in the
    // description.
    JSON listStatus = property("array", "Statuses to include. Omit for open + in_progress.");
    listStatus["items"] = statusItems;
    list.push_back(tool(
        "list_captures",
        "List captures from the Tavro board. Each capture is a UI issue the user filed — usually "
        "a screenshot plus a note, sometimes just a note (marked \"no screenshot\"). Returns a "
        "compact one-line-per-item summary with the note, the app/window/URL where it was seen, "
        "tags, and status — but not the image. Call get_capture to actually look at a "
        "screenshot. Defaults to everything still open or in progress, newest first.",
        {{"status", listStatus},
         {"group", property("string", "Only captures in this group (by name).")},
         {"tag", property("string", "Only captures carrying this tag.")},
         {"search", text(TextLimits::searchCharacters,
                         "Substring match against note, app name, window title and URL.")},
         {"priority", enumProperty(priorityEnum)},
         {"limit", integerProperty(1, 200, "Max results (default 25, max 200).")},
         {"offset", atLeastZero("Skip this many matching captures first, to list those past "
                                "one call's limit (default 0).")}}));

    // The "max 6" in the description is written out by hand, apart from maxIDs, which sets the
    // schema's real cap.
    JSON ids = property("array", "Several capture ids at once (max 6). Use instead of `id`.");
    ids["items"] = JSON{{"type", "string"}};
    ids["maxItems"] = ToolRegistry::maxIDs;
    // Neither `id` nor `ids` is listed as required, so a call with neither passes the schema
    // check.
    list.push_back(tool(
        "get_capture",
        "Look at one or more captures in full: returns every screenshot on the capture plus the "
        "note, the app/window/URL it was taken in, tags, comments and history. This is the tool "
        "that lets you actually see the UI bug. A capture may hold several screenshots, and any "
        "of them may carry marks the user drew on top — arrows, boxes or blurred-out regions — "
        "which are burned into what you receive, so treat them as the user pointing at "
        "something. An issue filed without a screenshot comes back as text only; go by the note "
        "and the app it was filed from. Accepts a full id or a short id prefix as shown by "
        "list_captures.",
        {{"id", property("string", "Capture id, or a unique prefix of one.")},
         {"ids", ids},
         {"include_image", property("boolean", "Attach the screenshot. Default true.")},
         {"max_image_edge",
          integerProperty(200, 4000,
                          "Downscale so the longest edge is at most this many pixels. Default "
                          "1400. Raise for fine detail, lower to save tokens.")}}));

    // Copied into each of the five tools that take a capture id, and required in each of them.
    const JSON idProperty = property("string", "Capture id or unique prefix.");
    list.push_back(tool(
        "claim_capture",
        "Take ownership of a capture before you start working on it, so the user can see in the "
        "dashboard that an agent picked it up. Moves an open capture to in_progress.",
        {{"id", idProperty},
         {"agent", property("string", "Name to claim as. Defaults to this server's configured "
                                      "agent name.")}},
        {"id"}));

    list.push_back(
        tool("comment_on_capture",
             "Add a note to a capture — your diagnosis, the root cause, what you changed, or a "
             "question for the user. Comments show up in the dashboard attributed to you.",
             {{"id", idProperty},
              {"body", text(TextLimits::commentCharacters, "The comment text.")},
              {"agent", property("string",
                                 "Author name. Defaults to this server's configured agent name.")}},
             {"id", "body"}));

    list.push_back(tool(
        "resolve_capture",
        "Mark a capture fixed. Optionally record what fixed it — a commit sha, a PR link, or a "
        "short explanation — which is shown on the card in the dashboard.",
        {{"id", idProperty},
         {"reference", property("string", "Commit sha, PR URL, or short description of the fix.")},
         {"comment",
          text(TextLimits::commentCharacters, "Optional comment posted alongside the resolution.")},
         {"agent", property("string", "Who resolved it. Defaults to this server's configured "
                                      "agent name.")}},
        {"id"}));

    // This "agent" property, like update_capture's, has no description of its own.
    list.push_back(tool(
        "reopen_capture",
        "Move a resolved or archived capture back to open, e.g. when a fix did not hold.",
        {{"id", idProperty},
         {"comment", text(TextLimits::commentCharacters, "Optional reason, posted as a comment.")},
         {"agent", property("string")}},
        {"id"}));

    // Both the length of each tag and the number of tags are capped in the schema.
    JSON tags = property("array", "Replaces the existing tag set.");
    tags["items"] = text(TextLimits::tagCharacters);
    tags["maxItems"] = TextLimits::tagsPerCapture;
    list.push_back(
        tool("update_capture",
             "Edit a capture's fields: rewrite the note, change priority or status, move it to a "
             "group, or set its tags. Only the fields you pass are changed.",
             {{"id", idProperty},
              {"note", text(TextLimits::noteCharacters)},
              {"priority", enumProperty(priorityEnum)},
              {"status", enumProperty(statusEnum)},
              {"group",
               text(TextLimits::groupNameCharacters, "Group name. Created if it does not exist.")},
              {"tags", tags},
              {"agent", property("string")}},
             {"id"}));

    // Takes no arguments: with an empty "properties" map and no extra properties allowed, any
    // argument passed is refused.
    list.push_back(tool(
        "list_groups",
        "List the groups captures are filed under. A group is a topic — \"design panel\", "
        "\"arabic mode\", \"checkout flow\" — and it is the fastest way to pick up a themed batch "
        "of related bugs instead of working them one at a time. Returns each group's open and "
        "total counts plus the ids of what is open in it, so those can go straight into "
        "get_capture.",
        JSON::object()));

    list.push_back(tool("capture_stats",
                        "Board summary: how many captures are open, in progress, resolved and "
                        "archived, and where the open ones are concentrated.",
                        JSON::object()));
    return list;
}

} // namespace

// A function-local static, built once (C++ makes that first initialization thread-safe) and then
// handed back by reference for the rest of the program.
const JSON& ToolRegistry::definitions() {
    static const JSON definitions = buildDefinitions();
    return definitions;
}

// A linear scan over the nine entries. The pointer it returns points into the static array, so it
// stays valid for the life of the program.
const JSON* ToolRegistry::definition(std::string_view name) {
    for (const auto& tool : definitions())
        if (tool["name"] == name)
            return &tool;
    return nullptr;
}

} // namespace tavro
