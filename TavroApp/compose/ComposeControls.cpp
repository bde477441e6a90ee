/*
 * Builds the compose panel's small custom widgets: a source row naming the app, window title and
 * URL, a note editor and a tags field set in rounded sunken wells, a group pill that opens its
 * menu, an inline field for naming a new group, and a segmented priority selector. Each widget
 * paints its own chrome with QPainter, resolving theme colours against its palette at paint time.
 * The note and tags fields install an event filter on their inner editor and repaint on its focus
 * changes, because their outline colour depends on that focus.
 */
#include "compose/ComposeControls.h"

#include "compose/ComposeTexts.h"
#include "model/Capture.h"
#include "model/Text.h"
#include "model/TextLimits.h"
#include "ui/AppIconView.h"
#include "ui/ChoiceButton.h"
#include "ui/FocusRing.h"
#include "ui/FramelessField.h"
#include "ui/NoteEditors.h"
#include "ui/PlainLineEdit.h"
#include "ui/SymbolLabel.h"
#include "values/Utf8.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavro {

namespace {

// Resolved on each call against the widget's current palette, so painting follows palette changes
// without stored colours.
QColor themed(const QWidget* widget, const DynamicColor& color) {
    return color.resolved(widget->palette());
}

// Rounds up so sizes built from fractional font metrics never clip text; 41.2 becomes 42.
int ceilInt(double value) {
    return static_cast<int>(std::ceil(value));
}

// The rect is inset by half the pen width so the stroke, which is centred on the path, stays
// inside the widget, and the radius shrinks by the same amount to keep the outer curve. With width
// 1 and radius 10 the rect is inset 0.5 and the corners use 9.5.
void paintWell(QPainter& painter, const QWidget* widget, double radius, const QColor& line,
               double width) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(themed(widget, Theme::surfaceSunken));
    painter.setPen(QPen(line, width));
    const double inset = width / 2;
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(inset, inset, -inset, -inset),
                            radius - inset, radius - inset);
}

