// The attachment service on a real store in a temporary library, with real PNG and JPEG files.
#include "library/AttachmentService.h"

#include "LibraryFixture.h"
#include "WriteAnswer.h"
#include "files/ScreenshotFiles.h"
#include "model/Image.h"
#include "model/Paths.h"
#include "values/CaptureError.h"
#include "values/Utf8.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace tavro;
using tavro::test::LibraryFixture;

namespace {

// Builds a rectangle from the corner (from, from) to (to, to) with stroke width 0.02. The pixel
// checks below treat the points as fractions of the image: on the 200×100 originals, box(0.1, 0.6)
// spans pixels (20, 10) to (120, 60). The shape id comes only from `from`, so two boxes with the
// same starting value share an id.
AnnotationShape box(double from, double to, std::string color = "#FF3B30") {
    return {"shape-" + std::to_string(from),
            AnnotationTool::rectangle,
            std::move(color),
            0.02,
            {{from, from}, {to, to}}};
}

// Wraps shapes into an annotation; an empty `Annotation{}` is what the tests below use to clear
// the marks.
Annotation marks(std::vector<AnnotationShape> shapes) {
    return Annotation{std::move(shapes)};
}

// Each test gets a temporary library with one capture and one screenshot row whose original is a
// real single-colour PNG under the 2025/07 folder.
class AttachmentServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = LibraryFixture::makeCapture("marked up");
        f.store().insert(capture);
        // Captured in an earlier month than any save below.
        stored.id = "0a8b6c1e-2f3d-4e5a-9b7c-1d2e3f4a5b6c";
        stored.captureID = capture.id;
        stored.position = 0;
        stored.imagePath = "2025/07/" + stored.id + ".png";
        stored.thumbPath = "2025/07/" + stored.id + ".jpg";
        stored.width = 200;
        stored.height = 100;
        writeOriginal(stored.imagePath, 200, 100);
        // The row's byte count is the real size of the PNG just written; the clearing tests
        // compare against it again.
        stored.bytes = std::int64_t(fs::file_size(capturesFile(stored.imagePath)));
        // The row read back from `addImage` replaces the one built here, so later comparisons with
        // `row()` use the stored form.
        stored = f.store().addImage(stored);
    }

    static fs::path capturesFile(const std::string& relative) {
        return TavroPaths::capturesRoot() / relative;
    }
    static fs::path thumbsFile(const std::string& relative) {
        return TavroPaths::thumbsRoot() / relative;
    }
    // Paints every pixel with the ARGB colour 0xFF1E6E8C, so any pixel the renderer touches
    // differs from it.
    static void writeOriginal(const std::string& relative, int width, int height) {
        auto image = Image::create({width, height});
        ASSERT_TRUE(image);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image->setPixel(x, y, 0xFF1E6E8C);
        const auto png = image->encodePNG();
        const fs::path file = capturesFile(relative);
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }
    // A row writer that commits straight to the store. Tests that need a failing write or a check
    // at commit time pass their own lambda instead.
    AttachmentService::RowWriter storeWriter() {
        return [this](const CaptureImage& row) {
            f.store().updateImage(row);
        };
    }
    // Reads the row back from the store; it dereferences the result, so the row must still exist.
    CaptureImage row() { return *f.store().image(stored.id); }

    LibraryFixture f;
    Capture capture;
    CaptureImage stored;
    // Fixed once per test, so expected thumbnail paths built from it match what `saveAnnotation`
    // derives from the same value.
    const Seconds date = now();
};

