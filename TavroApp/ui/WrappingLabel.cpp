/*
 * shorten() turns the whole text into the shown text whenever the text or the length changes.
 * laidOut() wraps the shown text into a QTextLayout cached for one width, and height queries,
 * painting, hit tests and key moves all read that one layout. The selection is kept as anchor_ and
 * cursor_ offsets into the shown text, which the layout takes as they are because brokenLines()
 * swaps characters one for one. forget() drops the cached layout and heights, and must follow any
 * change to the shown text or the font.
 */
#include "ui/WrappingLabel.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tavro {

namespace {

// Read as its text, as a label is.
class WrappingLabelAccessible final : public QAccessibleWidget {
public:
    explicit WrappingLabelAccessible(WrappingLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    // A name or description set on the widget wins. Otherwise the name is the shown text, and a
    // shortened label says how to reach the rest.
    QString text(QAccessible::Text kind) const override {
        const QString own = QAccessibleWidget::text(kind);
        const auto* label = static_cast<const WrappingLabel*>(widget());
        if (kind == QAccessible::Name && own.isEmpty())
            return label->shownText();
        if (kind == QAccessible::Description && own.isEmpty() && label->isShortened())
            return QStringLiteral("Shortened; Copy Whole Text in its menu copies all of it");
        return own;
    }
};

// Any other object gets nullptr, leaving it to the other factories.
QAccessibleInterface* labelAccessible(const QString&, QObject* object) {
    if (auto* label = qobject_cast<WrappingLabel*>(object))
        return new WrappingLabelAccessible(label);
    return nullptr;
}

// The text as the layout breaks it: a line break ends a line (a CR before it shows as nothing),
// at the same positions as in the text itself.
QString brokenLines(QString text) {
    // Each change replaces one unit with one, so a place in the result is the same place in the
    // shown text. Example: "a\r\nb" keeps its four units, with the CR drawn as nothing and the
    // line feed as a line separator.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            text[i] = QChar::LineSeparator;
        else if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            text[i] = QChar(0x200B);
    }
    return text;
}

} // namespace

WrappingLabel::WrappingLabel(const QString& text, const QFont& font, DynamicColor color,
                             QWidget* parent)
    : QWidget(parent)
    , text_(text) {
    shorten();
    // The static's initializer runs once per process, so the factory is installed only once,
    // however many labels are made.
    static const bool installed = [] {
        QAccessible::installFactory(labelAccessible);
        return true;
    }();
    (void)installed;
    // Also marks every height slot empty. A slot left at its default holds width 0, which
    // heightForWidth(0) would take as a cached height of 0.
    forget();
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color.resolved(colours));
    setPalette(colours);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

WrappingLabel::~WrappingLabel() = default;

void WrappingLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    shorten();
    // Offsets into the old shown text mean nothing in the new one.
    anchor_ = cursor_ = 0;
    forget();
    updateGeometry();
    update();
}

void WrappingLabel::setShownLength(qsizetype units) {
    shownLength_ = std::max<qsizetype>(1, units);
    shorten();
    anchor_ = cursor_ = 0;
    forget();
    updateGeometry();
    update();
}

void WrappingLabel::shorten() {
    // The finder reads no more than one unit past the cut, however long the text: a boundary
    // depends only on what comes before it and the unit after.
    const qsizetype read = std::min(text_.size(), shownLength_ + 1);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text_.constData(), read);
    QString shown;
    bool trimmed = false;
    qsizetype at = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0 && next <= read;
         next = characters.toNextBoundary()) {
        if (next == read && read < text_.size())
            break; // the end of what was read, not of a character
        const qsizetype length = next - at;
        // Example: a letter carrying 40 marks is one character of 41 units. 32 are kept, and the
        // rest are skipped as `at` moves to `next`. The label then counts as shortened, with no
        // ellipsis.
        qsizetype kept = std::min(length, maxCharacterLength);
        if (kept < length && text_[at + kept - 1].isHighSurrogate())
            --kept; // a code point stays whole

        if (shown.size() + kept > shownLength_)
            break;
        // A letter under thousands of marks costs the layout as much as a page of text: it
        // shows with the first few.
        trimmed = trimmed || kept < length;
        shown += QStringView(text_).mid(at, kept);
        at = next;
    }
    // Example: with a length of 5, "hello world" is read to 6. The letters take 5, the boundary at
    // 6 ends the loop, and the label shows "hello" with an ellipsis. A text of exactly 5 units is
    // read whole and shown as it is.
    const bool cut = at < text_.size();
    shortened_ = cut || trimmed;
    if (!shortened_) {
        shown_ = text_;
        return;
    }
    if (cut)
        shown += QChar(0x2026);
    shown_ = shown;
}

