#include "desktop/AppEnding.h"

#include "desktop/TerminationSignal.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

namespace tavro {

AppEnding::AppEnding(QObject* parent)
    : QObject(parent)
    , termination_(new TerminationSignal(this)) {
    connect(termination_, &TerminationSignal::received, this, &AppEnding::end);
    QCoreApplication::instance()->installEventFilter(this);
}

AppEnding::~AppEnding() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void AppEnding::end() {
    if (!std::exchange(ended_, true))
        emit ending();
    // Unlike a quit, which asks every window to close and gives up when one will not (an alert
    // whose buttons all mean a choice), this ends every loop running and any begun later.
    QCoreApplication::exit(0);
}

bool AppEnding::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        end();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavro
