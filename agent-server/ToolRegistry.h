#pragma once

#include "JSONRPC.h"
#include "NotesRead.h"
#include "ReplyBudget.h"
#include "ToolResult.h"
#include "model/Capture.h"
#include "model/Time.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tavro {

class CaptureStore;

// The nine tools an agent works the board with, over one open store.
class ToolRegistry {
public:
    // The time that relative texts ("3h ago") are measured from.
    using Clock = std::function<Seconds()>;

    ToolRegistry(std::shared_ptr<CaptureStore> store, std::string defaultAgent,
                 Clock clock = tavro::now);

    // The most captures get_capture shows at once.
    static constexpr size_t maxIDs = 6;

    // The tool definitions "tools/list" publishes, in their fixed order.
    static const JSON& definitions();
    // The definition of the tool called `name`, or nothing for a name no tool has.
    static const JSON* definition(std::string_view name);

    // Runs one tool. Never throws: an unknown name, unusable arguments and store errors all come
    // back as a failure result. The listings and get_capture keep their blocks within `budget`:
    // what does not fit is shortened or left out, and said to be.
    ToolResult call(std::string_view name, const JSON& arguments,
                    ReplyBudget budget =
                        ReplyBudget::after(JSONRPC::result(JSON(0), ToolResult().toJSON()))) const;

    const std::string& defaultAgent() const { return defaultAgent_; }

    // The capture's note was shown to the agent: its next note for the capture is a change from
    // this one.
    void noteShown(const Capture& capture) const;

private:
    // The capture the "id" argument names, or the failure result to answer with.
    using Resolution = std::variant<Capture, ToolResult>;

    Resolution resolve(const JSON& arguments) const;
    std::string actor(const JSON& arguments) const;
    std::optional<std::string> groupName(const Capture& capture) const;

    ToolResult listCaptures(const JSON& arguments, ReplyBudget budget) const;
    ToolResult listGroups(ReplyBudget budget) const;
    ToolResult captureStats() const;
    ToolResult getCapture(const JSON& arguments, ReplyBudget budget) const;
    ToolResult claimCapture(const JSON& arguments) const;
    std::string claimAndDescribe(const std::string& id, const std::string& who) const;
    ToolResult commentOnCapture(const JSON& arguments) const;
    ToolResult resolveCapture(const JSON& arguments) const;
    ToolResult reopenCapture(const JSON& arguments) const;
    ToolResult updateCapture(const JSON& arguments) const;
    // The note to store for the agent's `sent`, made as a change from the note it last saw of the
    // capture; the refusal to answer with where that change clashes with one made since.
    std::variant<std::string, ToolResult> noteFromAgent(const Capture& capture,
                                                        const std::string& sent) const;

    void addAgentComment(const Capture& capture, const std::string& agent,
                         const std::string& body) const;
    void recordAgentActivity(const Capture& capture, std::string_view kind, std::string_view detail,
                             const std::string& agent) const;

    std::shared_ptr<CaptureStore> store_;
    std::string defaultAgent_;
    Clock clock_;
    // What this connection has seen, which a read changes without changing the board.
    mutable NotesRead notesRead_;
};

} // namespace tavro
