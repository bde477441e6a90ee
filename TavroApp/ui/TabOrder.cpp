/*
 * Edits the window's focus chain, a ring through its widgets. placeTabStops walks it backwards
 * from the section to find the stop that `stops` hang after. tabStopsIn walks it forward once
 * round.
 */
#include "ui/TabOrder.h"

#include <QWidget>

namespace tavro {

namespace {

bool isTabStop(const QWidget& widget) {
    return (widget.focusPolicy() & Qt::TabFocus) != 0;
}

bool within(const QWidget& section, const QWidget* widget) {
    return widget == &section || section.isAncestorOf(widget);
}

} // namespace

void placeTabStops(QWidget& section, const std::vector<QWidget*>& stops) {
    QWidget* previous = section.previousInFocusChain();
    while (previous != &section && (!isTabStop(*previous) || within(section, previous)))
        previous = previous->previousInFocusChain();
    // Coming back to `section` means the walk went all the way round the ring.
    if (previous == &section)
        return;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

std::vector<QWidget*> tabStopsIn(QWidget& widget) {
    std::vector<QWidget*> stops;
    QWidget* at = &widget;
    do {
        if (within(widget, at) && isTabStop(*at))
            stops.push_back(at);
        at = at->nextInFocusChain();
    } while (at != &widget);
    return stops;
}

} // namespace tavro
