#include "LibraryFixture.h"

#include "library/LibraryOpening.h"
#include "library/UnsavedCaptures.h"
#include "library/UnsavedRules.h"
#include "model/Image.h"
#include "model/Paths.h"
#include "model/RecordJSON.h"
#include "model/Uuid.h"
#include "store/LibrarySweep.h"

#include "TempLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace tavro;
using namespace tavro::test;

namespace {

// Bytes this process has read through the system so far.
std::uint64_t bytesRead() {
    std::istringstream io(readFile("/proc/self/io"));
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

} // namespace

// A kept file is held to the rules of anything read from the disk: it is read only up to a
// bound, names files only inside the library and only files there, and holds texts within the
// board's limits. One that breaks them stores nothing: it is reported once and moved aside within
// the folder, where the user still finds it; the start goes on, and the other kept captures are
// stored.
TEST(UnsavedCapturesTest, AKeptFileThatCannotBeStoredIsReportedAndLeft) {
    struct Case {
        const char* name;
        // The broken file's text, from a good one's: a capture's with one screenshot, or with
        // `screenshot` a kept screenshot's for a capture on the board.
        std::function<std::string(json good)> broken;
        const char* logged;
        bool screenshot = false;
        std::uintmax_t size = 0; // when set, the file is made this large
    };
    // The good file with `value` at `where` (a JSON pointer).
    const auto with = [](const char* where, json value) {
        return [where, value](json good) {
            good[json::json_pointer(where)] = value;
            return good.dump();
        };
    };
    const std::vector<Case> cases{
        {"not JSON", [](const json&) { return std::string("{ \"capture\": "); },
         "holds nothing that can be stored (it is not JSON)"},
        {"without its screenshots",
         [](json good) {
             good.erase("screenshots");
             return good.dump();
         },
         "holds nothing that can be stored (it has no \"screenshots\")"},
        {"a note that is not text",
         [](json good) {
             good["capture"]["note"] = 7;
             return good.dump();
         },
         "holds nothing that can be stored"},
        {"another capture under its name",
         [](json good) {
             good["capture"]["id"] = "someone-else";
             return good.dump();
         },
         "holds nothing that can be stored (it holds the capture someone-else)"},
        {"a kept screenshot that is not there",
         [](json good) {
             CaptureImage row;
             row.id = "gone";
             row.captureID = good["capture"]["id"];
             row.imagePath = "2026/01/gone.png";
             good["screenshots"].push_back(row);
             good["keptOriginals"].push_back("gone");
             return good.dump();
         },
         "gone.png is not there"},
        {"a screenshot outside the library",
         with("/screenshots/0/imagePath", "../../outside/shot.png"),
         "it names the file \"../../outside/shot.png\", which leaves the library"},
        {"a cover outside the library", with("/capture/imagePath", "../outside.png"),
         "which leaves the library"},
        {"a thumbnail at an absolute path", with("/capture/thumbPath", "/etc/passwd"),
         "which leaves the library"},
        {"a screenshot the library lacks", with("/screenshots/0/imagePath", "2026/01/lacking.png"),
         "it names the file 2026/01/lacking.png, which the library lacks"},
        {"a note of 3,000,000 characters", with("/capture/note", std::string(3'000'000, 'n')),
         "The note is longer than 100,000 characters."},
        {"a tag of 5,000 characters", with("/tags/-", std::string(5'000, 't')),
         "A tag is longer than 100 characters."},
        {"a file of 200 MB", [](json good) { return good.dump(); }, "it is larger than", false,
         std::uintmax_t(200) << 20},
        {"a kept screenshot's marked copy outside the library",
         with("/screenshot/annotatedPath", "../../outside/marked.png"), "which leaves the library",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFixture f;
        writeFile(TavroPaths::capturesRoot() / "2026/01/here.png", "png");
        const Capture good = LibraryFixture::makeCapture("kept at the end");
        ASSERT_EQ(UnsavedCaptures::keep({good, {"ui"}, {}, {}}, {}), std::nullopt);
        const Capture bad = LibraryFixture::makeCapture("broken");
        CaptureImage shot; // of a file the library holds
        shot.id = "shot";
        shot.captureID = bad.id;
        shot.imagePath = "2026/01/here.png";
        std::string badID = bad.id;
        if (c.screenshot) {
            ASSERT_TRUE(test::awaitWrite(f.library->add(bad, {}, {})));
            UnsavedScreenshot kept;
            kept.row.id = badID = makeUUID();
            kept.row.captureID = bad.id;
            ASSERT_EQ(UnsavedCaptures::keepScreenshot(kept, {1, 2, 3}), std::nullopt);
        } else {
            ASSERT_EQ(UnsavedCaptures::keep({bad, {}, {shot}, {}}, {}), std::nullopt);
        }
        const fs::path badFile = UnsavedCaptures::folder() / (badID + ".json");
        writeFile(badFile, c.broken(json::parse(readFile(badFile))));
        if (c.size)
            fs::resize_file(badFile, c.size);

        const std::uint64_t readBefore = bytesRead();
        testing::internal::CaptureStderr();
        for (int start = 0; start < 2; ++start) {
            f.library->storeUnsavedCaptures();
            f.settle();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LT(bytesRead() - readBefore, UnsavedRules::maxRecordBytes);
        // Reported once, and set aside with what it names.
        const std::string reported = badFile.string() + " holds nothing that can be stored (";
        EXPECT_THAT(log, testing::HasSubstr(reported));
        EXPECT_EQ(log.find(reported), log.rfind(reported));
        EXPECT_THAT(log, testing::HasSubstr(c.logged));
        const fs::path aside = UnsavedCaptures::folder() / "refused" / badFile.filename();
        EXPECT_TRUE(fs::exists(aside));
        EXPECT_THAT(log, testing::HasSubstr("it is moved to " + aside.string()));
        EXPECT_FALSE(fs::exists(TavroPaths::libraryRoot().parent_path() / "outside"));
        EXPECT_EQ(fs::exists(UnsavedCaptures::folder() / (badID + ".png")), c.screenshot);
        // Nothing of it is stored, and nothing else kept is lost.
        EXPECT_TRUE(f.store().images(bad.id).empty());
        EXPECT_EQ(f.store().rawCapture(bad.id).has_value(), c.screenshot);
        EXPECT_EQ(f.library->captures().size(), c.screenshot ? 2u : 1u);
        EXPECT_TRUE(f.library->captures().find(good.id));
        EXPECT_EQ(f.store().tags(good.id), std::vector<std::string>{"ui"});
        EXPECT_FALSE(fs::exists(UnsavedCaptures::folder() / (good.id + ".json")));
    }
}

namespace {

// A file of the folder under the hidden name a write gives it until it ends, cut to `kept` of its
// bytes.
void cutShort(const fs::path& file, double kept) {
    const fs::path hidden = file.parent_path() / ("." + file.filename().string() + ".k1ll3d9x");
    fs::rename(file, hidden);
    fs::resize_file(hidden, std::uintmax_t(double(fs::file_size(hidden)) * kept));
}

} // namespace

// The app is killed while it keeps a capture, between a write's temporary and its rename: at the
// next start a whole write is taken and stored once, a partial one is removed, and neither is
// left behind. The room of a process that still runs, on the same library with a runtime folder
// of its own, stays; a folder that is a link is not followed, and the log says so, not more.
TEST(UnsavedCapturesTest, AWriteCutShortIsTakenWhenWholeAndRemovedWhenNot) {
    enum class Room { none, left, named, heldByAnother };
    struct Case {
        const char* name;
        // What the kill left, as the PNG of the capture's screenshot is written before its own
        // file: the part of each under its write's name; none for a PNG whose write ended, and for
        // a file whose write never began.
        std::optional<double> png;
        std::optional<double> record;
        bool stored;
        // The room a write takes before it begins, left by a kill before the write, or held.
        Room room = Room::none;
        bool linkedFolder = false;
    };
    const std::vector<Case> cases{
        {"the record whole, not renamed", std::nullopt, 1, true},
        {"the screenshot and the record whole, neither renamed", 1, 1, true},
        {"the record cut short", std::nullopt, 0.6, false},
        {"the record's temporary made, nothing in it", std::nullopt, 0, false},
        {"room taken for the record, never written", std::nullopt, std::nullopt, false, Room::left},
        {"room holding a note box's names", std::nullopt, std::nullopt, false, Room::named},
        {"the screenshot cut short", 0.5, std::nullopt, false},
        {"room held by another process", std::nullopt, std::nullopt, false, Room::heldByAnother},
        {"the folder a link, the record cut short", std::nullopt, 0.6, false, Room::none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFixture f;
        UnsavedCapture kept{LibraryFixture::makeCapture("kept as it was killed"), {"ui"}, {}, {}};
        CaptureImage row;
        row.id = makeUUID();
        row.captureID = kept.capture.id;
        row.imagePath = "2026/01/" + row.id + ".png";
        kept.screenshots = {row};
        kept.keptOriginals = {row.id};
        const auto png = Image::create({40, 30})->encodePNG();
        ASSERT_EQ(UnsavedCaptures::keep(kept, {{row.id, *png}}), std::nullopt);
        if (c.png)
            cutShort(UnsavedCaptures::folder() / (row.id + ".png"), *c.png);
        const fs::path record = UnsavedCaptures::folder() / (kept.capture.id + ".json");
        if (c.record)
            cutShort(record, *c.record);
        else
            fs::remove(record);
        const fs::path room = record.parent_path() / ("." + record.filename().string() + ".room");
        int held = -1;
        if (c.room != Room::none) {
            writeFile(room,
                      c.room == Room::named ? R"({"screenshots":[{"imagePath":"a.png"}]})" : "");
            fs::resize_file(room, UnsavedCaptures::recordRoomBytes);
        }
        if (c.room == Room::heldByAnother) {
            // As the other process holds it: locked through a descriptor of its own.
            held = ::open(room.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        TempFolder elsewhere;
        const fs::path behind = elsewhere.path() / "unsaved";
        if (c.linkedFolder) {
            fs::rename(UnsavedCaptures::folder(), behind);
            fs::create_directory_symlink(behind, UnsavedCaptures::folder());
        }
        const std::size_t before = filesUnder(behind);

        testing::internal::CaptureStderr();
        for (int start = 0; start < 2; ++start) {
            f.library->storeUnsavedCaptures();
            f.settle();
            std::error_code error;
            for (const auto& file : fs::directory_iterator(UnsavedCaptures::folder(), error))
                EXPECT_TRUE(!file.path().filename().string().starts_with('.') || c.linkedFolder ||
                            file.path() == room)
                    << file.path();
        }
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.linkedFolder) {
            EXPECT_THAT(log, testing::HasSubstr("unsaved is a symbolic link, and links inside the "
                                                "library are not followed: nothing kept in it is "
                                                "stored or removed"));
            EXPECT_THAT(log, testing::Not(testing::HasSubstr("is removed")));
            EXPECT_EQ(filesUnder(behind), before);
        } else if (c.room == Room::heldByAnother) {
            EXPECT_EQ(log, "");
            EXPECT_TRUE(fs::exists(room));
            ::close(held);
            f.library->storeUnsavedCaptures();
            f.settle();
            EXPECT_FALSE(fs::exists(room)) << "gone once its process is";
        } else {
            EXPECT_THAT(log, testing::HasSubstr(c.stored ? "was written whole" : "is removed"));
        }
        const auto stored = f.store().rawCapture(kept.capture.id);
        EXPECT_EQ(stored.has_value(), c.stored);
        EXPECT_EQ(f.store().images(kept.capture.id).size(), c.stored ? 1u : 0u);
        if (stored) {
            EXPECT_EQ(stored->note, "kept as it was killed");
            EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
        }
    }
}

// Another start's sweep leaves an old file that anything still needs: a record in the folder's
// rooms (one a kill left before its rename, the names a note box keeps in its own) or set aside
// as refused, and a file another process holds or is deciding; the log says which.
TEST(UnsavedCapturesTest, TheStartSweepLeavesWhatARecordOrAnotherProcessNeeds) {
    const std::string name = "2026/01/old.png";
    const std::string record =
        json{{"capture", {{"id", "c"}}}, {"screenshots", {{{"imagePath", name}}}}}.dump();
    struct Case {
        const char* record; // where a record naming the file is, if anywhere
        std::string text;
        int lock; // on the file, as another process: none, held (shared) or claimed (whole)
        const char* logged;
    };
    const std::vector<Case> cases{
        {nullptr, "", 0, "sweep removed 1 file(s)"},
        {".c.json.room", record, 0, ""},
        {".d.json.room", record + std::string(4096, '\0'), 0, ""},
        {"refused/c.json.2", record, 0, ""},
        {nullptr, "", LOCK_SH, "a capture being composed or saved holds them"},
        {nullptr, "", LOCK_EX, "another start's sweep was deciding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record ? c.record : c.logged);
        LibraryFixture f;
        const fs::path file = TavroPaths::capturesRoot() / name;
        writeFile(file, "png");
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
        if (c.record)
            writeFile(UnsavedCaptures::folder() / c.record, c.text);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_TRUE(!c.lock || ::flock(fd, c.lock | LOCK_NB) == 0);
        testing::internal::CaptureStderr();
        sweepLibrary(f.store());
        const std::string log = testing::internal::GetCapturedStderr();
        ::close(fd);
        EXPECT_EQ(fs::exists(file), c.record || c.lock);
        EXPECT_THAT(log, *c.logged
                             ? testing::Matcher<const std::string&>(testing::HasSubstr(c.logged))
                             : testing::IsEmpty());
    }
}
