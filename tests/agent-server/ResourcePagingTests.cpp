/*
 * A property test of resources/list paging while the board changes between pages. Each case
 * inserts up to 330 captures whose creation times fall within 40 minutes, so ties are common. It
 * pages through with cursors and applies random resolves, removals, priority changes, additions
 * and reopenings between pages. The throughout map marks each capture as never resolved or
 * removed. At the end, every marked capture must have been listed exactly once, and any other
 * capture at most once.
 */
#include "AgentBoard.h"
#include "ManyCases.h"
#include "model/Uuid.h"

#include <map>

using namespace tavro;
using namespace tavro::test;

namespace {

// A change made between two pages to the capture at `target` (modulo the board's size).
struct Change {
    // target is reduced modulo the current number of captures, so any value picks one.
    enum Kind { resolve, remove, reprioritise, add, reopen } kind;
    size_t target;
    // priority indexes allCases<CapturePriority>() (0 to 2); minutesAgo sets an added capture's
    // creation time.
    int priority, minutesAgo;
};

// testing::Test::TestBody is pure virtual, so it is overridden empty to let the property build a
// fresh board for each case.
struct PagingBoard : AgentBoard {
    TavroMCPServer server{-1, store, "claude", [] {
                              return T;
                          }};
    void TestBody() override {}
};

} // namespace

// For any board of a few pages (ties in time included) and any changes between its pages: every
// capture open from the first page to the last, or added meanwhile and left open, is listed
// exactly once, and none twice.
TEST(ResourcePaging, EveryCaptureActiveThroughoutIsListedExactlyOnce) {
    checkCases(100, [] {
        using namespace rc::gen;
        // Only three priorities and 40 distinct minutes, so many captures share a time and a
        // priority.
        const auto shape = pair(inRange(0, 3), inRange(0, 40));
        const auto board = *container<std::vector<std::pair<int, int>>>(*inRange(0, 330), shape);
        const auto change =
            construct<Change>(element(Change::resolve, Change::remove, Change::reprioritise,
                                      Change::add, Change::reopen),
                              inRange<size_t>(0, 1000), inRange(0, 3), inRange(0, 40));
        // Up to six batches of changes, one for each gap between pages; gaps after the last batch
        // get none.
        const auto between = *container<std::vector<std::vector<Change>>>(
            *inRange(0, 6), container<std::vector<Change>>(*inRange(0, 120), change));

        PagingBoard fixture;
        auto& store = *fixture.store;
        std::vector<std::string> ids;
        std::map<std::string, bool> throughout;
        std::map<std::string, int> listed;
        // Captures made mid-listing are also marked as open throughout, so they must appear once
        // unless later resolved or removed.
        auto make = [&](int priority, int minutesAgo) {
            ids.push_back(makeUUID());
            throughout[ids.back()] = true;
            store.insert({.id = ids.back(),
                          .createdAt = AgentBoard::T - 60.0 * minutesAgo,
                          .priority = allCases<CapturePriority>()[size_t(priority)]});
        };
        // The initial board is inserted in one transaction.
        store.db().transaction([&] {
            for (const auto& [priority, minutesAgo] : board)
                make(priority, minutesAgo);
        });
        JSON params = JSON::object();
        for (size_t page = 0;; ++page) {
            // Twenty pages bound the loop, so a cursor chain that never ends fails the case
            // instead of hanging.
            RC_ASSERT(page < 20u);
            const auto result =
                (*fixture.server.reply({JSON(1), "resources/list", params}))["result"];
            for (const auto& resource : result.at("resources"))
                ++listed[resource["uri"].get<std::string>().substr(16)];
            if (!result.contains("nextCursor"))
                break;
            params = {{"cursor", result["nextCursor"]}};
            // Changes run after a page is read and before the next cursor is used.
            for (const auto& c : page < between.size() ? between[page] : std::vector<Change>{}) {
                const auto id =
                    c.kind == Change::add || ids.empty() ? "" : ids[c.target % ids.size()];
                if (c.kind == Change::add)
                    make(c.priority, c.minutesAgo);
                else if (id.empty())
                    continue;
                else if (c.kind == Change::resolve)
                    store.resolve(id, std::nullopt, "agent");
                else if (c.kind == Change::remove)
                    store.softDelete(id);
                else if (c.kind == Change::reopen)
                    store.setStatus(id, CaptureStatus::open, "you");
                else if (auto capture = store.capture(id)) {
                    // A priority change reloads the capture and stores it whole; a capture that no
                    // longer loads is skipped.
                    capture->priority = allCases<CapturePriority>()[size_t(c.priority)];
                    store.update(*capture);
                }
                // Reopening never sets the mark back, so a capture resolved and reopened may be
                // listed once or not at all.
                if (c.kind == Change::resolve || c.kind == Change::remove)
                    throughout[id] = false;
            }
        }
        for (const auto& [id, open] : throughout)
            RC_ASSERT(listed[id] == 1 || (!open && listed[id] == 0));
    });
}
