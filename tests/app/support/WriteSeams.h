#pragma once

#include "capture/PendingFiles.h"
#include "library/Library.h"
#include "library/LibraryWriter.h"

#include <chrono>
#include <utility>

namespace tavro::test {

// What tests put in place of the disk and of the write wait, behind the facade's and the pending
// files' backs.
struct WriteSeams {
    // How the screenshots the facade adds from here on put their originals on the disk.
    static void setOriginalWriter(Library& library, ScreenshotAdd::OriginalWriter writer) {
        library.writeOriginal_ = std::move(writer);
    }
    // How the pending files' writes asked for from here on put originals on the disk.
    static void setOriginalWriter(PendingFiles& files, PendingFiles::OriginalWriter writer) {
        files.writeOriginal_ = std::move(writer);
    }
    // How long the facade's writes from here on wait for another program's write lock, instead
    // of the connection's patient wait.
    static void setWriteLockWait(Library& library, std::chrono::milliseconds wait) {
        library.writer_->setLockWait(wait);
    }
};

} // namespace tavro::test
