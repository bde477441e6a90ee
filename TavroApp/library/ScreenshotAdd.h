#pragma once

#include "files/ScreenshotFiles.h"
#include "library/LibraryWriter.h"
#include "model/BoardEnums.h"
#include "model/Image.h"
#include "model/Time.h"

#include <QImage>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavro {

// A screenshot for a capture on the board, as the capture flow grabbed it. Its id names it again
// when it is tried again, so that it is added once.
struct ScreenshotForCapture {
    std::string id;
    QImage image;
    std::string captureID;
    CaptureMode mode = CaptureMode::region; // a note-only capture takes it
};

// Why the library did not add one, in words for the user with what to do, and what became of
// the grab.
struct RefusedScreenshot {
    enum class Grab {
        kept,       // in the library folder, for the next start to add
        notKept,    // only in the app's memory: the library folder refused it too
        captureGone // its capture is no longer on the board: nothing takes it
    };
    std::string why;
    Grab grab = Grab::notKept;
};

// Adding a screenshot to a capture on the board, on the library writer's thread.
namespace ScreenshotAdd {

// Writes a screenshot's original and thumbnail, as ScreenshotFiles::writeOriginal() does.
using OriginalWriter = std::function<ScreenshotFiles::Original(
    const Image& image, std::string_view imageID, Seconds date)>;

// Writes the files under the names of `date`, then the row (a note-only capture takes the mode),
// and lets go of what was kept of the same screenshot before. When the library's folders, its
// disk or its database refuse it, its files go again and the grab is kept in the library folder
// (UnsavedCaptures) for the next start to add; a capture no longer on the board takes nothing.
// The system's or the store's words go to the log. Answers nothing when it was added.
std::optional<RefusedScreenshot> add(const LibraryWriter::Connection& store,
                                     const ScreenshotForCapture& screenshot, Seconds date,
                                     const OriginalWriter& write);

// The app is ending with a refused screenshot not kept yet: keeps it for the next start to add,
// and the log says whether it could.
void keepAtEnd(const ScreenshotForCapture& screenshot, Seconds date);

} // namespace ScreenshotAdd

} // namespace tavro
