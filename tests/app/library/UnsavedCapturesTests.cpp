#include "LibraryFixture.h"

#include "library/UnsavedCaptures.h"
#include "library/UnsavedRules.h"
#include "model/Image.h"
#include "model/Paths.h"
#include "model/RecordJSON.h"
#include "model/Uuid.h"

#include "TempLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>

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

std::string lineOf(const std::string& log, const std::string& part) {
    const auto at = log.find(part);
    if (at == std::string::npos)
        return {};
    const auto start = log.rfind('\n', at);
    const auto end = log.find('\n', at);
    return log.substr(start == std::string::npos ? 0 : start + 1,
                      end == std::string::npos ? std::string::npos : end - start - 1);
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
        // The broken file's text, from a good one's: a capture's, or with `screenshot` a kept
        // screenshot's for a capture on the board.
        std::function<std::string(json good)> broken;
        const char* logged;
        bool screenshot = false;
        std::uintmax_t size = 0; // when set, the file is made this large
    };
    const auto named = [](const char* member, const char* file) {
        return [member, file](json good) {
            good["capture"][member] = file;
            return good.dump();
        };
    };
    const auto rowNaming = [](const char* member, const char* file) {
        return [member, file](json good) {
            CaptureImage row;
            row.id = "shot";
            row.captureID = good["capture"]["id"];
            row.imagePath = "2026/01/here.png";
            json encoded = row;
            encoded[member] = file;
            good["screenshots"].push_back(encoded);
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
        {"a screenshot outside the library", rowNaming("imagePath", "../../outside/shot.png"),
         "it names the file \"../../outside/shot.png\", which leaves the library"},
        {"a marked copy at an absolute path", rowNaming("annotatedPath", "/tmp/marked.png"),
         "it names the file \"/tmp/marked.png\", which leaves the library"},
        {"a cover outside the library", named("imagePath", "../outside.png"),
         "which leaves the library"},
        {"a thumbnail at an absolute path", named("thumbPath", "/etc/passwd"),
         "which leaves the library"},
        {"a screenshot the library lacks", rowNaming("imagePath", "2026/01/lacking.png"),
         "it names the file 2026/01/lacking.png, which the library lacks"},
        {"a note of 3,000,000 characters",
         [](json good) {
             good["capture"]["note"] = std::string(3'000'000, 'n');
             return good.dump();
         },
         "The note is longer than 100,000 characters."},
        {"a tag of 5,000 characters",
         [](json good) {
             good["tags"].push_back(std::string(5'000, 't'));
             return good.dump();
         },
         "A tag is longer than 100 characters."},
        {"a file of 200 MB", [](json good) { return good.dump(); }, "it is larger than", false,
         std::uintmax_t(200) << 20},
        {"a kept screenshot's marked copy outside the library",
         [](json good) {
             good["screenshot"]["annotatedPath"] = "../../outside/marked.png";
             return good.dump();
         },
         "which leaves the library", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFixture f;
        writeFile(TavroPaths::capturesRoot() / "2026/01/here.png", "png");
        const Capture good = LibraryFixture::makeCapture("kept at the end");
        ASSERT_EQ(UnsavedCaptures::keep({good, {"ui"}, {}, {}}, {}), std::nullopt);
        const Capture bad = LibraryFixture::makeCapture("broken");
        std::string badID = bad.id;
        if (c.screenshot) {
            ASSERT_TRUE(test::awaitWrite(f.library->add(bad, {}, {})));
            UnsavedScreenshot kept;
            kept.row.id = badID = makeUUID();
            kept.row.captureID = bad.id;
            ASSERT_EQ(UnsavedCaptures::keepScreenshot(kept, {1, 2, 3}), std::nullopt);
        } else {
            ASSERT_EQ(UnsavedCaptures::keep({bad, {}, {}, {}}, {}), std::nullopt);
        }
        const fs::path badFile = UnsavedCaptures::folder() / (badID + ".json");
        writeFile(badFile, c.broken(json::parse(readFile(badFile))));
        if (c.size)
            fs::resize_file(badFile, c.size);

        const std::uint64_t readBefore = bytesRead();
        testing::internal::CaptureStderr();
        f.library->storeUnsavedCaptures();
        f.settle();
        f.library->storeUnsavedCaptures(); // the next start
        f.settle();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_LT(bytesRead() - readBefore, UnsavedRules::maxRecordBytes);
        const std::string reported = lineOf(log, badFile.string() + " ");
        EXPECT_THAT(reported, testing::HasSubstr(c.logged));
        EXPECT_EQ(log.find(badFile.string() + " "), log.rfind(badFile.string() + " "));
        // Set aside, and nothing else kept is lost.
        const fs::path aside = UnsavedCaptures::folder() / "refused" / badFile.filename();
        EXPECT_THAT(reported, testing::HasSubstr("it is moved to " + aside.string()));
        EXPECT_FALSE(fs::exists(badFile));
        EXPECT_TRUE(fs::exists(aside));
        if (c.screenshot) {
            EXPECT_TRUE(fs::exists(UnsavedCaptures::folder() / (badID + ".png")));
        }
        EXPECT_FALSE(fs::exists(TavroPaths::libraryRoot().parent_path() / "outside"));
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
// bytes (all of them by default).
void cutShort(const fs::path& file, double kept = 1) {
    const fs::path hidden = file.parent_path() / ("." + file.filename().string() + ".k1ll3d9x");
    fs::rename(file, hidden);
    fs::resize_file(hidden, std::uintmax_t(double(fs::file_size(hidden)) * kept));
}

std::vector<std::string> hiddenFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().filename().string().starts_with('.'))
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

// The app is killed while it keeps a capture, between a write's temporary and its rename: at the
// next start a whole write is taken and stored once, a partial one is removed, and neither is
// left behind.
TEST(UnsavedCapturesTest, AWriteCutShortIsTakenWhenWholeAndRemovedWhenNot) {
    struct Case {
        const char* name;
        // What the kill left of the kept capture's files: its screenshot's PNG and its own file.
        std::function<void(const fs::path& png, const fs::path& record)> cut;
        bool stored;
    };
    const std::vector<Case> cases{
        {"the record whole, not renamed",
         [](const fs::path&, const fs::path& record) { cutShort(record); }, true},
        {"the screenshot and the record whole, neither renamed",
         [](const fs::path& png, const fs::path& record) {
             cutShort(png);
             cutShort(record);
         },
         true},
        {"the record cut short",
         [](const fs::path&, const fs::path& record) { cutShort(record, 0.6); }, false},
        {"the record's temporary made, nothing in it",
         [](const fs::path&, const fs::path& record) { cutShort(record, 0); }, false},
        {"room taken for the record, never written",
         [](const fs::path&, const fs::path& record) {
             fs::remove(record);
             const fs::path room =
                 record.parent_path() / ("." + record.filename().string() + ".room");
             writeFile(room, "");
             fs::resize_file(room, UnsavedCaptures::recordRoomBytes);
         },
         false},
        {"the screenshot cut short, no record yet",
         [](const fs::path& png, const fs::path& record) {
             fs::remove(record);
             cutShort(png, 0.5);
         },
         false},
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
        c.cut(UnsavedCaptures::folder() / (row.id + ".png"),
              UnsavedCaptures::folder() / (kept.capture.id + ".json"));

        testing::internal::CaptureStderr();
        for (int start = 0; start < 2; ++start) {
            f.library->storeUnsavedCaptures();
            f.settle();
            EXPECT_THAT(hiddenFiles(UnsavedCaptures::folder()), testing::IsEmpty());
        }
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, testing::HasSubstr(c.stored ? "was written whole" : "is removed"));
        const auto stored = f.store().rawCapture(kept.capture.id);
        ASSERT_EQ(stored.has_value(), c.stored);
        if (c.stored) {
            EXPECT_EQ(stored->note, "kept as it was killed");
            ASSERT_EQ(f.store().images(kept.capture.id).size(), 1u);
            EXPECT_EQ(f.store().images(kept.capture.id)[0].width, 40);
            EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
        }
    }
}