// One segment of the priority selector.
class PrioritySegment final : public ChoiceButton {
public:
    // Auto-exclusive among sibling buttons in the same parent, so checking one segment unchecks
    // the others.
    PrioritySegment(const QString& title, QWidget* parent)
        : ChoiceButton(parent) {
        setText(title);
        setAutoExclusive(true);
        setAccessibleName(title);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(Theme::Font::caption());
        // Caption text plus 18 of horizontal and 8 of vertical padding, each rounded up.
        return QSize(ceilInt(metrics.horizontalAdvance(text()) + 18),
                     ceilInt(metrics.height() + 8));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Only the checked segment gets a raised fill; unchecked ones let the selector's sunken
        // track show through.
        if (isChecked()) {
            painter.setBrush(themed(this, Theme::surface));
            painter.setPen(QPen(themed(this, Theme::border), 0.5));
            // The 0.25 inset is half the 0.5 pen, and 5.75 is the focus ring's 6 less that inset.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 5.75, 5.75);
        }
        if (showsFocusRing(*this))
            paintFocusRing(painter, *this, QRectF(rect()), 6);
        painter.setFont(Theme::Font::caption());
        painter.setPen(themed(this, isChecked() ? Theme::textPrimary : Theme::textTertiary));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

} // namespace

SymbolButton::SymbolButton(Icon icon, int glyph, DynamicColor color, const QString& name,
                           QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , glyph_(glyph)
    , color_(color) {
    // Sized once from its own hint, so the button never stretches in a layout.
    setFixedSize(sizeHint());
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Disabled buttons ignore their own colour and use the tertiary one; a pressed button darkens
    // it to 130%.
    const QColor ink = themed(this, isEnabled() ? color_ : Theme::textTertiary);
    paintIcon(painter, icon_, QRectF(2, 2, glyph_, glyph_), isDown() ? ink.darker(130) : ink, 1.5);
    if (showsFocusRing(*this))
        paintFocusRing(painter, *this, QRectF(rect()), 3);
}

ContextRow::ContextRow(const CaptureContext& context, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new AppIconView(context.appBundleID, 14, this), 0, Qt::AlignVCenter);
    // Falls back to the unknown-app text when the context has no app name.
    const QString app = context.appName ? toQString(*context.appName) : ComposeTexts::unknownApp();
    auto* name = new ElidedLabel(app, Theme::textSecondary, this);
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(name);
    const auto separator = [&] {
        row->addWidget(new ElidedLabel(ComposeTexts::separator(), Theme::textTertiary, this));
    };
    // The title and its separator appear only when distinctWindowTitle returns a value.
    if (auto title = distinctWindowTitle(context.windowTitle, context.appName)) {
        separator();
        row->addWidget(new ElidedLabel(toQString(*title), Theme::textTertiary, this));
    }
    // A URL that is present but empty is treated as absent.
    if (context.url && !context.url->empty()) {
        separator();
        row->addWidget(new SymbolLabel(Icon::link, 8, Theme::textTertiary, 1.2, this), 0,
                       Qt::AlignVCenter);
        row->addWidget(new ElidedLabel(toQString(*context.url), Theme::textTertiary, this));
    }
    // The stretch takes the leftover width so the labels stay packed to the left.
    row->addStretch(1);
}

// Separator labels are ElidedLabels too, so they appear in the list alongside the app name, title
// and URL.
QStringList ContextRow::shownTexts() const {
    QStringList texts;
    for (const auto* label : findChildren<ElidedLabel*>(Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}

NoteField::NoteField(bool hasScreenshot, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 7, 6, 6);
    editor_ = new NotePlainTextEdit(TextLimits::noteCharacters, this);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFixedHeight(76);
    editor_->setPlaceholderText(ComposeTexts::notePlaceholder(hasScreenshot));
    editor_->setAccessibleName(QStringLiteral("Note"));
    // Tab moves focus onward instead of inserting a tab character.
    editor_->setTabChangesFocus(true);
    framelessField(editor_, Theme::Font::body());
    // The viewport paints no background, so the well drawn by paintEvent shows behind the text.
    editor_->viewport()->setAutoFillBackground(false);
    editor_->installEventFilter(this);
    layout->addWidget(editor_);
}

bool NoteField::eventFilter(QObject* watched, QEvent* event) {
    // The outline in paintEvent depends on editor focus, so a focus change must repaint; the event
    // still reaches the editor.
    if (watched == editor_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void NoteField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor line = themed(this, Theme::border);
    // Focused: half-alpha accent outline; otherwise the plain border colour.
    if (editor_->hasFocus()) {
        line = themed(this, Theme::accent);
        line.setAlphaF(0.5f);
    }
    paintWell(painter, this, 10, line, 1);
}

GroupPill::GroupPill(QWidget* parent)
    : QToolButton(parent) {
    // InstantPopup opens the menu on press rather than on a held press.
    setPopupMode(QToolButton::InstantPopup);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Group"));
    // Starts with no group, which also sets the accessible description to the no-group text.
    setGroup(std::nullopt);
}

void GroupPill::setGroup(const std::optional<CaptureGroup>& group) {
    group_ = group;
    setAccessibleDescription(shownName());
    // The size hint depends on the shown name, so layouts must be told to ask again.
    updateGeometry();
    update();
}

QString GroupPill::shownName() const {
    return group_ ? toQString(group_->name) : ComposeTexts::noGroup();
}

namespace {

// Around the name: the padding, the colour dot and its gap before it; the gap, the chevron and
// the padding after it.
constexpr double pillLeading = 9 + 7 + 5;
// pillLeading comes to 21 and pillTrailing to 22; the name is laid out between them.
constexpr double pillTrailing = 5 + 8 + 9;

} // namespace

double GroupPill::nameWidth() const {
    const double full = QFontMetricsF(Theme::Font::callout()).horizontalAdvance(shownName());
    // The smallest of the full text width, nameWidthLimit and the room the current width leaves,
    // never below zero. At width 120 the room is 120 − 21 − 22 = 77.
    return std::max(0.0, std::min({full, nameWidthLimit, width() - pillLeading - pillTrailing}));
}

QString GroupPill::visibleName() const {
    return QFontMetricsF(Theme::Font::callout())
        .elidedText(shownName(), Qt::ElideRight, nameWidth() + 0.5);
}

QRectF GroupPill::chevronRect() const {
    // An 8 × 8 box 5 after the name's end, vertically centred.
    return QRectF(pillLeading + nameWidth() + 5, height() / 2.0 - 4, 8, 8);
}

QSize GroupPill::sizeHint() const {
    const QFontMetricsF metrics(Theme::Font::callout());
    // Unlike nameWidth this ignores the current width, so the pill asks for the room the name
    // needs up to the limit; height is the font height plus 10.
    const double name = std::min(metrics.horizontalAdvance(shownName()), nameWidthLimit);
    return QSize(ceilInt(pillLeading + name + pillTrailing), ceilInt(metrics.height() + 10));
}

void GroupPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setBrush(themed(this, Theme::surfaceSunken));
    painter.setPen(QPen(themed(this, Theme::border), 0.5));
    // A radius of half the height makes a full capsule.
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);

    const double mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    // The dot uses the group's own hex colour, or the tertiary colour when no group is set; at x 9
    // and 7 wide it fills the first two terms of pillLeading.
    painter.setBrush(group_ ? colorFromHexString(toQString(group_->colorHex))
                            : themed(this, Theme::textTertiary));
    painter.drawEllipse(QRectF(9, mid - 3.5, 7, 7));
    painter.setFont(Theme::Font::callout());
    painter.setPen(themed(this, Theme::textSecondary));
    painter.drawText(QRectF(pillLeading, 0, nameWidth() + 1, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, visibleName());
    paintIcon(painter, Icon::chevronDown, chevronRect(), themed(this, Theme::textTertiary), 1.3);
    if (showsFocusRing(*this))
        paintFocusRing(painter, *this, QRectF(rect()), height() / 2.0);
}

void GroupPill::keyPressEvent(QKeyEvent* event) {
    // Return or Enter with no modifier other than the keypad one opens the menu; every other key
    // goes to QToolButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        showMenu();
        return;
    }
    QToolButton::keyPressEvent(event);
}

NewGroupField::NewGroupField(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 5, 9, 5);
    row->setSpacing(5);
    row->addWidget(new SymbolLabel(Icon::folderBadgePlus, 10, Theme::accent, 1.1, this), 0,
                   Qt::AlignVCenter);
    edit_ = new PlainLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(ComposeTexts::groupNamePlaceholder());
    edit_->setAccessibleName(ComposeTexts::groupNamePlaceholder());
    edit_->setFixedWidth(118);
    edit_->setTextMargins(0, 0, 0, 0);
    framelessField(edit_, Theme::Font::callout());
    row->addWidget(edit_, 0, Qt::AlignVCenter);
    confirm_ =
        new SymbolButton(Icon::checkmark, 9, Theme::accent, QStringLiteral("Create group"), this);
    cancel_ = new SymbolButton(Icon::xmark, 9, Theme::textTertiary, QStringLiteral("Cancel"), this);
    row->addWidget(confirm_, 0, Qt::AlignVCenter);
    row->addWidget(cancel_, 0, Qt::AlignVCenter);
    // Return in the edit and a click on confirm both emit commitRequested.
    connect(edit_, &QLineEdit::returnPressed, this, &NewGroupField::commitRequested);
    connect(confirm_, &QAbstractButton::clicked, this, &NewGroupField::commitRequested);
    connect(cancel_, &QAbstractButton::clicked, this, &NewGroupField::cancelRequested);
    connect(edit_, &QLineEdit::textChanged, this, &NewGroupField::refreshConfirm);
    // Called once up front so confirm starts disabled while the edit is empty.
    refreshConfirm();
}

