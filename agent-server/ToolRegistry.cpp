/*
 * Runs one tool call. It finds the tool by name, checks the arguments against that tool's
 * published schema, and calls the matching ToolRegistry member. The tools that change the board
 * run inside a single store transaction, and any failure comes back as a failure result rather
 * than an exception. Shared helpers turn the "agent" argument into the acting name, turn the "id"
 * argument into a stored Capture, and look up a capture's group name.
 */
#include "ToolRegistry.h"

#include "ArgumentSchema.h"
#include "Diagnostics.h"
#include "Formatting.h"
#include "ToolArguments.h"
#include "model/AgentName.h"
#include "model/Text.h"
#include "store/CaptureStore.h"

#include <array>

namespace tavro {

namespace {

// Carries a failure reply out of a tool's transaction, which it rolls back on the way.
struct Refusal {
    // Thrown from inside the transaction so that it ends by an exception and is rolled back;
    // call() catches it and returns the reply unchanged.
    ToolResult reply;
};

} // namespace

// An empty clock falls back to tavro::now, so clock_ can always be called.
ToolRegistry::ToolRegistry(std::shared_ptr<CaptureStore> store, std::string defaultAgent,
                           Clock clock)
    : store_(std::move(store))
    , defaultAgent_(std::move(defaultAgent))
    , clock_(clock ? std::move(clock) : Clock(tavro::now)) {}

ToolResult ToolRegistry::call(std::string_view name, const JSON& arguments,
                              ReplyBudget budget) const {
    using Operation = ToolResult (*)(const ToolRegistry&, const JSON&, ReplyBudget);
    struct Entry {
        std::string_view name;
        Operation run;
        bool changesTheBoard = false;
    };
    // The lambdas capture nothing, so they convert to plain function pointers and the table can be
    // constexpr. Every name here must also be in buildDefinitions, because definition(name) is
    // dereferenced below without a null check.
    static constexpr std::array<Entry, 9> tools{{
        {"list_captures",
         [](const ToolRegistry& r, const JSON& a, ReplyBudget b) {
             return r.listCaptures(a, b);
         }},
        {"get_capture",
         [](const ToolRegistry& r, const JSON& a, ReplyBudget b) {
             return r.getCapture(a, b);
         }},
        {"claim_capture",
         [](const ToolRegistry& r, const JSON& a, ReplyBudget) { return r.claimCapture(a); }, true},
        {"comment_on_capture",
         [](const ToolRegistry& r, const JSON& a, ReplyBudget) { return r.commentOnCapture(a); },
         true},
        {"resolve_capture",
         [](const ToolRegistry& r, const JSON& a, ReplyBudget) { return r.resolveCapture(a); },
         true},
        {"reopen_capture",
         [](const ToolRegistry& r, const JSON& a, ReplyBudget) { return r.reopenCapture(a); },
         true},
        {"update_capture",
         [](const ToolRegistry& r, const JSON& a, ReplyBudget) { return r.updateCapture(a); },
         true},
        {"list_groups",
         [](const ToolRegistry& r, const JSON&, ReplyBudget b) {
             return r.listGroups(b);
         }},
        {"capture_stats",
         [](const ToolRegistry& r, const JSON&, ReplyBudget) {
             return r.captureStats();
         }},
    }};
    for (const auto& tool : tools) {
        // A name with no entry falls through to "Unknown tool" without any schema check.
        if (tool.name != name)
            continue;
        // Each argument as the tool's published schema takes it, or the call is refused whole.
        auto checked = ArgumentSchema::check(name, definition(name)->at("inputSchema"), arguments);
        // Every problem goes into one failure reply, so the tool never runs on arguments that are
        // partly valid.
        if (!checked.problems.empty())
            return ToolResult::failure(Format::join(checked.problems, " "));
        try {
            // Reads run outside any transaction.
            if (!tool.changesTheBoard)
                return tool.run(*this, checked.arguments, budget);
            // The whole call is one transaction: every change of it lands, or none does and
            // the reply says why, so an agent that tries again never doubles what landed.
            return store_->db().transaction([&] {
                ToolResult reply = tool.run(*this, checked.arguments, budget);
                // A failure reply must not commit: throwing it as a Refusal rolls back whatever
                // the tool had already written.
                if (reply.isError)
                    throw Refusal{std::move(reply)};
                return reply;
            });
        } catch (Refusal& refusal) {
            return std::move(refusal.reply);
        } catch (const std::exception& error) {
            diagnostics::log("tool " + std::string(name) +
                             " failed: " + diagnostics::describe(error));
            std::string reply = "Tavro failed to run " + std::string(name) + ": " +
                                diagnostics::plainMessage(error);
            if (tool.changesTheBoard)
                reply += " Nothing was changed.";
            return ToolResult::failure(std::move(reply));
        }
    }
    return ToolResult::failure("Unknown tool: " + std::string(name));
}

// The "agent" argument counts only when agentName accepts it; a missing value, or one agentName
// turns down, falls back to the default name.
std::string ToolRegistry::actor(const JSON& arguments) const {
    if (auto agent = ToolArguments::string(arguments, "agent"))
        if (auto name = agentName(*agent))
            return *name;
    return defaultAgent_;
}

// The id is trimmed of horizontal whitespace, so " abc12 " is looked up as "abc12", and an id of
// nothing but spaces counts as missing. The reference is first resolved to a full id and then
// fetched; the second step fails only if the capture is gone by the time it is fetched.
ToolRegistry::Resolution ToolRegistry::resolve(const JSON& arguments) const {
    std::string reference;
    if (auto id = ToolArguments::string(arguments, "id"))
        reference = text::trimmed(*id, text::Whitespace::Horizontal);
    if (reference.empty())
        return ToolResult::failure("Missing required parameter `id`.");
    auto fullID = store_->resolveCaptureID(reference);
    if (!fullID)
        return ToolResult::failure(
            "No capture matches id \u201C" + Format::shortened(reference) +
            "\u201D. It may have been deleted, or the prefix may match more than one capture "
            "\u2014 call list_captures to see current ids.");
    auto capture = store_->capture(*fullID);
    if (!capture)
        return ToolResult::failure("Capture " + reference + " no longer exists.");
    return *capture;
}

// Gives no name both when the capture has no group and when its groupID finds no group.
std::optional<std::string> ToolRegistry::groupName(const Capture& capture) const {
    if (!capture.groupID)
        return std::nullopt;
    auto group = store_->group(*capture.groupID);
    if (!group)
        return std::nullopt;
    return group->name;
}

} // namespace tavro
