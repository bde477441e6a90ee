#include "ExchangeFixture.h"

#include "model/Text.h"
#include "model/TextLimits.h"
#include "sync/PushBatch.h"

#include <algorithm>

using namespace tavro;
using namespace tavro::test;
using nlohmann::json;

namespace {

struct PushResults : ExchangeFixture {
    // A capture the service holds, with its note edited here since.
    std::string edited(const std::string& note) {
        const auto id = newCapture("first words");
        // Syncs first so the service holds the capture with the note "first words"; the local
        // update afterwards leaves an edit the next pass pushes.
        syncNow(*engine);
        auto capture = *store.rawCapture(id);
        capture.note = note;
        store.update(capture);
        return id;
    }
    // retry says whether the refusal invites another push. count is how many pushes the service
    // refuses; the default -1 is used where every push is refused.
    void reject(const std::string& id, bool retry, int count = -1) {
        service.control("reject",
                        {{"id", id}, {"reason", "busy"}, {"retry", retry}, {"count", count}});
    }
    // A new screenshot of the capture, its file in the library, and a comment on it.
    std::pair<std::string, std::string> shotAndComment(const std::string& captureID) {
        const std::string shot = makeUUID(), comment = makeUUID();
        const std::string path = "2026/01/" + shot + ".png";
        // The bytes end with the screenshot's id, so every file written here differs from the
        // others.
        writeFile(TavroPaths::capturesRoot() / path, "\x89PNG " + shot);
        store.addImage({.id = shot, .captureID = captureID, .position = -1, .imagePath = path});
        store.addComment({.id = comment, .captureID = captureID, .body = "Also on Safari"});
        return {shot, comment};
    }
    bool onService(const std::string& table, const std::string& id) {
        // serverRow gives null when the service holds no row with that id.
        return !serverRow(table, id).is_null();
    }
    // A group the service holds, renamed here since.
    std::string renamed(const std::string& from, const std::string& to) {
        const auto id = newGroup(from);
        // Same pattern as edited: synced first under the old name, then renamed locally through
        // upsertGroup.
        syncNow(*engine);
        auto group = *store.group(id);
        group.name = to;
        store.upsertGroup(group);
        return id;
    }
    // The next reply's one result.
    void answer(json result) {
        // Replaces the service's own handling of the next /v1/sync with a 200 reply whose results
        // hold just this one entry.
        service.inject({.route = "/v1/sync", .status = 200, .body = {{"results", {result}}}});
    }
};

} // namespace

