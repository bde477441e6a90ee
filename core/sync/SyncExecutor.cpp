/*
 * Runs posted tasks and timed deadlines on one worker thread, started by the constructor and
 * joined by the destructor. post, arm and disarm change the task queue and the due slots under one
 * mutex, then wake the worker. On each turn, run empties the whole task queue before it looks at
 * deadlines. It then fires one due deadline, clearing its slot first, or sleeps through the clock
 * until the earliest armed time or a wake. Time and waiting go through a SyncClock, so a clock
 * other than the steady one can drive them.
 */
#include "sync/SyncExecutor.h"

namespace tavro {

namespace {

class SteadySyncClock final : public SyncClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void wait(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
              std::optional<TimePoint> until) override {
        if (until)
            wake.wait_until(lock, *until);
        else
            wake.wait(lock);
    }
};

} // namespace

// Each call returns another owner of the same single clock object.
std::shared_ptr<SyncClock> steadySyncClock() {
    // Never destroyed: engines read it on their threads until the process is gone.
    static const auto* const clock =
        new std::shared_ptr<SyncClock>(std::make_shared<SteadySyncClock>());
    return *clock;
}

SyncExecutor::SyncExecutor(std::function<void(Deadline)> onDeadline,
                           std::shared_ptr<SyncClock> clock)
    : onDeadline_(std::move(onDeadline))
    , clock_(std::move(clock))
    , worker_([this] { run(); }) {}

// stopping_ is set under the lock, so the worker cannot check it and then start waiting past the
// notify. run still finishes queued tasks before it returns, because it looks at tasks first.
SyncExecutor::~SyncExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SyncExecutor::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

// Arming an armed deadline replaces its time. The notify makes a worker that is sleeping toward a
// later time work out its wait again.
void SyncExecutor::arm(Deadline deadline, std::chrono::steady_clock::duration after) {
    {
        std::lock_guard lock(mutex_);
        slot(deadline) = clock_->now() + after;
    }
    wake_.notify_all();
}

// No wake is needed: a worker that wakes for the old time finds the slot empty and simply waits
// again.
void SyncExecutor::disarm(Deadline deadline) {
    std::lock_guard lock(mutex_);
    slot(deadline).reset();
}

bool SyncExecutor::armed(Deadline deadline) const {
    std::lock_guard lock(mutex_);
    return due_[size_t(deadline)].has_value();
}

void SyncExecutor::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            // The lock is released while a task runs, so the task may post, arm or disarm without
            // deadlocking.
            lock.unlock();
            task();
            lock.lock();
            continue;
        }
        if (stopping_)
            return;
        const auto now = clock_->now();
        std::optional<Deadline> due;
        std::optional<SyncClock::TimePoint> next;
        // The scan stops at the first due slot, so the lowest index wins when several are due.
        // next may then be incomplete, but it is only used when nothing is due.
        for (size_t i = 0; i < due_.size() && !due; ++i) {
            if (due_[i] && *due_[i] <= now)
                due = Deadline(i);
            else if (due_[i] && (!next || *due_[i] < *next))
                next = due_[i];
        }
        if (due) {
            // The slot is cleared before the callback, so the callback can arm the same deadline
            // again.
            slot(*due).reset();
            lock.unlock();
            onDeadline_(*due);
            lock.lock();
            continue;
        }
        // With nothing armed, next is empty and only a notify wakes the worker. Any wake just
        // repeats the loop.
        clock_->wait(wake_, lock, next);
    }
}

} // namespace tavro
