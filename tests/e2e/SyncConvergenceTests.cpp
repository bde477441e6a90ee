// Two computers of one user, each with its own library and its own engine through
// tavro-sync-driver, meet through the stand-in service: what one does reaches the other.
#include "PrivateKeyring.h"
#include "SyncService.h"
#include "SyncedComputer.h"
#include "WaitUntil.h"
#include "model/Uuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

using namespace tavro;
using namespace tavro::test;
using namespace std::chrono_literals;

namespace {

// Each test gets its own service and two computers with separate libraries; only the keyring is
// shared across the suite. The service is declared first, so baseURL() is ready when api sets
// TAVRO_API_URL for every driver run in the test.
struct TwoComputers : ::testing::Test {
    // One keyring for the whole suite: this process's keyring client stays with the daemon it
    // reached first.
    static inline std::unique_ptr<PrivateKeyring> keyring;
    // SetUpTestSuite runs once before the suite's first test, and TearDownTestSuite runs once
    // after its last, so all tests share one keyring.
    static void SetUpTestSuite() { keyring = std::make_unique<PrivateKeyring>(); }
    static void TearDownTestSuite() { keyring.reset(); }

    SyncService service;
    ScopedEnv api{"TAVRO_API_URL", service.baseURL()};
    SyncedComputer first{TAVRO_SYNC_DRIVER};
    SyncedComputer second{TAVRO_SYNC_DRIVER};

    void SetUp() override {
        // device_interval is set before either sign-in, so both device-code flows use it.
        service.configure({{"device_interval", 2}});
        signIn(first);
        signIn(second);
    }

    // The sign-in runs on another thread so this thread can see its device code appear at the
    // service, approve it, and then wait for the driver to finish. If no new code appears within
    // ten seconds, it approves anyway and lets the exit-code check report the failure.
    void signIn(SyncedComputer& computer) {
        const auto started = service.inspect("device-codes").size();
        auto run = std::async(std::launch::async, [&] { return computer.drive("sign-in"); });
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (service.inspect("device-codes").size() == started &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        service.approve();
        // get() blocks until the driver's sign-in process exits.
        const auto result = run.get();
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        ASSERT_TRUE(computer.hasToken());
    }

    // One pass, which must end idle.
    static void sync(SyncedComputer& computer) {
        // One driver run is one pass. A nonzero exit fails the test and prints the driver's
        // output.
        const auto result = computer.drive("sync");
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    }

    // A missing capture records a failure and returns an empty Capture. Callers then compare
    // against empty fields instead of dereferencing nothing.
    static Capture captureOn(SyncedComputer& computer, const std::string& id) {
        std::optional<Capture> capture;
        computer.withStore([&](CaptureStore& store) { capture = store.capture(id); });
        EXPECT_TRUE(capture) << id;
        return capture.value_or(Capture{});
    }

    static std::vector<Comment> commentsOn(SyncedComputer& computer, const std::string& id) {
        std::vector<Comment> comments;
        computer.withStore([&](CaptureStore& store) { comments = store.comments(id); });
        return comments;
    }

    // One pass on the computer, with `meanwhile` done while its exchange waits at the service.
    void syncWhile(SyncedComputer& computer, const std::function<void()>& meanwhile) {
        // While the hold is in place, the service keeps the pass's request open. Code run in
        // meanwhile therefore lands after the pass has sent its changes but before it applies the
        // answer.
        service.inject({.route = "/v1/sync", .hold = true});
        auto pass = std::async(std::launch::async, [&] { return computer.drive("sync"); });
        // The wait is for exactly one held request, so meanwhile never runs before the pass has
        // actually reached the service.
        EXPECT_TRUE(waitUntil([&] { return service.held("/v1/sync") == 1; }, 20s));
        meanwhile();
        service.release("/v1/sync");
        const auto result = pass.get();
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    }

    // Each line is "level message", such as "info captures 1a2b3c4d: …". The tests match whole
    // lines in this form, and at most 200 log rows are read.
    static std::vector<std::string> logOn(SyncedComputer& computer) {
        std::vector<std::string> lines;
        computer.withStore([&](CaptureStore& store) {
            for (const auto& line : store.syncLog(200))
                lines.push_back(line.level + " " + line.message);
        });
        return lines;
    }

    // The ASSERT inside the lambda returns only from the lambda: on a missing capture the test is
    // marked failed and nothing is written.
    static void editNote(SyncedComputer& computer, const std::string& id, const std::string& note) {
        computer.withStore([&](CaptureStore& store) {
            auto capture = store.capture(id);
            ASSERT_TRUE(capture);
            capture->note = note;
            store.update(*capture);
        });
    }
};

} // namespace

// The checkout capture has two screenshots, the second marked; the logo capture has one. files()
// maps each screenshot id to its file hashes, and "missing" stands for an absent file.
TEST_F(TwoComputers, CapturesArriveWithTheirScreenshotFiles) {
    const auto checkout = first.capture("Pay button does nothing", {{}, {.marked = true}});
    const auto logo = first.capture("Logo is blurry on the start page", {{}});
    sync(first);
    sync(second);

    for (const auto& id : {checkout, logo}) {
        SCOPED_TRACE(id);
        const auto made = first.files(id);
        const auto arrived = second.files(id);
        EXPECT_EQ(arrived, made);
        for (const auto& [image, files] : arrived)
            for (const auto& hash : {files.original, files.marked, files.thumb})
                EXPECT_NE(hash, "missing") << image;
        EXPECT_EQ(captureOn(second, id).note, captureOn(first, id).note);
        EXPECT_TRUE(captureOn(second, id).hasImage()) << "the first screenshot is the cover";
    }
    // The count of two confirms that both of the checkout's screenshots arrived.
    EXPECT_EQ(second.files(checkout).size(), 2u);
}

// The status and comment are made on the second computer. The first sees them only after the
// second pushes and the first pulls.
TEST_F(TwoComputers, AStatusChangeAndACommentComeBack) {
    const auto id = first.capture("Search finds nothing", {{}});
    sync(first);
    sync(second);

    second.withStore([&](CaptureStore& store) {
        ASSERT_TRUE(store.setStatus(id, CaptureStatus::resolved, "you"));
        store.addComment({.id = makeUUID(),
                          .captureID = id,
                          .author = "you",
                          .body = "Fixed in 2.4: the index was empty",
                          .createdAt = now(),
                          .kind = "comment"});
    });
    sync(second);
    sync(first);

    EXPECT_EQ(captureOn(first, id).status, CaptureStatus::resolved);
    const auto comments = commentsOn(first, id);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].body, "Fixed in 2.4: the index was empty");
    EXPECT_EQ(comments[0].author, "you") << "the same user on both computers";
}

TEST_F(TwoComputers, ADeletionTakesTheCaptureAndItsFilesFromTheOther) {
    const auto id = first.capture("Tooltip covers the menu", {{.marked = true}, {}});
    const auto kept = first.capture("Kept", {});
    sync(first);
    sync(second);
    // Three files under captures are the two originals plus the one marked copy. Two thumbnails
    // are one for each screenshot; the "Kept" capture has no screenshots.
    ASSERT_EQ(filesUnder(second.root() / "captures"), 3u);
    ASSERT_EQ(filesUnder(second.root() / "thumbs"), 2u);

    first.withStore([&](CaptureStore& store) { store.softDelete(id); });
    sync(first);
    sync(second);

    second.withStore([&](CaptureStore& store) {
        // rawCapture finding nothing means the row itself is gone on the second computer. The file
        // counts falling to zero show its files went too.
        EXPECT_FALSE(store.rawCapture(id));
        EXPECT_TRUE(store.images(id).empty());
        EXPECT_TRUE(store.capture(kept));
    });
    EXPECT_EQ(filesUnder(second.root() / "captures"), 0u);
    EXPECT_EQ(filesUnder(second.root() / "thumbs"), 0u);
}