TEST_F(PushResults, EachOutcomeSettlesItsRow) {
    // Made before the table because the lambdas capture them by reference and a case's arrange and
    // check both use them.
    const std::string grouped = makeUUID(), canonical = makeUUID(), holder = makeUUID(),
                      filed = makeUUID();
    std::string longNote;
    // Counted in characters, not bytes, so each "été" adds three characters. The result is over
    // 45,000 characters, more than one comment may hold, and the kept values must span several
    // comments (the check expects headings "of 3").
    while (text::characterCount(longNote) < 45'000)
        longNote += "Totals overlap the button\n\u00E9t\u00E9 ";
    // A megabyte of what reorders, piles up on a letter or hides.
    std::string hostileReason = "Refused ";
    // Grows to at least 1 << 20 = 1,048,576 bytes by repeating the kinds of code points the
    // comment above names, plus CR LF.
    while (hostileReason.size() < (size_t(1) << 20))
        hostileReason += "\u202E\u2066a\u0301\u0302\U000E0041\u200F\r\n";
    struct Case {
        const char* name;
        std::function<std::string()> arrange; // gives the pushed row's id
        // Counted after the arrange step's own syncs, since the loop clears the request record
        // between the two.
        size_t requests;                      // in the pass that follows
        std::function<void(const std::string&)> check;
    } cases[] = {
        {"merged: the server's note stands, mine comes back as a conflict comment",
         [&] {
             const auto id = edited("mine");
             // The other device writes after this computer's edit, so the single push comes back
             // merged rather than taken.
             service.writeAsOtherDevice("captures", {{"id", id}, {"note", "theirs"}});
             return id;
         },
         1,
         [&](const std::string& id) {
             EXPECT_EQ(syncState("captures", id), "synced");
             EXPECT_EQ(store.rawCapture(id)->note, "theirs");
             EXPECT_EQ(store.comments(id).at(0).kind, "conflict");
             EXPECT_EQ(takeLog(),
                       std::vector<std::string>{"info: captures " + idTail(id) +
                                                ": the server's note stood; your version "
                                                "was kept alongside"});
         }},
        {"five retries, then a new capture leaves the workspace",
         [&] {
             const auto id = newCapture("never taken");
             // A capture the service never held, refused with retry on every push: the first push
             // plus five retries make the six requests, then the engine gives up.
             reject(id, true);
             return id;
         },
         6,
         [&](const std::string& id) {
             EXPECT_FALSE(store.rawCapture(id)->workspaceID);
             EXPECT_EQ(takeLog(), std::vector<std::string>{"warn: captures " + idTail(id) +
                                                           " rejected: busy"});
         }},
        {"an edit refused for good takes the service's values back and keeps mine in a comment",
         [&] {
             const auto id = edited("mine");
             // A permanent refusal of an edit: the second request fetches the service's values,
             // which the log's "fetching" line announces.
             reject(id, false);
             return id;
         },
         2,
         [&](const std::string& id) {
             EXPECT_EQ(syncState("captures", id), "synced");
             EXPECT_EQ(store.rawCapture(id)->note, "first words");
             const auto kept = store.comments(id).at(0);
             EXPECT_EQ(kept.kind, "comment") << "a refusal is no conflict";
             EXPECT_EQ(kept.author, "you");
             EXPECT_EQ(kept.body, "The service refused this change: busy\nnote: mine");
             // The comment holding the refused values is pushed like any other row, so nothing is
             // left unsent after the pass.
             EXPECT_EQ(serverRow("comments", kept.id)["body"], kept.body) << "sent like any other";
             EXPECT_EQ(store.unsentChangeCount(), 0);
             EXPECT_EQ(takeLog(),
                       (std::vector<std::string>{
                           "info: captures " + idTail(id) +
                               ": the service's values are back; yours are kept in a comment",
                           "warn: captures " + idTail(id) +
                               " rejected: busy; fetching the service's values"}));
         }},
        {"a note refused for good with a megabyte of reason is kept whole, the reason cut clean",
         [&] {
             const auto id = edited(longNote);
             // retry is false and no count is given, so the refusal is permanent and carries the
             // whole megabyte as its reason.
             service.control("reject", {{"id", id}, {"reason", hostileReason}, {"retry", false}});
             return id;
         },
         2,
         [&](const std::string& id) {
             std::string values;
             for (const auto& kept : store.comments(id)) {
                 // The heading runs up to and including the first newline. With no newline, find
                 // gives npos, npos + 1 wraps to 0, the heading is empty and the ends_with check
                 // fails.
                 const auto heading = kept.body.substr(0, kept.body.find('\n') + 1);
                 values += kept.body.substr(heading.size());
                 EXPECT_LE(text::characterCount(kept.body), TextLimits::commentCharacters);
                 EXPECT_LE(heading.size(), 400u) << heading;
                 EXPECT_TRUE(heading.ends_with(" of 3)\n")) << heading;
             }
             // Joining the bodies without their headings must give back "note: " plus the whole
             // note, so splitting it across comments dropped or altered no character.
             EXPECT_EQ(values, "note: " + longNote);
             const auto lines = takeLog();
             // Going by the order the other cases show, index 1 is the refusal warning; it stays
             // under 500 bytes however long the reason was.
             EXPECT_LE(lines.at(1).size(), 500u);
             // The first 400 bytes of the first comment hold its heading, where the reason
             // appears, so neither that nor the log line may carry any of the hidden code points
             // or a carriage return.
             for (const char* hidden : {"\u202E", "\u2066", "\U000E0041", "\u200F", "\r"})
                 EXPECT_EQ((lines[1] + store.comments(id).at(0).body.substr(0, 400)).find(hidden),
                           std::string::npos);
         }},
        {"a capture filed in a group, refused for good: its comment names the group",
         [&] {
             const auto group = newGroup("Checkout");
             const auto id = newCapture("first words");
             syncNow(*engine);
             auto capture = *store.rawCapture(id);
             // Filed into the group only after the first sync, so the refused change is the group
             // assignment, and the comment names the group by its name.
             capture.groupID = group;
             store.update(capture);
             reject(id, false);
             return id;
         },
         2,
         [&](const std::string& id) {
             EXPECT_EQ(store.comments(id).at(0).body,
                       "The service refused this change: busy\ngroup: Checkout");
             // Called only to clear the log before the next case.
             takeLog();
         }},
        {"refused for good, then removed by the service: the log says the change went too",
         [&] {
             const auto id = edited("mine");
             reject(id, false);
             // The service drops the capture after refusing it, so the fetch that follows finds it
             // gone along with the refused change.
             service.control("drop", {{"captures", {id}}});
             return id;
         },
         2,
         [&](const std::string& id) {
             EXPECT_EQ(takeLog().at(0),
                       "warn: captures " + idTail(id) +
                           ": removed by the server; the change it refused went "
                           "with it, and so did the comment that kept your values");
         }},
        {"edited and commented here after another computer deleted it: the log says what went",
         [&] {
             const auto id = edited("mine");
             store.addComment({.id = makeUUID(), .captureID = id, .body = "Seen on Safari"});
             service.writeAsOtherDevice("captures",
                                        {{"id", id}, {"deleted_at", "2026-01-01T00:00:00Z"}});
             return id;
         },
         2,
         [&](const std::string& id) {
             EXPECT_FALSE(store.rawCapture(id));
             EXPECT_EQ(takeLog(), (std::vector<std::string>{
                                      "warn: captures " + idTail(id) +
                                          ": deleted on the server; the change it refused went "
                                          "with it, and so did the comment that kept your values",
                                      "warn: captures " + idTail(id) +
                                          " rejected: deleted on the server; fetching the "
                                          "service's values"}));
         }},
        {"a group renamed and refused for good takes the service's name back",
         [&] {
             const auto id = renamed("Bugs to fix", "Renamed");
             reject(id, false);
             return id;
         },
         2,
         [&](const std::string& id) {
             EXPECT_EQ(store.group(id)->name, "Bugs to fix");
             EXPECT_EQ(takeLog(),
                       (std::vector<std::string>{
                           "info: groups " + idTail(id) + ": the service's values are back",
                           "warn: groups " + idTail(id) +
                               " rejected: busy; fetching the service's values"}));
         }},
        {"a new group refused for good stays here as it is, with no values to take back",
         [&] {
             // Never synced, so there is nothing to fetch: one request, and the group keeps its
             // local name.
             const auto id = newGroup("Never taken");
             reject(id, false);
             return id;
         },
         1,
         [&](const std::string& id) {
             EXPECT_EQ(store.group(id)->name, "Never taken");
             EXPECT_EQ(takeLog(),
                       std::vector<std::string>{"warn: groups " + idTail(id) + " rejected: busy"});
         }},
        {"a refused rename whose old name a group the service has too took here: that one joins",
         [&] {
             const auto id = renamed("Alpha", "Beta");
             const std::string ws = SyncService::workspaceID;
             // The service now holds a second group named "Alpha" with a capture filed in it. When
             // the refused rename is undone, the two names clash: holder is removed here and its
             // capture moves to id.
             service.writeAsOtherDevice("groups",
                                        {{"id", holder}, {"workspace_id", ws}, {"name", "Alpha"}});
             service.writeAsOtherDevice(
                 "captures", {{"id", filed}, {"workspace_id", ws}, {"group_id", holder}});
             reject(id, false);
             return id;
         },
         2,
         [&](const std::string& id) {
             EXPECT_EQ(store.group(id)->name, "Alpha");
             EXPECT_FALSE(store.group(holder));
             EXPECT_EQ(store.rawCapture(filed)->groupID, id);
             EXPECT_EQ(takeLog().at(1),
                       "info: groups " + idTail(id) + ": the service's values are back");
         }},
        {"a group the service has under another id takes its captures there",
         [&] {
             service.writeAsOtherDevice(
                 "groups",
                 {{"id", canonical}, {"workspace_id", SyncService::workspaceID}, {"name", "Bugs"}});
             const auto id = newGroup("Bugs");
             newCapture("in the group", id, grouped);
             return id;
         },
         1,
         [&](const std::string& id) {
             EXPECT_EQ(syncState("groups", id), "gone");
             EXPECT_EQ(store.rawCapture(grouped)->groupID, canonical);
         }},
        // Remaps of what is not a group, or of a group onto itself, neither delete nor stall.
        {"a remapped capture is given up like a refusal",
         [&] {
             const auto id = newCapture("not a group");
             // The injected remap is for a capture, which the engine treats as a refusal, leaving
             // the row local.
             answer({{"id", id}, {"status", "remapped"}, {"canonical_id", canonical}});
             return id;
         },
         1,
         [&](const std::string& id) {
             EXPECT_EQ(syncState("captures", id), "local");
             EXPECT_EQ(takeLog(), std::vector<std::string>{"warn: captures " + idTail(id) +
                                                           " rejected: remapped outside groups"});
         }},
        {"a group remapped onto its own id counts as taken",
         [&] {
             const auto id = newGroup("Ideas");
             // A remap onto the row's own id is treated as an acceptance, and the version in the
             // reply is stored.
             answer({{"id", id}, {"status", "remapped"}, {"canonical_id", id}, {"version", 3}});
             return id;
         },
         1,
         [&](const std::string& id) {
             EXPECT_EQ(store.group(id)->version, 3);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto id = test.arrange();
        // Cleared after arrange, so its syncs do not count toward requests.
        service.clearRequests();
        syncNow(*engine);
        EXPECT_EQ(syncBodies().size(), test.requests);
        test.check(id);
    }
}

// A screenshot or comment that goes with its new capture is refused while the capture is: that
// does not count against it. One the service refuses for good stays on this computer, unsent.
TEST_F(PushResults, ScreenshotsAndCommentsAnswerOnlyForTheirOwnRefusals) {
    struct Case {
        const char* name;
        bool captureSynced;
        // With a positive count the refusals allow a retry; -1 is sent with retry false and means
        // for good.
        int captureRefusals, ownRefusals; // -1: for good
        size_t requests;
        const char* state; // of the screenshot and the comment afterwards
        std::int64_t unsent;
    } cases[] = {
        {"refused five times with their capture, then three times alone", false, 5, 5 + 3, 9,
         "synced", 0},
        {"refused for good on a capture the service has", true, 0, -1, 1, "local", 2},
    };
    // First case: pushes 1 to 5 refuse the capture and, with it, the screenshot and comment. Push
    // 6 takes the capture, and its refusals of the two rows are their own first. Pushes 7 and 8
    // are refused again, so only three count against them, and push 9 takes them: nine requests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto capture = newCapture("Totals overlap the button");
        // Only the second case lets the service hold the capture before its screenshot and comment
        // exist.
        if (c.captureSynced)
            syncNow(*engine);
        const auto [shot, comment] = shotAndComment(capture);
        // A capture that is not refused gets no reject control at all.
        if (c.captureRefusals > 0)
            service.control("reject",
                            {{"id", capture}, {"retry", true}, {"count", c.captureRefusals}});
        for (const auto& id : {shot, comment})
            service.control("reject", {{"id", id},
                                       {"reason", "busy"},
                                       {"retry", c.ownRefusals > 0},
                                       {"count", c.ownRefusals}});
        service.clearRequests();
        syncNow(*engine);
        EXPECT_EQ(syncBodies().size(), c.requests);
        EXPECT_EQ(syncState("capture_images", shot), c.state);
        EXPECT_EQ(syncState("comments", comment), c.state);
        const bool arrived = std::string(c.state) == "synced";
        EXPECT_EQ(onService("capture_images", shot), arrived);
        EXPECT_EQ(onService("comments", comment), arrived);
        EXPECT_EQ(store.unsentChangeCount(), c.unsent);
        takeLog();
        // Deleting the capture and syncing removes it here and on the service, so the next case
        // starts without it.
        store.softDelete(capture);
        syncNow(*engine);
    }
}

// However long the pull a refusal starts again, the log says the service's values are back only
// once that pull brought them; the pass before ends at its share of exchanges.
TEST_F(PushResults, TheLogSaysTheServicesValuesAreBackOnlyOnceTheyAre) {
    // One row per page means a pull moves one row per exchange. maxExchangesPerPass + 4 rows from
    // another device take more than one pass's share.
    service.configure({{"page_size", 1}});
    for (int i = 0; i < SyncTimings::maxExchangesPerPass + 4; ++i)
        service.writeAsOtherDevice(
            "captures", {{"id", makeUUID()}, {"workspace_id", SyncService::workspaceID}});
    syncNow(*engine);
    const auto id = edited("mine");
    reject(id, false);
    const std::string back = "info: captures " + idTail(id) + ": the service's values are back";
    // The pass that meets the refusal spends its share before its pull reaches the capture, so the
    // note is still "mine" and the log must not yet say the values are back. The following pass
    // brings them, and the line with them.
    for (const auto& [note, said] : {std::pair{"mine", false}, std::pair{"first words", true}}) {
        takeLog();
        syncNow(*engine);
        const auto lines = takeLog();
        EXPECT_EQ(store.rawCapture(id)->note, note);
        // starts_with, because the line may carry more after the words checked.
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.starts_with(back); }),
                  said);
    }
}
