#include "LibraryFixture.h"

#include "library/UnsavedCaptures.h"
#include "model/RecordJSON.h"

#include "TempLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace tavro;
using namespace tavro::test;

// A kept file that cannot be read, or whose capture cannot be stored, is said in the log and left
// where it is; the start goes on, and the other kept captures are stored.
TEST(UnsavedCapturesTest, AKeptFileThatCannotBeStoredIsReportedAndLeft) {
    struct Case {
        const char* name;
        // The broken file's text, from a good one's.
        std::function<std::string(const json& good)> broken;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"not JSON", [](const json&) { return std::string("{ \"capture\": "); },
         "holds no capture that can be read (it is not JSON)"},
        {"without its screenshots",
         [](json good) {
             good.erase("screenshots");
             return good.dump();
         },
         "holds no capture that can be read (it has no \"screenshots\")"},
        {"a note that is not text",
         [](json good) {
             good["capture"]["note"] = 7;
             return good.dump();
         },
         "holds no capture that can be read"},
        {"another capture under its name",
         [](json good) {
             good["capture"]["id"] = "someone-else";
             return good.dump();
         },
         "holds no capture that can be read (it holds the capture someone-else)"},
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
         "could not be stored yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFixture f;
        const Capture good = LibraryFixture::makeCapture("kept at the end");
        ASSERT_EQ(UnsavedCaptures::keep({good, {"ui"}, {}, {}}, {}), std::nullopt);
        const Capture bad = LibraryFixture::makeCapture("broken");
        const fs::path badFile = UnsavedCaptures::folder() / (bad.id + ".json");
        ASSERT_EQ(UnsavedCaptures::keep({bad, {}, {}, {}}, {}), std::nullopt);
        writeFile(badFile, c.broken(json::parse(readFile(badFile))));

        testing::internal::CaptureStderr();
        f.library->storeUnsavedCaptures();
        f.settle();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, testing::HasSubstr(badFile.string() + " " + c.logged));
        EXPECT_TRUE(fs::exists(badFile));
        EXPECT_FALSE(f.store().rawCapture(bad.id));
        ASSERT_EQ(f.library->captures().size(), 1u);
        EXPECT_EQ(f.library->captures()[0].id, good.id);
        EXPECT_EQ(f.store().tags(good.id), std::vector<std::string>{"ui"});
        EXPECT_FALSE(fs::exists(UnsavedCaptures::folder() / (good.id + ".json")));
    }
}
