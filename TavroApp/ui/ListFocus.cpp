/*
 * Keeps one current item per list: it alone has StrongFocus, a Tab stop, while the others have
 * ClickFocus. An event filter on each item turns Up, Down, Home and End into moveTo, which makes
 * the target current, focuses it and scrolls the nearest enclosing scroll area to it. A connection
 * to the application's focus changes makes current whichever item holds the newly focused widget.
 */
#include "ui/ListFocus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace tavro {

ListFocus::ListFocus(QObject* parent)
    : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Walks up from the focused widget, so focus landing on a child inside an item makes that
        // item current.
        for (QWidget* at = now; at; at = at->parentWidget())
            if (indexOf(at) >= 0) {
                makeCurrent(at);
                return;
            }
    });
}

void ListFocus::setItems(std::vector<QWidget*> items) {
    items_.assign(items.begin(), items.end());
    // Items dropped by a later call keep this filter, but eventFilter ignores any widget indexOf
    // no longer finds.
    for (QWidget* item : items)
        item->installEventFilter(this);
    const bool kept = current_ && indexOf(current_) >= 0;
    // The current item survives a new list only if it is in it; else the first item becomes
    // current, or none for an empty list.
    makeCurrent(kept ? current_.data() : items.empty() ? nullptr : items.front());
}

int ListFocus::indexOf(const QWidget* item) const {
    const auto found = std::find_if(items_.begin(), items_.end(),
                                    [&](const QPointer<QWidget>& each) { return each == item; });
    return found != items_.end() ? int(found - items_.begin()) : -1;
}

void ListFocus::makeCurrent(QWidget* item) {
    current_ = item;
    // The others still take a click.
    for (QWidget* each : items_)
        if (each)
            each->setFocusPolicy(each == item ? Qt::StrongFocus : Qt::ClickFocus);
}

void ListFocus::moveTo(int index) {
    if (index < 0 || index >= int(items_.size()))
        return;
    QWidget* item = items_[std::size_t(index)];
    if (!item)
        return;
    makeCurrent(item);
    item->setFocus(Qt::OtherFocusReason);
    for (QWidget* at = item->parentWidget(); at; at = at->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(at)) {
            area->ensureWidgetVisible(item, 0, 0);
            break;
        }
}

bool ListFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int index = indexOf(qobject_cast<QWidget*>(watched));
    if (index < 0)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier but the keypad flag, such as Shift+Down, passes the key on; keypad arrows still
    // move.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int to = 0;
    switch (key->key()) {
    case Qt::Key_Up:
        // At the first item this is -1, and Down at the last gives items_.size(); moveTo ignores
        // both, yet the key is still consumed below.
        to = index - 1;
        break;
    case Qt::Key_Down:
        to = index + 1;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = int(items_.size()) - 1;
        break;
    default:
        return false;
    }
    moveTo(to);
    // Handled here, also when it came up from a part of the item that let it pass: the scroll
    // area around the list would scroll on it.
    event->accept();
    return true;
}

} // namespace tavro