// Only the last extension is swapped for "-marked.png": "x.tar.gz" keeps ".tar", and a dot in a
// folder name ("2025.07") is left alone. A name that is only ".png" counts as having no extension.
// Empty, absolute and climbing paths give no name, including "2025/../../outside.png", which
// climbs out after its ".." steps.
TEST(MarkedPathTest, FollowsTheOriginalsNameAndRefusesPathsOutsideTheLibrary) {
    test::TempLibrary library;
    const struct {
        const char* imagePath;
        std::optional<std::string> marked;
    } cases[] = {
        {"2025/07/x.png", "2025/07/x-marked.png"},
        {"2025/07/x.jpeg", "2025/07/x-marked.png"},
        {"2025/07/x", "2025/07/x-marked.png"},
        {"2025.07/x", "2025.07/x-marked.png"},
        {"x.tar.gz", "x.tar-marked.png"},
        {"2025/07/.png", "2025/07/.png-marked.png"},
        {"", std::nullopt},
        {"/etc/passwd.png", std::nullopt},
        {"../outside.png", std::nullopt},
        {"2025/../../outside.png", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenshotFiles::nextMarkedCopyName(c.imagePath), c.marked) << c.imagePath;
}

TEST_F(AttachmentServiceTest, SavingWritesTheMarkedCopyAThumbnailOfThisMonthAndTheRow) {
    const Annotation annotation = marks({box(0.1, 0.6)});
    AttachmentService::saveAnnotation(annotation, stored, storeWriter(), &f.thumbnails, date);

    const CaptureImage saved = row();
    // The marked copy follows the original's folder (2025/07), not the month of `date`, while the
    // thumbnail below goes under `date`'s month.
    const std::string marked = "2025/07/" + stored.id + "-marked.png";
    EXPECT_EQ(saved.annotatedPath, marked);
    EXPECT_EQ(saved.annotationJSON, annotation.encoded());
    EXPECT_EQ(saved.bytes, std::int64_t(fs::file_size(capturesFile(marked))));
    EXPECT_EQ(saved.thumbPath, TavroPaths::relativeImagePath(stored.id, date, "jpg"));
    EXPECT_TRUE(Image::load(thumbsFile(*saved.thumbPath)));
    EXPECT_EQ(saved.imagePath, stored.imagePath);
    // The capture itself now points at the marked copy, not the original.
    EXPECT_EQ(f.store().capture(capture.id)->imagePath, marked);

    // The box's outline is drawn into the copy; the original is untouched.
    const auto original = Image::load(capturesFile(stored.imagePath));
    const auto copy = Image::load(capturesFile(marked));
    ASSERT_TRUE(original && copy);
    EXPECT_EQ(copy->size(), original->size());
    // (20, 10) is the top-left corner of box(0.1, 0.6) on the 200×100 image and must change. (60,
    // 40) lies inside the box and must not, so only the outline is drawn.
    EXPECT_NE(copy->pixel(20, 10), original->pixel(20, 10));
    EXPECT_EQ(copy->pixel(60, 40), original->pixel(60, 40));
    EXPECT_EQ(original->pixel(20, 10), 0xFF1E6E8Cu);

    // Saving again replaces the one marked file.
    AttachmentService::saveAnnotation(marks({box(0.2, 0.3)}), saved, storeWriter(), &f.thumbnails,
                                      date);
    // Counts files ending in "-marked.png" across the whole captures tree; each bool adds 0 or 1.
    size_t markedFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(TavroPaths::capturesRoot()))
        markedFiles += entry.path().filename().string().ends_with("-marked.png");
    EXPECT_EQ(markedFiles, 1u);
    // The earlier month's thumbnail is left where it was.
    EXPECT_NE(row().thumbPath, stored.thumbPath);
}

// Both files are loaded into the thumbnail cache first, waiting on the asynchronous load, so the
// test can show that a later save removes them rather than that they were never cached.
TEST_F(AttachmentServiceTest, ASaveEvictsTheMarkedCopyAndTheThumbnailFromTheCache) {
    AttachmentService::saveAnnotation(marks({box(0.1, 0.6)}), stored, storeWriter(), &f.thumbnails,
                                      date);
    const CaptureImage saved = row();
    const QString markedFile = toQString(capturesFile(*saved.annotatedPath).string());
    const QString thumbFile = toQString(thumbsFile(*saved.thumbPath).string());
    for (const QString& file : {markedFile, thumbFile}) {
        bool loaded = false;
        f.thumbnails.load(file, nullptr, [&](const QImage&) { loaded = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }));
        ASSERT_TRUE(f.thumbnails.cached(file));
    }
    AttachmentService::saveAnnotation(marks({box(0.3, 0.9)}), saved, storeWriter(), &f.thumbnails,
                                      date);
    EXPECT_FALSE(f.thumbnails.cached(markedFile));
    EXPECT_FALSE(f.thumbnails.cached(thumbFile));
}

