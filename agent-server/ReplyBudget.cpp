#include "ReplyBudget.h"

#include <algorithm>
#include <cmath>

namespace tavro {

namespace {

size_t serializedSize(const JSON& value) {
    auto text = JSONRPC::serialize(value);
    return text ? text->size() : 0;
}

} // namespace

ReplyBudget ReplyBudget::after(const JSON& reply) {
    const size_t used = serializedSize(reply) + 1;
    return ReplyBudget(used < lineBytes ? lineBytes - used : 0);
}

size_t ReplyBudget::blockBytes(const JSON& block) {
    return serializedSize(block) + 1;
}

std::optional<int> ReplyBudget::smallerEdge(int edge, size_t bytes, size_t room) {
    if (bytes == 0)
        return std::nullopt;
    const double scale = std::sqrt(double(room) / double(bytes)) * 0.9;
    const int next = std::min(int(double(edge) * scale), edge - std::max(edge / 20, 1));
    if (next < smallestEdge)
        return std::nullopt;
    return next;
}

} // namespace tavro
