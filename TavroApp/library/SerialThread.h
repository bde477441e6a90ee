#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tavro {

// One thread of its own that runs the jobs posted to it one at a time, in the order posted.
// The library's reader and writer each own one, so that their connection is only ever used
// from that thread.
class SerialThread {
public:
    // What ending does with the jobs posted and not yet begun: a writer owes every one of them
    // to the user; a reader's answers would reach nobody.
    enum class AtEnd { runQueued, dropQueued };

    explicit SerialThread(AtEnd atEnd);
    // Waits for the job under way, and for the queued ones too when they are to be run.
    ~SerialThread();
    SerialThread(const SerialThread&) = delete;
    SerialThread& operator=(const SerialThread&) = delete;

    void post(std::function<void()> job);
    // Waits up to `bound` for every job posted so far to have run; says whether they have.
    bool waitForPosted(std::chrono::milliseconds bound);

private:
    void run();

    const AtEnd atEnd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable ran_;
    std::deque<std::function<void()>> jobs_;
    std::uint64_t posted_ = 0;
    std::uint64_t finished_ = 0;
    bool stopping_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

} // namespace tavro
