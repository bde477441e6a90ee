// The capture flow on a library whose disk is full to the last byte. The program runs in a mount
// namespace of its own (see tests/app/CMakeLists.txt), where each test mounts a small disk.
#include "FlowWorld.h"
#include "WriteSeams.h"

#include "library/UnsavedCaptures.h"
#include "model/Paths.h"
#include "store/LibrarySweep.h"
#include "values/QtImage.h"

#include "SmallDisk.h"
#include "TempLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;

// The note box says its note and screenshots are kept only when they survive the app's ending on
// a full disk: the room they need is taken when it opens, while there is some, and grows with the
// note. After that ending, once some space is free, the next start stores the capture with its
// note, tags and every screenshot byte for byte. When the disk was full already as the box opened,
// or as its note outgrew its room, the alert says they could not be kept.
TEST(FullDiskTest, WhatTheNoteBoxCallsKeptSurvivesTheAppEndingOnAFullDisk) {
    // A note far larger than the first room: 100,000 family emoji, 2.5 MB.
    std::string large;
    for (int i = 0; i < 100'000; ++i)
        large += "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    enum class Large { no, typedFirst, typedOnTheFullDisk };
    struct Case {
        const char* name;
        bool full;        // the disk fills once the box is open, not before
        bool linkedMonth; // the captures folder refuses the screenshot
        bool noteOnly = false;
        Large note = Large::no;
        bool cutFromLarge = false; // its room shrinks back with it
    };
    const std::vector<Case> cases{
        {"a note only, refused by the database", true, false, true},
        {"the screenshot refused by the captures folder", true, true},
        {"the disk full before the box opens", false, false},
        {"a large note, typed before the disk fills", true, false, true, Large::typedFirst},
        {"a large note with a screenshot, typed on the full disk", true, false, false,
         Large::typedOnTheFullDisk},
        {"a large note cut back to a line before the disk fills", true, false, true, Large::no,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool kept = c.full && c.note != Large::typedOnTheFullDisk;
        const std::string note = c.note == Large::no ? "Total overlaps the button" : large;
        SmallDisk disk(24 << 20);
        FlowWorld w;
        // Another program holds the library's write lock as the app ends: what the end keeps is
        // what the next start stores.
        CaptureStore other(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
        WriteSeams::setWriteLockWait(*w.f.library, std::chrono::milliseconds(200));
        TempFolder elsewhere;
        std::function<void()> unlink;
        if (c.linkedMonth)
            unlink = linkMonthFolder(elsewhere);
        if (!c.full)
            disk.fill();
        if (c.noteOnly)
            ASSERT_TRUE(w.flow.request(FlowRequest::note()));
        else
            w.captureRegion();
        const std::string id = w.flow.pending()->id;
        std::optional<std::vector<std::uint8_t>> png; // the grab's, encoded as one is stored
        if (!c.noteOnly)
            png = QtImage::copyFrom(w.compose.shown.images.at(0).image)->encodePNG();
        if (c.note == Large::typedFirst)
            w.compose.type(note);
        if (c.cutFromLarge) {
            w.compose.type(large);
            w.compose.type(note);
            w.settleFiles();
            EXPECT_EQ(fs::file_size(UnsavedCaptures::folder() / ("." + id + ".json.room")),
                      UnsavedCaptures::recordRoomBytes);
        }
        if (c.full)
            disk.fill();
        if (c.note == Large::typedOnTheFullDisk)
            w.compose.type(note);

        w.compose.save(note, {"ui"});
        w.settleFiles();
        w.f.settle();
        ASSERT_EQ(w.desktop.saveFailures.size(), 1u);
        EXPECT_EQ(w.desktop.keptOnSaveFailure, std::vector<bool>{kept});
        ASSERT_TRUE(w.compose.open);
        w.compose.typed = w.compose.shown.draft;

        other.db().executeRaw("BEGIN IMMEDIATE TRANSACTION;");
        testing::internal::CaptureStderr();
        w.flow.keepForEnd();
        w.f.account.reset();
        w.f.library.reset();
        const std::string log = testing::internal::GetCapturedStderr();
        other.db().executeRaw("ROLLBACK;");
        // The log says where it is.
        EXPECT_THAT(
            log, testing::HasSubstr(kept ? "it is kept in " +
                                               (UnsavedCaptures::folder() / (id + ".json")).string()
                                         : std::string("it is lost")));

        disk.free();
        if (unlink)
            unlink();
        startAgainTwice(w);
        const auto stored = w.f.store().rawCapture(id);
        ASSERT_EQ(stored.has_value(), kept);
        if (stored) {
            EXPECT_EQ(stored->note, note);
            EXPECT_EQ(w.f.store().tags(id), std::vector<std::string>{"ui"});
            const auto rows = w.f.store().images(id);
            ASSERT_EQ(rows.size(), c.noteOnly ? 0u : 1u);
            for (const CaptureImage& row : rows)
                EXPECT_EQ(readFile(TavroPaths::capturesRoot() / row.imagePath),
                          std::string(png->begin(), png->end()));
        }
        EXPECT_EQ(filesUnder(UnsavedCaptures::folder()), 0u);
    }
}

// Without room, as its folder is a file or 700 KiB are left (the PNG fits, the room not).
TEST(FullDiskTest, ACaptureWithoutRoomKeepsItsFilesFromTheSweep) {
    for (const off_t left : {off_t(0), off_t(700 << 10)}) {
        SCOPED_TRACE(left);
        SmallDisk disk(24 << 20);
        FlowWorld w;
        if (left)
            disk.fill(left);
        else
            writeFile(UnsavedCaptures::folder(), "");
        testing::internal::CaptureStderr();
        w.captureRegion();
        writeFile(monthFolder() / "never-saved.png", "png");
        UnsavedCaptures::storeAll(w.f.store());
        EXPECT_EQ(LibrarySweep::run(w.f.store(), now() + 3600).files, 1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, testing::HasSubstr("no room could be taken"));
        EXPECT_EQ(log.find(" cannot be read (Not a directory)") != std::string::npos, left == 0);
        const PendingImage& shot = w.flow.pending()->images.at(0);
        EXPECT_TRUE(fs::exists(TavroPaths::capturesRoot() / shot.written.relativePath));
    }
}