// Both computers edit one note while the service is away. The text that reached the service
// first stands; the other computer's text is kept beside it as a conflict comment, whether that
// computer pushes its text before it pulls the first one's or after, and also when it edits
// the text again while its push is in flight.
TEST_F(TwoComputers, ANoteEditedOnBothKeepsBothTexts) {
    const std::string theirs = "Checkout fails on the second try";
    const std::string mine = "Checkout fails after signing in again";
    struct Case {
        const char* name;
        // Edits on both, the first computer's text reaching the service first, until the
        // second computer has pushed its own; gives the second's texts, in the order made.
        std::function<std::vector<std::string>(const std::string& id)> meet;
    } cases[] = {
        {"the second pushes its text in the request that pulls the first's",
         [&](const std::string& id) {
             // Both edits are made before any pass. The second's text is unsent when it syncs, so
             // one request both pushes it and pulls the first's.
             editNote(first, id, theirs);
             editNote(second, id, mine);
             sync(first);
             sync(second);
             return std::vector{mine};
         }},
        {"the second saves its text while its pass pulls the first's",
         [&](const std::string& id) {
             // The second's edit is saved while its pass waits at the service, so it is pushed
             // only by the extra pass that follows.
             editNote(first, id, theirs);
             sync(first);
             syncWhile(second, [&] { editNote(second, id, mine); });
             sync(second);
             return std::vector{mine};
         }},
        {"the second edits its text again while its push is in flight",
         [&](const std::string& id) {
             editNote(first, id, theirs);
             sync(first);
             // "Checkout fails" is queued before the held pass, and mine is saved during it, so
             // both texts should become conflict comments in that order.
             editNote(second, id, "Checkout fails");
             syncWhile(second, [&] { editNote(second, id, mine); });
             sync(second);
             return std::vector<std::string>{"Checkout fails", mine};
         }},
    };
    // Each case starts from a fresh capture that both computers already hold. The last sync of the
    // first computer pulls whatever the second's passes settled on.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto id = first.capture("Checkout", {});
        sync(first);
        sync(second);
        const auto kept = test.meet(id);
        sync(first);

        for (auto* computer : {&first, &second}) {
            SCOPED_TRACE(computer == &first ? "first" : "second");
            EXPECT_EQ(captureOn(*computer, id).note, theirs) << "the server's text stands";
            std::vector<std::string> bodies;
            for (const auto& comment : commentsOn(*computer, id)) {
                EXPECT_TRUE(comment.isConflict());
                bodies.push_back(comment.body);
            }
            // ElementsAreArray checks order too, so the comments must follow the order in which
            // meet made the texts.
            std::vector<testing::Matcher<std::string>> each;
            for (const auto& text : kept)
                each.push_back(testing::HasSubstr(text));
            EXPECT_THAT(bodies, testing::ElementsAreArray(each));
            computer->withStore(
                [&](CaptureStore& store) { EXPECT_EQ(store.unsentChangeCount(), 0); });
        }
        // One line for each text kept.
        const auto merged = "info captures " + id.substr(id.size() - 8) +
                            ": the server's note stood; your version was kept alongside";
        // The log line names the capture by the last eight characters of its id. Its count must
        // equal the number of kept texts, for example two in the third case.
        EXPECT_THAT(logOn(second), testing::Contains(merged).Times(int(kept.size())));
    }
}