void NewGroupField::refreshConfirm() {
    // Enabled only when the text holds something other than horizontal whitespace.
    confirm_->setEnabled(!text::isBlank(toStdString(edit_->text()), text::Whitespace::Horizontal));
}

void NewGroupField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor line = themed(this, Theme::accent);
    line.setAlphaF(0.5f);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(themed(this, Theme::surfaceSunken));
    painter.setPen(QPen(line, 1));
    // The 0.5 inset is half the 1-wide pen, keeping the capsule outline inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
}

QString PrioritySelector::title(CapturePriority priority) {
    // The segment title is the priority's raw value, capitalized.
    return toQString(text::capitalized(rawValue(priority)));
}

PrioritySelector::PrioritySelector(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Priority"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // One segment per case, stored at the priority's integer value as index. A click checks it and
    // emits chosen; setPriority alone emits nothing, so setting it from code does not report back.
    for (CapturePriority priority : allCases<CapturePriority>()) {
        auto* segment = new PrioritySegment(title(priority), this);
        connect(segment, &QAbstractButton::clicked, this, [this, priority] {
            setPriority(priority);
            emit chosen(priority);
        });
        buttons_[static_cast<size_t>(priority)] = segment;
        row->addWidget(segment);
    }
}

void PrioritySelector::setPriority(CapturePriority priority) {
    // Checking one segment unchecks the others through auto-exclusivity.
    button(priority)->setChecked(true);
}

void PrioritySelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themed(this, Theme::surfaceSunken));
    // The track's radius 8 with 2 of margin nests the segments' radius-6 corners inside it.
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

TagsField::TagsField(QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel(Icon::number, 10, Theme::textTertiary, 1.3, this), 0,
                   Qt::AlignVCenter);
    edit_ = new PlainLineEdit(this);
    edit_->setFrame(false);
    edit_->setPlaceholderText(ComposeTexts::tagsPlaceholder());
    edit_->setAccessibleName(QStringLiteral("Tags"));
    framelessField(edit_, Theme::Font::callout());
    edit_->installEventFilter(this);
    // Stretch 1 lets the edit take all the row's width after the icon.
    row->addWidget(edit_, 1);
}

bool TagsField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void TagsField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Unfocused, the well has a 0.5 hairline border; focused, a 1-wide half-alpha accent line.
    if (!edit_->hasFocus()) {
        paintWell(painter, this, 6, themed(this, Theme::border), 0.5);
        return;
    }
    QColor line = themed(this, Theme::accent);
    line.setAlphaF(0.5f);
    paintWell(painter, this, 6, line, 1);
}

} // namespace tavro
