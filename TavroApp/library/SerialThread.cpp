/*
 * A single worker thread drains a queue guarded by a mutex; the counters posted_ and finished_ let
 * waitForPosted() tell when every job posted before the call has run.
 */
#include "library/SerialThread.h"

namespace tavro {

SerialThread::SerialThread(AtEnd atEnd)
    : atEnd_(atEnd)
    , thread_([this] { run(); }) {}

SerialThread::~SerialThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ++posted_;
    }
    wake_.notify_one();
}

bool SerialThread::waitForPosted(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    // posted_ is read once, so jobs posted during the wait do not lengthen it: with posted_ at 5,
    // the wait ends when finished_ reaches 5.
    const std::uint64_t posted = posted_;
    return ran_.wait_for(lock, bound, [&] { return finished_ >= posted; });
}

void SerialThread::run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Once stopping, a runQueued thread keeps going until the queue is empty, while
            // dropQueued returns at once and leaves the queued jobs unrun.
            if (jobs_.empty() || (stopping_ && atEnd_ == AtEnd::dropQueued))
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        // What the job holds goes before it counts as run.
        job = nullptr;
        {
            std::lock_guard lock(mutex_);
            ++finished_;
        }
        ran_.notify_all();
    }
}

} // namespace tavro