// Both computers mark up one screenshot while the service is away. The service keeps the
// drawing that reached it first on the screenshot; the other computer's drawing becomes a
// screenshot of its own on the same capture, on both computers and the service, whether that
// computer pushes its drawing before it pulls the first one's or after, and also when it
// draws again while its push is in flight.
TEST_F(TwoComputers, AScreenshotMarkedUpOnBothKeepsBothDrawings) {
    struct Drawing {
        std::string marks, file; // the mark-up and the SHA-256 of the marked copy
    };
    // markUp returns the SHA-256 of the marked copy. The mark-up is read from the capture's first
    // image, or "" if it has none.
    const auto draw = [](SyncedComputer& computer, const std::string& id) {
        Drawing drawing{.file = computer.markUp(id)};
        computer.withStore([&](CaptureStore& store) {
            drawing.marks = store.images(id).front().annotationJSON.value_or("");
        });
        return drawing;
    };
    struct Case {
        const char* name;
        // Draws on both, the first computer's drawing reaching the service first, until the
        // second computer has pushed its own.
        std::function<std::pair<Drawing, Drawing>(const std::string& id)> meet;
    } cases[] = {
        {"the second pushes its drawing in the request that pulls the first's",
         [&](const std::string& id) {
             auto drawn = std::pair(draw(first, id), draw(second, id));
             sync(first);
             sync(second);
             return drawn;
         }},
        {"the second pulls the first's drawing while its own files cannot go up",
         [&](const std::string& id) {
             auto drawn = std::pair(draw(first, id), draw(second, id));
             sync(first);
             // With uploads off, the second's pass pulls the first's drawing while its own marked
             // file cannot go up. Turning uploads back on lets the next pass push it.
             service.configure({{"uploads_enabled", false}});
             sync(second);
             service.configure({{"uploads_enabled", true}});
             sync(second);
             return drawn;
         }},
        {"the second saves its drawing while its pass pulls the first's",
         [&](const std::string& id) {
             const auto drawnFirst = draw(first, id);
             sync(first);
             Drawing drawnSecond;
             syncWhile(second, [&] { drawnSecond = draw(second, id); });
             sync(second);
             return std::pair(drawnFirst, drawnSecond);
         }},
        {"the second draws again while its push is in flight",
         [&](const std::string& id) {
             const auto drawnFirst = draw(first, id);
             sync(first);
             // This first drawing on the second computer is replaced by the one made during the
             // held pass, and only the later one is expected to survive.
             draw(second, id);
             Drawing drawnSecond;
             syncWhile(second, [&] { drawnSecond = draw(second, id); });
             sync(second);
             return std::pair(drawnFirst, drawnSecond);
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto id = first.capture("Totals overlap the button", {{}});
        sync(first);
        sync(second);
        // The capture has exactly one screenshot, so the first entry of files() is that
        // screenshot's id and hashes.
        const auto shotID = first.files(id).begin()->first;
        const auto original = first.files(id).begin()->second.original;
        const auto [drawnFirst, drawnSecond] = test.meet(id);
        sync(first);

        const auto rowsOn = [&](SyncedComputer& computer) {
            std::vector<CaptureImage> images;
            computer.withStore([&](CaptureStore& store) { images = store.images(id); });
            return images;
        };
        for (auto* computer : {&first, &second}) {
            SCOPED_TRACE(computer == &first ? "first" : "second");
            const auto images = rowsOn(*computer);
            // The original screenshot keeps the service's drawing at position 0. The second
            // computer's drawing becomes a new row at position 1.
            EXPECT_EQ(images.size(), 2u);
            if (images.size() == 2) {
                EXPECT_EQ(images[0].id, shotID) << "the screenshot keeps the service's drawing";
                EXPECT_EQ(images[0].position, 0);
                EXPECT_EQ(images[1].position, 1);
                EXPECT_EQ(images[0].annotationJSON, drawnFirst.marks);
                EXPECT_EQ(images[1].annotationJSON, drawnSecond.marks);
            }
            std::vector<std::string> marked, originals;
            for (const auto& [image, files] : computer->files(id)) {
                marked.push_back(image == shotID ? "first " + files.marked
                                                 : "second " + files.marked);
                originals.push_back(files.original);
            }
            EXPECT_THAT(marked, testing::UnorderedElementsAre("first " + drawnFirst.file,
                                                              "second " + drawnSecond.file));
            // Both rows point to the same original file, so the new row reuses the screenshot's
            // original and differs only in its marked copy.
            EXPECT_THAT(originals, testing::Each(original));
            EXPECT_THAT(computer->filesNoRowNames(), testing::IsEmpty())
                << "no drawing is left under a name no screenshot uses";
            computer->withStore(
                [&](CaptureStore& store) { EXPECT_EQ(store.unsentChangeCount(), 0); });
        }
        EXPECT_EQ(first.files(id), second.files(id));

        // Only this capture's image rows that have no deleted_at count, so a row the service
        // deleted would not be mistaken for a kept drawing.
        const auto onService = [&] {
            std::map<std::string, nlohmann::json> rows;
            const auto state = service.inspect("state");
            for (const auto& [rowID, row] : state.at("tables").at("capture_images").items())
                if (row.value("capture_id", "") == id && !row.contains("deleted_at"))
                    rows[rowID] = row;
            return rows;
        };
        const auto served = onService();
        EXPECT_EQ(served.size(), 2u);
        for (const auto& [rowID, row] : served) {
            const auto& drawn = rowID == shotID ? drawnFirst : drawnSecond;
            // The stored annotation is compared as parsed JSON against the text the computer
            // saved, so key order and spacing do not matter.
            EXPECT_EQ(row.value("annotation_json", nlohmann::json()),
                      nlohmann::json::parse(drawn.marks))
                << rowID;
            EXPECT_EQ(row.value("marked_sha256", ""), drawn.file) << rowID;
        }

        EXPECT_THAT(logOn(second),
                    testing::Contains("info capture_images " + shotID.substr(shotID.size() - 8) +
                                      ": the server's annotation_json, marked_sha256 "
                                      "stood; your version was kept alongside")
                        .Times(1))
            << "one drawing kept apart, one line";

        // A further pass on each changes nothing.
        const auto everything = [&] {
            return std::tuple(rowsOn(first), rowsOn(second), first.files(id), second.files(id),
                              onService());
        };
        // The snapshot covers rows on both computers, their files, and the service's rows. It must
        // be unchanged after one more pass on each computer.
        const auto settled = everything();
        sync(second);
        sync(first);
        EXPECT_TRUE(everything() == settled);
    }
}

// The first computer changes a capture while the others are away, and each other computer edits
// it too, pushing its edit in the request that pulls the first's change, or saving it while its
// pass pulls that change and pushing it after. The first's stands on every computer, each other's
// kept alongside, as each one's log says: a note in a conflict comment, a drawing as a screenshot
// of its own. An edit of a capture the first deleted goes with the capture, with a line in the log.
TEST_F(TwoComputers, CrossedEditsEndTheSameOnThreeComputers) {
    // The third computer is signed in only for this test, after SetUp has signed in the other two.
    SyncedComputer third{TAVRO_SYNC_DRIVER};
    signIn(third);
    const std::vector<SyncedComputer*> all = {&first, &second, &third};
    // A computer's number is its place in all plus one, so &third gives "3".
    const auto number = [&](SyncedComputer* computer) {
        return std::to_string(std::find(all.begin(), all.end(), computer) - all.begin() + 1);
    };
    enum Kind { note, drawing, deletion };
    const char* kinds[] = {"a note", "a drawing", "a deletion"};
    for (const Kind kind : {note, drawing, deletion})
        for (const bool pullFirst : {false, true}) {
            SCOPED_TRACE(std::string(kinds[kind]) + (pullFirst ? ", pull first" : ", push first"));
            // The bool sizes the vector: one screenshot for the drawing kind, none for notes and
            // deletions.
            const auto id =
                first.capture("Checkout", std::vector<SyncedComputer::Shot>(kind == drawing));
            for (auto* computer : all)
                sync(*computer);
            // For drawings the log names the screenshot, otherwise the capture, so the last eight
            // characters are taken from whichever id the log uses.
            const auto shotID = kind == drawing ? first.files(id).begin()->first : id;
            // What each computer made: its note, or the SHA-256 of its drawing.
            std::map<SyncedComputer*, std::string> made;
            // In the deletion kind only the first deletes; the second and third still edit the
            // note, which is what the log lines below check.
            const auto change = [&](SyncedComputer& computer) {
                if (kind == drawing)
                    made[&computer] = computer.markUp(id, true);
                else if (kind == deletion && &computer == &first)
                    first.withStore([&](CaptureStore& store) { store.softDelete(id); });
                else
                    editNote(computer, id,
                             made[&computer] = "Checkout fails on computer " + number(&computer));
            };
            change(first);
            sync(first);
            // With pullFirst, each other computer's change is saved while its pass is held and is
            // pushed by the pass after. Otherwise the change goes up in the request that pulls the
            // first's.
            for (auto* other : {&second, &third}) {
                if (pullFirst)
                    syncWhile(*other, [&] { change(*other); });
                else
                    change(*other);
                sync(*other);
            }
            for (auto* computer : all)
                sync(*computer);

            // What a computer holds of the capture, each computer as the first.
            const auto held = [&](SyncedComputer& computer) {
                std::string text = "gone";
                std::vector<std::string> kept;
                std::vector<std::optional<std::string>> drawn;
                computer.withStore([&](CaptureStore& store) {
                    EXPECT_EQ(store.unsentChangeCount(), 0);
                    if (const auto capture = store.capture(id))
                        text = capture->note;
                    for (const auto& comment : store.comments(id))
                        kept.push_back(comment.body);
                    for (const auto& image : store.images(id))
                        drawn.push_back(image.annotationJSON);
                });
                std::sort(kept.begin(), kept.end());
                // The first drawing stays in place as the kept screenshot. The rest are sorted
                // because their order may differ between computers: [A, C, B] becomes [A, B, C].
                // std::min keeps the start valid when drawn is empty.
                std::sort(drawn.begin() + std::min<size_t>(1, drawn.size()), drawn.end());
                return std::tuple(text, kept, drawn, computer.files(id));
            };
            const auto onFirst = held(first);
            for (auto* computer : all) {
                SCOPED_TRACE("computer " + number(computer));
                EXPECT_EQ(held(*computer), onFirst);
                EXPECT_THAT(computer->filesNoRowNames(), testing::IsEmpty());
            }
            const auto& [text, kept, drawn, files] = onFirst;
            EXPECT_EQ(text, kind == note ? made.at(&first) : kind == drawing ? "Checkout" : "gone");
            if (kind == note) {
                EXPECT_THAT(kept,
                            testing::UnorderedElementsAre(testing::HasSubstr(made.at(&second)),
                                                          testing::HasSubstr(made.at(&third))));
            }
            std::multiset<std::string> marked, expected;
            for (const auto& [image, shot] : files)
                marked.insert(image == shotID ? "kept " + shot.marked : shot.marked);
            // For notes and deletions expected stays empty, because those captures have no
            // screenshot files.
            if (kind == drawing)
                expected = {"kept " + made.at(&first), made.at(&second), made.at(&third)};
            EXPECT_EQ(marked, expected);

            const auto tail = shotID.substr(shotID.size() - 8);
            // The lines are indexed by Kind, so line[kind] is the one line each other computer
            // must log exactly once.
            const std::string line[] = {
                "info captures " + tail +
                    ": the server's note stood; your version was kept alongside",
                "info capture_images " + tail +
                    ": the server's annotation_json, marked_sha256, thumb_sha256 stood; your "
                    "version was kept alongside",
                // The service's refusal gives its own reason.
                pullFirst ? "warn captures " + tail +
                                ": deleted on the server; your unsent changes to it were dropped"
                          : "warn captures " + tail +
                                ": deleted on the server; the change it refused went with it, "
                                "and so did the comment that kept your values"};
            for (auto* other : {&second, &third})
                EXPECT_THAT(logOn(*other), testing::Contains(line[kind]).Times(1)) << number(other);
        }
}

// Screenshots and a comment behind a long backlog of text captures all reach the service, and
// the other computer.
TEST_F(TwoComputers, ABacklogOfCapturesHoldsBackNoScreenshotOrComment) {
    // All 3000 text captures are inserted in one transaction before any screenshot or comment, so
    // the later rows come last in the unsent queue.
    constexpr int backlog = 3000;
    first.withStore([&](CaptureStore& store) {
        store.db().transaction([&] {
            const Seconds start = now() - 3600;
            for (int i = 0; i < backlog; ++i)
                store.insert({.id = makeUUID(),
                              .createdAt = start + i * 0.01,
                              .note = "Text note " + std::to_string(i)});
        });
    });
    std::vector<std::string> shot;
    for (int i = 0; i < 11; ++i)
        shot.push_back(first.capture("Screenshot " + std::to_string(i), {{}}));
    const std::string comment = makeUUID();
    first.withStore([&](CaptureStore& store) {
        store.addComment({.id = comment,
                          .captureID = shot.back(),
                          .author = "you",
                          .body = "Also on the second monitor",
                          .createdAt = now(),
                          .kind = "comment"});
    });
    sync(first);
    first.withStore([&](CaptureStore& store) { EXPECT_EQ(store.unsentChangeCount(), 0); });
    const auto tables = service.inspect("state").at("tables");
    // The service must hold all 3011 captures and the 11 image rows after the first computer's
    // single pass.
    EXPECT_EQ(tables.at("captures").size(), size_t(backlog + 11));
    EXPECT_EQ(tables.at("capture_images").size(), 11u);
    EXPECT_TRUE(tables.at("comments").contains(comment));

    // With a page size of 1000, the second computer pulls the 3011 captures over at least four
    // pages.
    service.configure({{"page_size", 1000}});
    sync(second);
    for (const auto& id : shot) {
        SCOPED_TRACE(id);
        EXPECT_EQ(second.files(id), first.files(id));
        EXPECT_EQ(second.files(id).size(), 1u);
    }
    const auto comments = commentsOn(second, shot.back());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].body, "Also on the second monitor");
}

// The wait after a failed upload outlives the process: the next start neither tries the
// screenshots again nor logs them, and a pass that does try them writes one line.
TEST_F(TwoComputers, UnuploadableScreenshotsLogOneLineAndWaitAcrossRestarts) {
    // Both passes run without checking their exit codes. What is checked is that across them only
    // one "skipped" line is written.
    second.unuploadableScreenshots(200);
    second.drive("sync");
    second.drive("sync");
    std::vector<std::string> skipped;
    second.withStore([&](CaptureStore& store) {
        for (const auto& line : store.syncLog(1000))
            if (line.message.find("skipped") != std::string::npos)
                skipped.push_back(line.message);
    });
    ASSERT_EQ(skipped.size(), 1u) << testing::PrintToString(skipped);
    // The one line names one screenshot and counts the other 199.
    EXPECT_NE(skipped[0].find("(199 more screenshots skipped this pass)"), std::string::npos)
        << skipped[0];
}

TEST_F(TwoComputers, ScreenshotsThatCannotBeUploadedStepAsideForANewOne) {
    // With 200 screenshots stuck, the pass's output reports them.
    second.unuploadableScreenshots(200);
    auto result = second.drive("sync");
    EXPECT_NE(result.out.find("200 screenshots can't be uploaded"), std::string::npos)
        << result.out << result.err;

    // A new screenshot is made after the stuck ones. The first computer must still receive its
    // file, while the status keeps reporting the 200 as failed.
    const auto id = second.capture("Menu opens off screen", {{}});
    second.drive("sync");
    result = second.drive("sync");
    EXPECT_NE(result.out.find("failed: 200 screenshots can't be uploaded"), std::string::npos)
        << "the status is not idle while they wait: " << result.out;
    sync(first);
    const auto arrived = first.files(id);
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived, second.files(id));
}
