/*
 * Runs the library's writes on a SerialThread and opens the CaptureStore lazily on that thread at
 * first use, so the connection is only ever used from there.
 */
#include "library/LibraryWriter.h"

#include "store/CaptureStore.h"

namespace tavro {

LibraryWriter::LibraryWriter(std::filesystem::path file)
    : file_(std::move(file)) {}

LibraryWriter::~LibraryWriter() = default;

void LibraryWriter::submit(Job job) {
    // Jobs get a callable rather than the store, so a failed open throws inside the job while
    // store_ stays null, and the next job tries again.
    thread_.post(
        [this, job = std::move(job)] { job([this]() -> CaptureStore& { return store(); }); });
}

void LibraryWriter::setLockWait(std::chrono::milliseconds wait) {
    thread_.post([this, wait] {
        lockWait_ = wait;
        if (store_)
            store_->db().setLockWait(wait);
    });
}

CaptureStore& LibraryWriter::store() {
    if (!store_) {
        // Other programs hear of the writes over the session bus.
        store_ = std::make_unique<CaptureStore>(file_, defaultStoreChangeNotifier());
        store_->db().confineTo(std::this_thread::get_id());
        if (lockWait_)
            store_->db().setLockWait(*lockWait_);
    }
    return *store_;
}

} // namespace tavro
