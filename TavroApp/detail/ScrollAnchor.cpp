#include "detail/ScrollAnchor.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tavro {

namespace {

// How far down the viewport a widget of the content is looked for, past gaps between sections.
constexpr int topSearchStep = 4;
constexpr int topSearchDepth = 64;

} // namespace

ScrollAnchor::ScrollAnchor(QScrollArea& area, QWidget& field, std::function<bool()> typing)
    : QObject(&area)
    , area_(area)
    , typing_(std::move(typing)) {
    field_.widget = &field;
    watch(&field, fieldChain_);
    QScrollBar* bar = area.verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        if (!keeping_)
            remember();
    });
    // The content's new height reaches the scroll bar after the widgets in it have moved.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { keep(); });
    remember();
}

int ScrollAnchor::topOf(const QWidget& widget) const {
    QWidget* content = area_.widget();
    return content ? widget.mapTo(content, QPoint(0, 0)).y() : 0;
}

QWidget* ScrollAnchor::widgetAtTop() const {
    QWidget* content = area_.widget();
    if (!content)
        return nullptr;
    const int top = area_.verticalScrollBar()->value();
    const int depth = std::min(topSearchDepth, area_.viewport()->height());
    for (int y = top; y <= top + depth; y += topSearchStep)
        if (QWidget* found = content->childAt(content->width() / 2, y))
            return found;
    return nullptr;
}

void ScrollAnchor::watch(QWidget* widget, std::vector<QPointer<QWidget>>& chain) {
    for (const QPointer<QWidget>& was : chain)
        if (was && std::find(fieldChain_.begin(), fieldChain_.end(), was) == fieldChain_.end())
            was->removeEventFilter(this);
    chain.clear();
    for (QWidget* at = widget; at && at != area_.widget(); at = at->parentWidget()) {
        at->installEventFilter(this);
        chain.emplace_back(at);
    }
}

void ScrollAnchor::remember() {
    const int value = area_.verticalScrollBar()->value();
    if (field_.widget) {
        field_.offset = topOf(*field_.widget) - value;
        field_.valid = field_.widget->isVisible() && field_.offset + field_.widget->height() > 0 &&
                       field_.offset < area_.viewport()->height();
    }
    QWidget* top = widgetAtTop();
    if (top != top_.widget)
        watch(top, topChain_);
    top_.widget = top;
    top_.valid = top != nullptr;
    if (top)
        top_.offset = topOf(*top) - value;
}

void ScrollAnchor::keep() {
    // Typing in a field scrolled out of sight, the user reads what shows.
    const Mark& mark = field_.valid && typing_ && typing_() ? field_ : top_;
    if (!mark.widget || !mark.valid)
        return;
    QScrollBar* bar = area_.verticalScrollBar();
    keeping_ = true;
    bar->setValue(topOf(*mark.widget) - mark.offset);
    keeping_ = false;
    // Once the layout pass is over, the place the widgets have is the one to keep: where nothing
    // can scroll (a short thread), they stay where the growth above took them.
    if (settling_)
        return;
    settling_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            settling_ = false;
            remember();
        },
        Qt::QueuedConnection);
}

bool ScrollAnchor::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
        keep();
        break;
    case QEvent::Show:
    case QEvent::Resize:
        if (watched == field_.widget)
            remember();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavro
