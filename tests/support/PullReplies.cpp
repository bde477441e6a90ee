/*
 * Builds JSON bodies of a pull reply for tests, each ending with cursor 7 and "more" false.
 * capturePullReply and memberPullReply share pullReply, which adds rows to the "changes" array
 * until the body reaches the requested size. oneNotePullReply instead sends a single capture whose
 * note is a run of 'n' characters of the given length.
 */
#include "PullReplies.h"

#include "SyncService.h"

namespace tavro::test {

namespace {

template <class Row> std::string pullReply(std::size_t bytes, Row row) {
    std::string body = R"({"changes":[)";
    // The extra 4096 leaves room for the last row and the closing text, which both go past
    // `bytes`.
    body.reserve(bytes + 4096);
    // The size is checked before each row, so the body ends at least `bytes` long; when `bytes` is
    // no more than the 12 characters of the opening text, no row is added and "changes" stays
    // empty.
    for (long long i = 0; body.size() < bytes; ++i) {
        if (i > 0)
            body += ',';
        body += row(i);
    }
    body += R"(],"cursor":7,"more":false})";
    return body;
}

} // namespace

std::string capturePullReply(std::size_t bytes) {
    return pullReply(bytes, [](long long i) {
        // Adding 100'000'000'000 keeps each id distinct with a 12-digit last group, e.g. i = 5
        // gives "...-100000000005".
        return R"({"table":"captures","row":{"id":"00000000-0000-4000-8000-)" +
               std::to_string(100'000'000'000 + i) + R"(","workspace_id":")" +
               SyncService::workspaceID + R"(","note":"Capture )" + std::to_string(i) +
               R"(\nSteps: open the cart, press Pay.","app_name":"Firefox",)"
               R"("window_title":"Cart","status":"open","priority":"normal","version":3,)"
               R"("created_at":"2026-01-02T03:04:05.000Z",)"
               R"("updated_at":"2026-01-02T03:04:05.000Z"}})";
    });
}

std::string oneNotePullReply(std::size_t bytes) {
    return R"({"changes":[{"table":"captures","row":{"id":"00000000-0000-4000-8000-000000000009",)"
           R"("workspace_id":")" +
           std::string(SyncService::workspaceID) + R"(","note":")" + std::string(bytes, 'n') +
           R"("}}],"cursor":7,"more":false})";
}

std::string memberPullReply(std::size_t bytes) {
    return pullReply(bytes, [](long long i) {
        // Every 1000 consecutive members share a group: i = 2500 gives group "g2" and user
        // "u2500".
        return R"({"table":"group_members","row":{"group_id":"g)" + std::to_string(i / 1000) +
               R"(","user_id":"u)" + std::to_string(i) + R"("}})";
    });
}

} // namespace tavro::test
