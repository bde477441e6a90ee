#include "SyncFixture.h"

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;
using nlohmann::json;

namespace {

const std::string original(64, 'a');
const std::string markedHere(64, 'b'), thumbHere(64, 'c');
const std::string markedThere(64, 'd'), thumbThere(64, 'e');
const std::string drawnHere = R"({"shapes":[{"kind":"arrow"}]})";
const std::string drawnThere = R"({"shapes":[{"kind":"rect"}]})";

struct MergedVerdicts : SyncFixture {
    // A capture in step with the service at version 1.
    void sharedCapture(const std::string& id) {
        addCapture(id, workspace);
        store.db().execute("UPDATE captures SET note = 'Before', version = 1 WHERE id = ?;", {id});
        store.replaceTags({"before"}, id);
        setState("captures", id, "synced");
    }
    void edit(const std::string& id, const std::string& note, const std::string& tag) {
        auto capture = *store.rawCapture(id);
        capture.note = note;
        store.update(capture);
        store.setTags({tag}, id);
    }
    // A screenshot of a shared capture in step at version 1, its files here.
    void sharedShot(const std::string& captureID, const std::string& id) {
        sharedCapture(captureID);
        auto image = shot(captureID, id, SyncState::synced);
        image.originalSHA256 = original;
        image.thumbSHA256 = std::string(64, 'f');
        writeFiles(image);
        store.addImage(image);
        store.db().execute("UPDATE capture_images SET version = 1, sync_state = 'synced', "
                           "pending = NULL WHERE id = ?;",
                           {id});
    }
    // Marks the screenshot up as the editor saves it, its files uploaded.
    void draw(const std::string& id, const std::string& marks, const std::string& marked,
              const std::string& thumb) {
        auto image = *ledger.rawImage(id);
        image.annotationJSON = marks;
        image.annotatedPath = "2026/01/" + id + "-" + marked.substr(0, 4) + "-marked.png";
        image.thumbPath = "2026/01/" + id + "-" + thumb.substr(0, 4) + ".jpg";
        writeFiles(image);
        store.updateImage(image);
        ledger.setImageHashes(id, original, marked, thumb);
    }
    // The push of the row's waiting edit, as the exchange builds it.
    std::pair<SyncLedger::Pending, std::optional<json>> push(const std::string& table,
                                                             const std::string& id) {
        auto pending = listed(table, id);
        if (table == "captures")
            return {pending, ledger.captureChange(pending)};
        return {pending, SyncLedger::imageChange(pending, *ledger.rawImage(id))};
    }
};

} // namespace

// Another computer's edit reached the service first; this computer's push of its own meets it
// and the service keeps its values. Whether this computer pulled them before its push or pulls
// them after, and also when it edits again while the push is in flight, the row ends with the
// service's values, and a drawing made here is kept as a screenshot of its own.
TEST_F(MergedVerdicts, TheServicesValuesEndOnTheRow) {
    struct Kind {
        const char* name;
        const char* table;
        std::vector<std::string> conflicts;
        // Makes the row and edits it here; gives the service's row of it.
        std::function<json(const std::string& id)> arrange;
        std::function<void(const std::string& id)> editAgain;
        std::function<void(const std::string& id)> check;
    };
    const auto capture = [](const std::string& id) {
        return "cap-" + id;
    };
    const Kind kinds[] = {
        {"a note and tags",
         "captures",
         {"note", "tags"},
         [&](const std::string& id) {
             sharedCapture(id);
             edit(id, "Mine", "mine");
             return json{{"id", id},
                         {"workspace_id", workspace},
                         {"version", 2},
                         {"note", "Theirs"},
                         {"tags", {"theirs"}}};
         },
         [&](const std::string& id) { edit(id, "Mine again", "again"); },
         [&](const std::string& id) {
             EXPECT_EQ(store.rawCapture(id)->note, "Theirs");
             EXPECT_EQ(store.tags(id), std::vector<std::string>{"theirs"});
         }},
        {"a drawing",
         "capture_images",
         {"annotation_json", "marked_sha256", "thumb_sha256"},
         [&](const std::string& id) {
             sharedShot(capture(id), id);
             draw(id, drawnHere, markedHere, thumbHere);
             return json{{"id", id},
                         {"capture_id", capture(id)},
                         {"position", 0},
                         {"original_sha256", original},
                         {"marked_sha256", markedThere},
                         {"thumb_sha256", thumbThere},
                         {"annotation_json", json::parse(drawnThere)},
                         {"version", 2}};
         },
         [&](const std::string& id) { draw(id, drawnHere, std::string(64, '9'), thumbHere); },
         [&](const std::string& id) {
             const auto images = store.images(capture(id));
             ASSERT_EQ(images.size(), 2u);
             const auto& kept = images[0];
             EXPECT_EQ(kept.id, id);
             EXPECT_EQ(kept.annotationJSON, drawnThere);
             EXPECT_EQ(std::tuple(kept.markedSHA256, kept.thumbSHA256),
                       std::tuple(markedThere, thumbThere));
             EXPECT_FALSE(kept.annotatedPath || kept.thumbPath);
             const auto awaiting = ledger.imagesAwaitingDownload(10);
             EXPECT_TRUE(std::any_of(awaiting.begin(), awaiting.end(), [&](const auto& entry) {
                 return entry.first.id == id;
             })) << "the service's files are fetched";
             EXPECT_EQ(images[1].annotationJSON, drawnHere) << "the drawing made here";
             EXPECT_EQ(images[1].syncState, SyncState::pendingPush);
         }},
    };
    enum class Order { pulledFirst, pushedFirst, editedInFlight };
    const char* orderNames[] = {"pulled first", "pushed first", "edited again in flight"};
    int n = 0;
    for (const auto& kind : kinds)
        for (const auto order : {Order::pulledFirst, Order::pushedFirst, Order::editedInFlight}) {
            const std::string id = "row" + std::to_string(++n);
            SCOPED_TRACE(std::string(kind.name) + ", " + orderNames[int(order)]);
            const json served = kind.arrange(id);
            const auto applyServed = [&] {
                if (std::string(kind.table) == "captures")
                    ledger.applyRemoteCapture(served);
                else
                    ledger.applyRemoteImage(served);
            };
            if (order != Order::pushedFirst)
                applyServed();
            auto [pending, record] = push(kind.table, id);
            if (order == Order::editedInFlight) {
                kind.editAgain(id);
                EXPECT_FALSE(
                    ledger.markMerged(kind.table, pending, 2, record, kind.conflicts).synced);
                std::tie(pending, record) = push(kind.table, id);
                EXPECT_EQ((*record)["base_version"], 1) << "its push meets the service's again";
            }
            // The files the drawing made here has now: its screenshot kept apart has copies.
            const auto drawn = ledger.rawImage(id);
            EXPECT_TRUE(ledger.markMerged(kind.table, pending, 2, record, kind.conflicts).synced);
            if (order == Order::pushedFirst)
                applyServed();
            if (drawn && drawn->annotatedPath && drawn->thumbPath) {
                EXPECT_FALSE(fs::exists(*TavroPaths::imageFilePath(*drawn->annotatedPath)));
                EXPECT_FALSE(fs::exists(*TavroPaths::thumbFilePath(*drawn->thumbPath)));
            }

            EXPECT_EQ(text(kind.table, id, "sync_state"), "synced");
            EXPECT_EQ(row(kind.table, id).intValue("version"), 2);
            kind.check(id);
        }
}
