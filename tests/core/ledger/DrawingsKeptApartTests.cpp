/*
 * Tests SyncLedger::keepDrawingApart, which turns markup drawn here on a synced screenshot of a
 * shared capture into a separate screenshot row. The fixture's drawn helper sets up one synced
 * capture and screenshot, and each of the three files on disk holds its own file name as its
 * content. That lets the test tell which original file each new path points at by reading it. The
 * first test checks the new row, its copied files and what is left on the original. The second
 * test checks that nothing is made without a drawing or for an unknown id, and that a failed copy
 * throws and leaves the original as it was.
 */
#include "SyncFixture.h"

#include "files/LibraryFiles.h"

namespace fs = std::filesystem;
using namespace tavro;
using namespace tavro::test;
using namespace std::string_literals;

namespace {

// The fixture adds a helper that builds a marked-up screenshot, and a reader that turns a file
// into a comparable string.
struct DrawingsKeptApart : SyncFixture {
    // A synced screenshot of a shared capture, marked up here; its files hold their names.
    CaptureImage drawn(const std::string& id) {
        addCapture("cap", workspace);
        setState("captures", "cap", "synced");
        auto image = shot("cap", id, SyncState::synced);
        image.imagePath = "2020/01/" + id + ".png";
        image.thumbPath = "2020/01/" + id + ".jpg";
        image.annotatedPath = "2020/01/" + id + "-marked.png";
        image.annotationJSON = R"({"shapes":[{"kind":"arrow"}]})";
        // Each hash is 64 copies of a different letter, so the test can check that each one was
        // carried to the right field of the copy.
        image.originalSHA256 = std::string(64, 'a');
        image.markedSHA256 = std::string(64, 'b');
        image.thumbSHA256 = std::string(64, 'c');
        // Each file's content is its own file name; for example, the marked image of s1 holds
        // "s1-marked.png".
        for (const auto& file : {TavroPaths::imageFilePath(image.imagePath),
                                 TavroPaths::imageFilePath(*image.annotatedPath),
                                 TavroPaths::thumbFilePath(*image.thumbPath)})
            writeFile(*file, file->filename().string());
        store.addImage(image);
        setState("capture_images", id, "synced");
        // The helper returns the row as the ledger reads it back, not the local struct, so later
        // comparisons use stored values.
        return *ledger.rawImage(id);
    }
    static std::string contents(const std::optional<std::filesystem::path>& file) {
        // "missing" stands for both an absent path and a path with no file on disk, so either case
        // compares equal to "missing".
        return file && fs::exists(*file) ? readFile(*file) : "missing";
    }
};

} // namespace

TEST_F(DrawingsKeptApart, TheDrawingMadeHereBecomesAScreenshotOfItsOwn) {
    const auto before = drawn("s1");
    const auto apartID = ledger.keepDrawingApart("s1");
    ASSERT_TRUE(apartID);

    const auto images = store.images("cap");
    // The copy is expected as a second row of the same capture, after the original in the list.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].id, "s1");
    const CaptureImage& apart = images[1];
    EXPECT_EQ(apart.id, *apartID);
    EXPECT_EQ(apart.position, 1);
    EXPECT_EQ(apart.annotationJSON, before.annotationJSON);
    EXPECT_EQ(std::tuple(apart.originalSHA256, apart.markedSHA256, apart.thumbSHA256),
              std::tuple(before.originalSHA256, before.markedSHA256, before.thumbSHA256));
    EXPECT_EQ(std::tuple(contents(apart.originalFilePath()),
                         contents(TavroPaths::imageFilePath(*apart.annotatedPath)),
                         contents(apart.thumbFilePath())),
              std::tuple("s1.png"s, "s1-marked.png"s, "s1.jpg"s));
    // The copy's image path differs from the original's while its content still reads "s1.png",
    // which shows the file was copied rather than shared.
    EXPECT_NE(apart.imagePath, before.imagePath);
    EXPECT_EQ(apart.syncState, SyncState::pendingPush);
    // The new row waits to be pushed whole, with a "*" mark, while the original stays synced.
    EXPECT_EQ(pending("capture_images", apart.id), marks({"*"}));

    const auto left = *ledger.rawImage("s1");
    EXPECT_FALSE(left.annotationJSON) << "the service's drawing comes with the pull";
    EXPECT_FALSE(left.annotatedPath);
    EXPECT_FALSE(left.markedSHA256);
    EXPECT_EQ(left.syncState, SyncState::synced);
    // The original loses its marked file on disk but keeps its unmarked image.
    EXPECT_EQ(contents(TavroPaths::imageFilePath(*before.annotatedPath)), "missing");
    EXPECT_EQ(contents(before.originalFilePath()), "s1.png");
}

TEST_F(DrawingsKeptApart, NothingIsMadeWithoutADrawingOrWhenACopyFails) {
    drawn("s1");
    // Clears the drawing directly in the database, so the first call meets a screenshot without
    // markup.
    store.db().execute("UPDATE capture_images SET annotation_json = NULL, annotated_path = NULL "
                       "WHERE id = 's1';");
    EXPECT_FALSE(ledger.keepDrawingApart("s1"));
    EXPECT_FALSE(ledger.keepDrawingApart("gone"));

    store.db().execute("DELETE FROM captures;");
    const auto before = drawn("s2");
    // The copies' folder cannot be made: a file stands where it would be.
    const auto month = TavroPaths::thumbsRoot() / LibraryFiles::thumbnailName("x", now());
    writeFile(month.parent_path(), "not a folder");
    EXPECT_ANY_THROW(ledger.keepDrawingApart("s2"));
    // After the throw there is still one screenshot, and the original keeps its drawing and marked
    // file. A failed split leaves no partial result.
    EXPECT_EQ(store.images("cap").size(), 1u);
    EXPECT_EQ(ledger.rawImage("s2")->annotationJSON, before.annotationJSON);
    EXPECT_EQ(contents(TavroPaths::imageFilePath(*before.annotatedPath)), "s2-marked.png");
}
