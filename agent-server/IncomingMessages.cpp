/*
 * Reads the client's messages from RequestLines, one per line, and keeps a queue of those that
 * cancelled() read early, so that next() hands them out first and the order stays that of arrival.
 * aheadBytes_ sums the queued lines' sizes to bound how much waits.
 */
#include "IncomingMessages.h"

#include "Diagnostics.h"
#include "model/Text.h"

namespace tavro {

IncomingMessages::IncomingMessages(RequestLines& lines)
    : lines_(lines) {}

std::optional<IncomingMessages::Ahead> IncomingMessages::message(const RequestLines::Line& line) {
    // An over-long line costs 0 queued bytes; limit() >> 20 gives whole MiB, e.g. 4194304 bytes
    // reads as 4.
    if (line.overlong) {
        diagnostics::log("refused a message longer than " + std::to_string(lines_.limit()) +
                         " bytes");
        return Ahead{JSONRPC::Refusal{JSONRPC::ErrorCode::invalidRequest, line.id,
                                      "Message too long: a request takes at most " +
                                          std::to_string(lines_.limit() >> 20) + " MiB.",
                                      !line.notification},
                     0};
    }
    if (text::isBlank(text::validUTF8(line.text), text::Whitespace::AndNewlines))
        return std::nullopt;
    return Ahead{JSONRPC::parse(line.text), line.text.size()};
}

std::optional<JSONRPC::Message> IncomingMessages::next() {
    if (!ahead_.empty()) {
        auto first = std::move(ahead_.front());
        ahead_.pop_front();
        // Keeps aheadBytes_ equal to the sum over the queue.
        aheadBytes_ -= first.bytes;
        return std::move(first.message);
    }
    while (auto line = lines_.next())
        if (auto read = message(*line))
            return std::move(read->message);
    return std::nullopt;
}

bool IncomingMessages::cancelled(const JSON& id) {
    // A few whole lines at a time, blank ones too, so that lines that keep coming never hold
    // back the reply that waits on this, and nor does a line still arriving.
    for (size_t taken = 0;
         taken < maxAhead && ahead_.size() < maxAhead && aheadBytes_ < lines_.limit(); ++taken) {
        auto line = lines_.arrived();
        if (!line)
            break;
        if (auto read = message(*line)) {
            aheadBytes_ += read->bytes;
            ahead_.push_back(std::move(*read));
        }
    }
    // The cancellation stays queued, so next() still returns it in its turn.
    for (const auto& [message, bytes] : ahead_) {
        auto request = std::get_if<JSONRPC::Request>(&message);
        if (!request || request->method != "notifications/cancelled")
            continue;
        // sameID compares ids as written, so 1 and 1.0 name different requests.
        if (auto named = request->params.find("requestId");
            named != request->params.end() && JSONRPC::sameID(*named, id))
            return true;
    }
    return false;
}

} // namespace tavro
