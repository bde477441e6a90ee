#include "detail/CommentCard.h"

#include "detail/CommentHeader.h"
#include "detail/SectionParts.h"
#include "ui/Labels.h"
#include "ui/RelativeTime.h"
#include "ui/SymbolLabel.h"
#include "ui/WrappingLabel.h"
#include "values/Utf8.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tavro {

namespace {

// An item of the comment list, read as its author, age and text.
QAccessibleInterface* cardAccessible(const QString&, QObject* object) {
    if (auto* card = qobject_cast<CommentCard*>(object))
        return new QAccessibleWidget(card, QAccessible::ListItem);
    return nullptr;
}

} // namespace

CommentCard::CommentCard(const Comment& comment, QWidget* parent)
    : QWidget(parent)
    , comment_(comment) {
    static const bool installed = [] {
        QAccessible::installFactory(cardAccessible);
        return true;
    }();
    (void)installed;
    const CommentHeader header = commentHeader(comment);
    const DynamicColor ink = header.agentTinted ? Theme::agentTint : Theme::textSecondary;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(3);
    auto* head = new QHBoxLayout;
    head->setSpacing(5);
    head->addWidget(new SymbolLabel(header.symbol, 9,
                                    header.agentTinted ? Theme::agentTint : Theme::textTertiary,
                                    1.0, this),
                    0, Qt::AlignVCenter);
    author_ = new WrappingLabel(header.author, Theme::Font::caption(), ink, this);
    // The name takes the room the row has and wraps only when that runs out; left to its own
    // size hint, a wrapping label breaks a long line however wide the column.
    head->addWidget(author_, 1, Qt::AlignVCenter);
    age_ = themedLabel(QString(), Theme::Font::caption(), Theme::textTertiary, this);
    head->addWidget(age_, 0, Qt::AlignVCenter);
    layout->addLayout(head);

    body_ = new WrappingLabel(toQString(comment.body), Theme::Font::callout(), Theme::textPrimary,
                              this);
    body_->setSelectable(true);
    // The list of cards is the Tab stop; the text still takes a click, for selecting.
    body_->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(body_);

    refreshAge();
}

bool CommentCard::setComment(const Comment& comment) {
    if (commentHeader(comment) != commentHeader(comment_))
        return false;
    comment_ = comment;
    ageSettled_ = false;
    body_->setText(toQString(comment.body));
    refreshAge();
    update();
    return true;
}

QString CommentCard::authorText() const {
    return author_->text();
}

QString CommentCard::ageText() const {
    return age_->text();
}

void CommentCard::refreshAge() {
    if (ageSettled_)
        return;
    const Seconds at = now();
    ageSettled_ = RelativeTime::settled(comment_.createdAt, at);
    // A label given its own text again still asks its layout to run again.
    const QString age = RelativeTime::string(comment_.createdAt, at);
    if (age_->text() != age)
        age_->setText(age);
    // A reader is told of a new name: only when it is one.
    // The text as the card shows it: a reader is not handed megabytes either.
    const QString name = commentItemName(author_->shownText(), age, body_->shownText());
    if (accessibleName() != name)
        setAccessibleName(name);
}

void CommentCard::keyPressEvent(QKeyEvent* event) {
    // The text is selected and copied from its card, which is where the keyboard reaches it.
    if (event == QKeySequence::Copy || event == QKeySequence::SelectAll) {
        QCoreApplication::sendEvent(body_, event);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CommentCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void CommentCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void CommentCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill;
    if (comment_.isAgent) {
        fill = Theme::agentTint.resolved(palette());
        fill.setAlphaF(0.07f);
    } else {
        fill = Theme::surfaceSunken.resolved(palette());
    }
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::accent.resolved(palette()), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
}

} // namespace tavro