// The thumbnail is deleted beforehand, so the thumbnail checked at the end has to come from the
// clearing save itself.
TEST_F(AttachmentServiceTest, ClearingTheMarksWritesTheRowBeforeTheFileGoes) {
    AttachmentService::saveAnnotation(marks({box(0.1, 0.6)}), stored, storeWriter(), &f.thumbnails,
                                      date);
    const CaptureImage marked = row();
    const fs::path markedFile = capturesFile(*marked.annotatedPath);
    fs::remove(thumbsFile(*marked.thumbPath));

    // Set inside the writer, so it records whether the marked file still existed at the moment the
    // row was committed.
    bool fileThereWhileWriting = false;
    AttachmentService::saveAnnotation(
        Annotation{}, marked,
        [&](const CaptureImage& update) {
            fileThereWhileWriting = fs::exists(markedFile);
            f.store().updateImage(update);
        },
        &f.thumbnails, date);

    EXPECT_TRUE(fileThereWhileWriting);
    EXPECT_FALSE(fs::exists(markedFile));
    const CaptureImage cleared = row();
    EXPECT_EQ(cleared.annotatedPath, std::nullopt);
    EXPECT_EQ(cleared.annotationJSON, std::nullopt);
    // With the marks gone, the byte count falls back to the original file's size.
    EXPECT_EQ(cleared.bytes, std::int64_t(fs::file_size(capturesFile(stored.imagePath))));
    // A fresh thumbnail of the unmarked original.
    ASSERT_TRUE(cleared.thumbPath);
    const auto thumb = Image::load(thumbsFile(*cleared.thumbPath));
    ASSERT_TRUE(thumb);
    EXPECT_EQ(f.store().capture(capture.id)->imagePath, stored.imagePath);
}

// The writer's exception has to reach the caller, and because the row never changed, the marked
// file it still names must stay on disk.
TEST_F(AttachmentServiceTest, AFailedStoreWriteLeavesTheMarkedFileAndTheRow) {
    AttachmentService::saveAnnotation(marks({box(0.1, 0.6)}), stored, storeWriter(), &f.thumbnails,
                                      date);
    const CaptureImage marked = row();
    const auto failing = [](const CaptureImage&) {
        throw std::runtime_error("disk I/O error");
    };

    EXPECT_THROW(
        AttachmentService::saveAnnotation(Annotation{}, marked, failing, &f.thumbnails, date),
        std::runtime_error);
    EXPECT_TRUE(fs::exists(capturesFile(*marked.annotatedPath)));
    EXPECT_EQ(row(), marked);
}

// With no marked copy, clearing deletes no file, yet it still writes a thumbnail for this month
// and flags the row dirty.
TEST_F(AttachmentServiceTest, ClearingAScreenshotWithoutMarkedCopyRemovesNothingAndRewritesRow) {
    const size_t before = test::filesUnder(TavroPaths::capturesRoot());
    AttachmentService::saveAnnotation(Annotation{}, stored, storeWriter(), &f.thumbnails, date);
    EXPECT_EQ(test::filesUnder(TavroPaths::capturesRoot()), before);
    EXPECT_EQ(row().thumbPath, TavroPaths::relativeImagePath(stored.id, date, "jpg"));
    EXPECT_TRUE(row().dirty);
}

TEST_F(AttachmentServiceTest, RenderingRefusesWhatItCannotDrawAndWritesNothing) {
    CaptureImage missing = stored;
    missing.imagePath = "2025/07/gone.png";
    CaptureImage climbing = stored;
    climbing.imagePath = "../outside.png";
    // A real file is placed at the climbing path, so its refusal cannot come from the file being
    // absent.
    writeOriginal("../outside.png", 20, 20);
    CaptureImage absolute = stored;
    // An absolute path to the existing original is refused with the same message as a missing
    // file.
    absolute.imagePath = (TavroPaths::capturesRoot() / stored.imagePath).string();
    CaptureImage damaged = stored;
    damaged.imagePath = "2025/07/damaged.png";
    // The file has a PNG signature but is cut short, so it exists and fails only on decoding.
    test::writeFile(capturesFile(damaged.imagePath), "\x89PNG cut short");
    const struct {
        CaptureImage image;
        Annotation annotation;
        std::string message;
    } cases[] = {
        {missing, marks({box(0.1, 0.5)}), "the original screenshot is missing"},
        {climbing, marks({box(0.1, 0.5)}), "the original screenshot is missing"},
        {absolute, marks({box(0.1, 0.5)}), "the original screenshot is missing"},
        {damaged, marks({box(0.1, 0.5)}), "the original screenshot's file is damaged"},
        {stored, Annotation{}, "annotations could not be rendered"},
    };
    // Counted after the climbing and damaged files are written, so only files produced by the
    // render calls would change it.
    const size_t before = test::filesUnder(TavroPaths::libraryRoot());
    for (const auto& c : cases) {
        try {
            AttachmentService::renderAnnotation(c.annotation, c.image, &f.thumbnails, date);
            // Reached only if `renderAnnotation` returned without throwing.
            ADD_FAILURE() << c.image.imagePath << " rendered";
        } catch (const CaptureError& error) {
            EXPECT_EQ(error.code(), CaptureError::Code::writeFailed);
            EXPECT_EQ(error.message(), c.message) << c.image.imagePath;
        }
    }
    EXPECT_EQ(test::filesUnder(TavroPaths::libraryRoot()), before);
    // No marked copy may appear next to the climbing file's name at the library root.
    EXPECT_FALSE(fs::exists(TavroPaths::libraryRoot() / "outside-marked.png"));
    EXPECT_EQ(row(), stored);
}

// Covers three cases: the whole capture soft-deleted before the save, only the screenshot row
// deleted before the save, and the capture removed while its row is being written. Each case adds
// its own capture and screenshot named "left-N".
TEST_F(AttachmentServiceTest, MarksForAScreenshotThatLeftTheBoardAreRefusedAndLeaveNoFile) {
    using namespace AttachmentService;
    int made = 0;
    for (const auto& [whileDrawing, wholeCapture, reason] :
         {std::tuple{false, true, captureDeleted},
          {false, false, screenshotDeleted},
          {true, true, captureDeleted}}) {
        SCOPED_TRACE(++made);
        const Capture owner = LibraryFixture::makeCapture("left");
        f.store().insert(owner);
        CaptureImage shot = stored;
        shot.id = "left-" + std::to_string(made);
        shot.imagePath = "2025/07/" + shot.id + ".png";
        shot.captureID = owner.id;
        writeOriginal(shot.imagePath, 200, 100);
        shot = f.store().addImage(shot);
        // Either soft-deletes the owning capture or deletes only the screenshot row, depending on
        // the case.
        const auto remove = [&, wholeCapture = wholeCapture] {
            wholeCapture ? f.store().softDelete(owner.id) : (void)f.store().deleteImage(shot.id);
        };
        if (!whileDrawing) {
            remove();
            const auto answer =
                test::awaitWrite(f.library->saveAnnotation(marks({box(0.1, 0.6)}), shot));
            // The save goes through the library's asynchronous path, and the refusal shows up as
            // an error text that contains the reason constant.
            EXPECT_NE(answer.error().find(reason), std::string::npos) << answer.error();
        } else {
            EXPECT_THROW(saveAnnotation(
                             marks({box(0.1, 0.6)}), shot,
                             [&](const CaptureImage& row) {
                                 remove();
                                 // The removal happens just before the service's own board writer
                                 // runs, so the `CaptureError` is expected from a write that finds
                                 // the screenshot's capture gone.
                                 boardRowWriter(f.store())(row);
                             },
                             &f.thumbnails, date),
                         CaptureError);
        }
        // After each case only the fixture's original is left under the captures root: no marked
        // copy, and not the departed screenshot's original either. The fixture's row names a
        // thumbnail but never wrote one, so the thumbnail root must stay empty.
        EXPECT_EQ(test::filesUnder(TavroPaths::capturesRoot()), 1u) << "only the first original";
        EXPECT_EQ(test::filesUnder(TavroPaths::thumbsRoot()), 0u);
    }
}

