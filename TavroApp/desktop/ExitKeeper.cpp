#include "desktop/ExitKeeper.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tavro {

namespace {

// Never destroyed: the handler may run after the program's static objects have begun to go.
std::function<void()>* pending = nullptr;

void runAtExit(int status, void*) {
    if (!pending)
        return;
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    const std::function<void()> keep = std::move(*pending);
    delete pending;
    pending = nullptr;
    if (keep)
        keep();
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace

ExitKeeper::ExitKeeper(std::function<void()> keep) {
    // Registered after the static objects made before it, so it runs before their destructors;
    // those made later go first, and none of them is read by a worker thread.
    static const bool registered = ::on_exit(runAtExit, nullptr) == 0;
    (void)registered;
    delete pending;
    pending = new std::function<void()>(std::move(keep));
}

ExitKeeper::~ExitKeeper() {
    delete pending;
    pending = nullptr;
}

} // namespace tavro
