/*
 * Lays out a column of card widgets by hand: each card spans the full width, one under another
 * with a fixed spacing, and the column reports its height for a width to its own parent. Each
 * Entry caches a card's measured height, and firstMoved_ marks the first card whose place may have
 * changed, so arrange moves only the cards from there down. insert, take and cardChanged lower
 * that mark through changedFrom. Resizes and the cards' layout requests also rearrange the column.
 * heightForWidth answers from the arranged total at the current width, from a small ring of
 * remembered totals for other widths, or by measuring every card.
 */
#include "detail/CardColumn.h"

#include <QAccessibleWidget>
#include <QEvent>

#include <algorithm>

namespace tavro {

namespace {

// Read as a list, its cards as the list's items.
QAccessibleInterface* columnAccessible(const QString&, QObject* object) {
    if (auto* column = qobject_cast<CardColumn*>(object))
        return new QAccessibleWidget(column, QAccessible::List);
    return nullptr;
}

int measured(const QWidget* card, int width) {
    // A card without height-for-width answers -1, and then its size hint's height is used.
    const int height = card->heightForWidth(width);
    return height >= 0 ? height : card->sizeHint().height();
}

} // namespace

CardColumn::CardColumn(int spacing, QWidget* parent)
    : QWidget(parent)
    , spacing_(spacing) {
    // The factory is installed once in the process, by the first column built.
    static const bool installed = [] {
        QAccessible::installFactory(columnAccessible);
        return true;
    }();
    (void)installed;
    // Each remembered total is cleared before the first query can read one.
    forgetTotals();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int CardColumn::indexOf(const QWidget* card) const {
    for (std::size_t i = 0; i < cards_.size(); ++i)
        if (cards_[i].card == card)
            return int(i);
    return -1;
}

void CardColumn::insert(int index, QWidget* card) {
    // An index below 0 inserts at the top, and one past the end appends.
    index = std::clamp(index, 0, count());
    if (card->parentWidget() != this)
        card->setParent(this);
    cards_.insert(cards_.begin() + index, Entry{card});
    card->show();
    changedFrom(index);
}

void CardColumn::take(QWidget* card) {
    const int index = indexOf(card);
    if (index < 0)
        return;
    // The card is hidden but not deleted, and it stays a child of the column.
    cards_.erase(cards_.begin() + index);
    card->hide();
    changedFrom(index);
}

void CardColumn::cardChanged(QWidget* card) {
    const int index = indexOf(card);
    if (index < 0)
        return;
    // A height of -1 makes arrange measure the card again.
    cards_[std::size_t(index)].height = -1;
    changedFrom(index);
}

void CardColumn::changedFrom(int index) {
    firstMoved_ = std::min(firstMoved_, index);
    forgetTotals();
    arrange();
}

void CardColumn::forgetTotals() {
    totals_.fill({-1, 0});
    nextTotal_ = 0;
}

int CardColumn::heightForWidth(int width) const {
    // At the arranged width, with every card placed, the total from arrange is already exact.
    if (width == measuredWidth_ && firstMoved_ >= count())
        return total_;
    for (const auto& [known, total] : totals_)
        if (known == width)
            return total;
    int total = 0;
    for (const Entry& entry : cards_)
        total += measured(entry.card, width);
    // Cards of 40, 60 and 50 pixels with a spacing of 8 give 150 + 2 * 8 = 166.
    total += spacing_ * std::max(0, count() - 1);
    totals_[nextTotal_] = {width, total};
    // Once every slot is used, the oldest remembered width is replaced.
    nextTotal_ = (nextTotal_ + 1) % totals_.size();
    return total;
}

QSize CardColumn::sizeHint() const {
    // Until the column has a width, a width of 300 is assumed.
    const int width = measuredWidth_ > 0 ? measuredWidth_ : 300;
    return QSize(width, heightForWidth(width));
}

QSize CardColumn::minimumSizeHint() const {
    // The parent may shrink the column down to nothing.
    return QSize(0, 0);
}

void CardColumn::arrange() {
    // Until the column's parent has given it a width, nothing is measured at a width it never has.
    if (!testAttribute(Qt::WA_Resized))
        return;
    const int width = this->width();
    // At a new width, every card's height is stale, so all the cards are placed again.
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        for (Entry& entry : cards_)
            entry.height = -1;
        firstMoved_ = 0;
    }
    // An empty column still goes on, so that taking the last card brings the total down to 0.
    if (firstMoved_ >= count() && !cards_.empty())
        return;
    // The cards above the first one that moved keep their places.
    int top = 0;
    if (firstMoved_ > 0) {
        const Entry& above = cards_[std::size_t(firstMoved_ - 1)];
        // A card above at y 100, 40 high, with a spacing of 8 puts the first moved card at y 148.
        top = above.card->y() + above.height + spacing_;
    }
    for (int i = firstMoved_; i < count(); ++i) {
        Entry& entry = cards_[std::size_t(i)];
        if (entry.height < 0)
            entry.height = measured(entry.card, width);
        const QRect place(0, top, width, entry.height);
        // The geometry is set only when it differs, which saves cards from needless move and
        // resize events.
        if (entry.card->geometry() != place)
            entry.card->setGeometry(place);
        top += entry.height + spacing_;
    }
    firstMoved_ = count();
    // The last card's spacing is not part of the height.
    const int total = cards_.empty() ? 0 : top - spacing_;
    if (total != total_) {
        total_ = total;
        forgetTotals();
        // The remembered totals are dropped, and the parent is told, only when the height really
        // changed.
        updateGeometry();
    }
}

bool CardColumn::event(QEvent* event) {
    // A card's own layout changed (a shown card, a longer text): every card is asked, and each
    // answers from what it remembers unless it is the one that changed.
    if (event->type() == QEvent::LayoutRequest) {
        // Before any width has been measured, there is nothing to compare against, and the event
        // is taken as handled.
        if (measuredWidth_ < 0)
            return true;
        for (int i = 0; i < count(); ++i) {
            Entry& entry = cards_[std::size_t(i)];
            if (measured(entry.card, measuredWidth_) != entry.height) {
                entry.height = -1;
                firstMoved_ = std::min(firstMoved_, i);
            }
        }
        forgetTotals();
        arrange();
        return true;
    }
    return QWidget::event(event);
}

void CardColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After the first resize the column has a width, so arrange no longer returns early.
    arrange();
}

} // namespace tavro