TEST_F(AttachmentServiceTest, AThumbnailThatCannotBeWrittenKeepsThePreviousOne) {
    // A file where this month's thumbnail folder would go.
    const fs::path month =
        thumbsFile(TavroPaths::relativeImagePath(stored.id, date, "jpg")).parent_path();
    fs::create_directories(month.parent_path());
    // Any folder already at that path is removed, so the plain file below can take its place and
    // the thumbnail write fails.
    fs::remove_all(month);
    test::writeFile(month, "in the way");

    AttachmentService::saveAnnotation(marks({box(0.1, 0.6)}), stored, storeWriter(), &f.thumbnails,
                                      date);
    // The marked copy is still saved even though its thumbnail could not be written.
    EXPECT_TRUE(row().annotatedPath);
    EXPECT_EQ(row().thumbPath, stored.thumbPath);
}

// The cases run in order, each starting from the row the previous one left. In the first part the
// writer throws and nothing may change: the row, every file it names and the file count. In the
// second part every file named by the old and the new row must exist at commit, and the old row's
// files go only afterwards.
TEST_F(AttachmentServiceTest, FilesTheRowNamedGoOnlyOnceTheNewRowHasCommitted) {
    AttachmentService::saveAnnotation(marks({box(0.1, 0.6)}), stored, storeWriter(), &f.thumbnails,
                                      date);
    const struct {
        const char* name;
        Annotation annotation;
    } cases[] = {
        {"marks again", marks({box(0.2, 0.4)})},
        {"marks again, once more", marks({box(0.3, 0.5)})},
        {"marks cleared", Annotation{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureImage before = row();
        const auto namedFiles = [](const CaptureImage& image) {
            std::vector<fs::path> files{capturesFile(image.imagePath)};
            if (image.annotatedPath)
                files.push_back(capturesFile(*image.annotatedPath));
            if (image.thumbPath)
                files.push_back(thumbsFile(*image.thumbPath));
            return files;
        };
        const auto imageFiles = [] {
            return test::filesUnder(TavroPaths::capturesRoot()) +
                   test::filesUnder(TavroPaths::thumbsRoot());
        };
        const size_t filesBefore = imageFiles();

        // A crash or a failure before the commit: the old row with every one of its files.
        EXPECT_THROW(AttachmentService::saveAnnotation(
                         c.annotation, before,
                         [](const CaptureImage&) { throw std::runtime_error("disk I/O error"); },
                         &f.thumbnails, date),
                     std::runtime_error);
        EXPECT_EQ(row(), before);
        for (const fs::path& file : namedFiles(before))
            EXPECT_TRUE(fs::exists(file)) << file;
        // An equal total also shows that any files the failed save created were removed again.
        EXPECT_EQ(imageFiles(), filesBefore);

        bool allThereAtCommit = false;
        AttachmentService::saveAnnotation(
            c.annotation, before,
            [&](const CaptureImage& update) {
                allThereAtCommit = true;
                for (const CaptureImage* image : {&before, &update})
                    for (const fs::path& file : namedFiles(*image))
                        allThereAtCommit = allThereAtCommit && fs::exists(file);
                f.store().updateImage(update);
            },
            &f.thumbnails, date);
        EXPECT_TRUE(allThereAtCommit);
        const CaptureImage after = row();
        // The new row names a different thumbnail (and, per the checks below, a different marked
        // copy), so deleting the old files cannot remove the new ones.
        EXPECT_NE(after.thumbPath, before.thumbPath);
        EXPECT_FALSE(fs::exists(thumbsFile(*before.thumbPath)));
        // In the "marks cleared" case too, the previous case's marked file has to be gone once the
        // cleared row has committed.
        EXPECT_FALSE(fs::exists(capturesFile(*before.annotatedPath)));
        for (const fs::path& file : namedFiles(after))
            EXPECT_TRUE(fs::exists(file)) << file;
    }
}

} // namespace
