#pragma once

#include "files/ScreenshotFiles.h"
#include "model/Annotation.h"
#include "model/Image.h"
#include "model/Time.h"
#include "values/PendingCapture.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

class ThumbnailLoader;
namespace test {
struct WriteSeams;
}

// The files of screenshots not stored yet. They are written, marked and unmarked on a worker
// thread of their own, one job after another, and every answer comes back on the GUI thread in
// the order the jobs were asked for. Each file a job writes belongs to its capture until the
// capture is kept (stored) or discarded; discarding removes them all, those of a job still
// running included. Files a job replaces are removed by the job itself, as no row names them.
// Until the capture is kept or discarded, each of its files is held (LibraryFiles::hold), so that
// another start's sweep of files no row names leaves it however long the note box stays open;
// so is the room the capture holds in the library folder for the app's end (UnsavedCaptures).
class PendingFiles final : public QObject {
    Q_OBJECT

public:
    struct Answer {
        std::string imageID;
        // The screenshot with its files as written; absent when the job failed or its capture
        // was discarded.
        std::optional<PendingImage> image;
        std::string error; // why not, in words for the user
        QByteArray png;    // for an original: its encoded bytes, written as they are
    };
    using Done = std::function<void(Answer answer)>;
    // Writes a screenshot's original (`png`, the image encoded) and thumbnail, as
    // ScreenshotFiles::writeEncodedOriginal() does.
    using OriginalWriter = std::function<ScreenshotFiles::Original(
        const Image& image, const std::vector<std::uint8_t>& png, std::string_view imageID,
        Seconds date)>;

    explicit PendingFiles(ThumbnailLoader* thumbnails = nullptr, QObject* parent = nullptr);
    ~PendingFiles() override;
    PendingFiles(const PendingFiles&) = delete;
    PendingFiles& operator=(const PendingFiles&) = delete;

    // The screenshot with its file names and size, at once; its files are written in the
    // background and `done` has their size and thumbnail. The image is shown from memory
    // meanwhile.
    PendingImage write(const std::string& captureID, const QImage& image, Seconds date, Done done);
    // Writes a screenshot whose files could not be written again, from its image in memory, under
    // the names of `date`; `done` has them, or why not, as for write().
    void retry(const std::string& captureID, const PendingImage& image, Seconds date, Done done);
    // Draws the mark-up into a new marked copy and thumbnail; the answer holds the screenshot
    // with them, or, on failure, why (its earlier marks and files stay).
    void mark(const std::string& captureID, const PendingImage& image, const Annotation& annotation,
              Done done);
    // Takes every mark off: the marked copy goes and a thumbnail of the original comes back.
    void unmark(const std::string& captureID, const PendingImage& image, Done done);
    // Runs `done` once every job asked for so far has answered.
    void afterPendingJobs(std::function<void()> done);
    // A job asked for has not answered yet.
    bool busy() const { return running_ > 0; }

    // Takes room in the library folder, in the background, for what the app keeps of the capture
    // should it end before the capture is stored, on a full disk too: for the capture's own file
    // with `note` as its note now, and for each screenshot's PNG as it is written (let go again
    // once its original is in the captures folder). Called again as the note grows, the room
    // grows ahead of it, so that a note typed on asks for more only once it is half as large
    // again; as the note shrinks well below it, the room shrinks back. Room that could not be
    // had is asked for again by the next call.
    void holdRoom(const std::string& captureID, std::string_view note = {});
    // Whether the room is held for the capture with `note` as its note, and for the screenshots
    // `unwritten`, those whose original the captures folder refused.
    bool roomHeld(const std::string& captureID, std::string_view note,
                  const std::vector<std::string>& unwritten) const;

    // Removes every file the capture's jobs wrote, and those its running jobs write yet; its room
    // goes.
    void discard(const std::string& captureID);
    // The capture is stored: its files belong to its rows from now on, and its room goes.
    void keep(const std::string& captureID);
    // Whether the screenshot's files are still the ones written for it: `replaced` when another
    // program put a file in the place of one (the capture takes it up, and holds it from now
    // on), `gone` when one is no longer there. For the GUI thread while no job runs.
    enum class FileState { intact, replaced, gone };
    FileState check(const std::string& captureID, const PendingImage& image);
    // For the app's end, which keeps the capture for a later store: the files written so far
    // stay held by the answer for as long as it lives, whatever becomes of the capture here.
    std::shared_ptr<void> holdFilesBeyond(const std::string& captureID);

    // Waits for the worker; for tests and shutdown.
    void waitForJobs();

private:
    // Tests stand in for a disk that refuses the originals.
    friend struct test::WriteSeams;

    struct Batch;
    std::shared_ptr<Batch> batch(const std::string& captureID);
    void run(const std::shared_ptr<Batch>& batch, std::function<Answer(Batch&)> job, Done done);
    void deliver(const Answer& answer);
    // Shows the screenshot from memory until its file is there, and writes its files.
    void writeFiles(const std::string& captureID, const PendingImage& pending, Seconds date,
                    Done done);

    ThumbnailLoader* thumbnails_;
    QThreadPool worker_;
    std::map<std::string, std::shared_ptr<Batch>> batches_;
    int running_ = 0;
    OriginalWriter writeOriginal_ = ScreenshotFiles::writeEncodedOriginal;
};

} // namespace tavro
