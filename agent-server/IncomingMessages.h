#pragma once

#include "JSONRPC.h"
#include "RequestLines.h"

#include <deque>
#include <optional>

namespace tavro {

// The client's messages in their order, read ahead as far as they have already arrived: a
// request that the client cancelled while it waited in line, or while it ran, is known before
// it runs or before its reply goes out.
class IncomingMessages {
public:
    explicit IncomingMessages(RequestLines& lines);

    // The next message, or nothing once the input ends. Blank lines are no messages; an
    // over-long line is the refusal it is answered with.
    std::optional<JSONRPC::Message> next();

    // Takes in the whole lines that have arrived, then says whether a "notifications/cancelled"
    // among the messages still to come names the request `id`.
    bool cancelled(const JSON& id);

private:
    // At most this many messages, of at most one line's limit in all, wait read ahead; at most
    // this many lines are read ahead at a time.
    static constexpr size_t maxAhead = 64;

    struct Ahead {
        JSONRPC::Message message;
        size_t bytes;
    };

    // One line as a message; nothing for a blank line.
    std::optional<Ahead> message(const RequestLines::Line& line);

    RequestLines& lines_;
    std::deque<Ahead> ahead_;
    size_t aheadBytes_ = 0;
};

} // namespace tavro