void WrappingLabel::setSelectable(bool selectable) {
    selectable_ = selectable;
    // As a selectable label: reached with Tab and a click, for copying with the keyboard.
    setFocusPolicy(selectable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    // A label that stops being selectable drops its selection.
    if (!selectable)
        select(0, 0);
}

QString WrappingLabel::selectedText() const {
    const int from = std::min(anchor_, cursor_);
    const int length = std::abs(cursor_ - anchor_);
    // Offsets count the ellipsis too, so the whole text comes back only when the selection reaches
    // the end of the shown one.
    if (shortened_ && from == 0 && length >= shown_.size())
        return text_;
    return shown_.mid(from, length);
}

void WrappingLabel::selectAll() {
    select(0, int(shown_.size()));
}

void WrappingLabel::copyWholeText() const {
    QGuiApplication::clipboard()->setText(text_);
}

const QTextLayout& WrappingLabel::laidOut(int width) const {
    if (layout_ && layoutWidth_ == width)
        return *layout_;
    // The returned reference lasts until a call with another width, or forget(), replaces this
    // layout.
    layout_ = std::make_unique<QTextLayout>(brokenLines(shown_), font());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    layout_->beginLayout();
    double y = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(std::max(1, width));
        // Lines stack down from 0, each at least one pixel wide, with their leading counted in
        // their height.
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_->endLayout();
    layoutWidth_ = width;
    return *layout_;
}

int WrappingLabel::heightForWidth(int width) const {
    // Up to four widths are kept, and each new one takes the oldest slot in turn. A label asked
    // for the same few widths reuses their heights without laying out again.
    for (const auto& [known, height] : heights_)
        if (known == width)
            return height;
    const QTextLayout& layout = laidOut(width);
    const int lines = layout.lineCount();
    // Empty text still takes one line's height. Otherwise the height is the bottom of the last
    // line, rounded up.
    const int height =
        lines == 0
            ? fontMetrics().height()
            : int(std::ceil(layout.lineAt(lines - 1).y() + layout.lineAt(lines - 1).height()));
    heights_[next_] = {width, height};
    next_ = (next_ + 1) % heights_.size();
    return height;
}

QSize WrappingLabel::sizeHint() const {
    // As wide as the text wants, up to some eighty characters, as a wrapped label asks.
    const QFontMetrics metrics = fontMetrics();
    int natural = 0;
    for (const QString& line : shown_.split(u'\n'))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    const int width = std::max(1, std::min(natural + 1, 80 * metrics.averageCharWidth()));
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const {
    // Any width will do: a word too long for the line breaks inside.
    return QSize(fontMetrics().averageCharWidth(), fontMetrics().height());
}

void WrappingLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QList<QTextLayout::FormatRange> selections;
    if (anchor_ != cursor_) {
        QTextLayout::FormatRange selection;
        // Selection offsets index the layout directly, since brokenLines keeps positions.
        selection.start = std::min(anchor_, cursor_);
        selection.length = std::abs(cursor_ - anchor_);
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(selection);
    }
    // Each line is drawn inside its own band: marks stacked on a letter end at its edge and
    // never cover the line above or below.
    const QTextLayout& layout = laidOut(width());
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const QRectF band(0, line.y(), width(), line.height());
        painter.setClipRect(band);
        // Lines that only touch the band's edges are left to their own turn.
        layout.draw(&painter, QPointF(0, 0), selections, band.adjusted(0, 0.5, 0, -0.5));
    }
}

void WrappingLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LanguageChange:
        // Each of these can change how the text measures, so the cached layout and heights are
        // dropped.
        forget();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

int WrappingLabel::positionAt(const QPointF& point) const {
    const QTextLayout& layout = laidOut(width());
    if (layout.lineCount() == 0)
        return 0;
    // Takes the first line whose bottom lies below the point; a point below every line falls to
    // the last one.
    QTextLine line = layout.lineAt(0);
    for (int i = 0; i < layout.lineCount(); ++i) {
        line = layout.lineAt(i);
        if (point.y() < line.y() + line.height())
            break;
    }
    return line.xToCursor(point.x());
}

void WrappingLabel::select(int anchor, int cursor) {
    if (anchor == anchor_ && cursor == cursor_)
        return;
    anchor_ = anchor;
    cursor_ = cursor;
    update();
}

void WrappingLabel::copy() const {
    if (anchor_ != cursor_)
        QGuiApplication::clipboard()->setText(selectedText());
}

void WrappingLabel::mousePressEvent(QMouseEvent* event) {
    if (!selectable_ || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int at = positionAt(event->position());
    // Shift keeps the anchor and moves only the cursor, which extends the selection.
    select((event->modifiers() & Qt::ShiftModifier) ? anchor_ : at, at);
}

void WrappingLabel::mouseMoveEvent(QMouseEvent* event) {
    // Dragging extends the selection from the anchor set at the press.
    if (!selectable_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    select(anchor_, positionAt(event->position()));
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the system has a selection clipboard, a finished selection goes there as well.
    if (selectable_ && anchor_ != cursor_ && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
    QWidget::mouseReleaseEvent(event);
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!selectable_ || event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    const int at = positionAt(event->position());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown_);
    words.setPosition(at);
    // At a boundary the word starts at the click. Past either end, the bounds fall to 0 and to the
    // text's length. Example: in "foo bar", a click at 4 or at 5 selects 4 to 7, "bar".
    const qsizetype before = words.isAtBoundary() ? at : words.toPreviousBoundary();
    words.setPosition(at);
    const qsizetype after = words.toNextBoundary();
    const int start = before < 0 ? 0 : int(before);
    const int end = after < 0 ? int(shown_.size()) : int(after);
    select(start, end);
}

void WrappingLabel::keyPressEvent(QKeyEvent* event) {
    if (selectable_ && event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (selectable_ && event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (selectable_ &&
        (event == QKeySequence::SelectNextChar || event == QKeySequence::SelectPreviousChar)) {
        const QTextLayout& layout = laidOut(width());
        // Moves only the cursor, by the layout's cursor positions, so each step passes a whole
        // character.
        select(anchor_, event == QKeySequence::SelectNextChar
                            ? layout.nextCursorPosition(cursor_)
                            : layout.previousCursorPosition(cursor_));
        return;
    }
    QWidget::keyPressEvent(event);
}

void WrappingLabel::contextMenuEvent(QContextMenuEvent* event) {
    // With neither selection nor shortened text there is nothing to offer, so the event goes on to
    // QWidget.
    if (!selectable_ && !shortened_) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    if (selectable_) {
        QAction* copying = menu.addAction(QStringLiteral("&Copy"), this, [this] { copy(); });
        copying->setShortcut(QKeySequence::Copy);
        copying->setEnabled(anchor_ != cursor_);
    }
    if (shortened_)
        menu.addAction(QStringLiteral("Copy Whole Text"), this, [this] { copyWholeText(); });
    if (selectable_) {
        menu.addSeparator();
        QAction* all = menu.addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
        all->setShortcut(QKeySequence::SelectAll);
        // Select All is enabled whenever there is text, even with nothing selected yet.
        all->setEnabled(!text_.isEmpty());
    }
    menu.exec(event->globalPos());
}

void WrappingLabel::forget() {
    // Width -1 marks a height slot empty, and the layout is rebuilt at the next request.
    heights_.fill({-1, 0});
    next_ = 0;
    layout_.reset();
    layoutWidth_ = -1;
}

} // namespace tavro
