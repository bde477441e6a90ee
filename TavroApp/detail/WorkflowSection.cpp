/*
 * Draws and runs the detail pane's workflow section: a row of status chips, a details block
 * (assignee row, claim badge, resolution badge), and a row of priority chips that ends in the
 * group menu. present() takes a WorkflowContent and returns at once when it equals the last one.
 * Otherwise it relabels the chip rows in place or rebuilds them, always rebuilds the details and
 * the group menu, then puts the Tab order back and gives focus to the control that stands for the
 * same thing as before. Clicks and menu picks go out through the Actions callbacks, and each is
 * skipped when its callback is unset.
 */
#include "detail/WorkflowSection.h"

#include "detail/PaneTexts.h"
#include "ui/AssigneeMenu.h"
#include "ui/Badges.h"
#include "ui/ChoiceButton.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/NameMenu.h"
#include "ui/PersonAvatar.h"
#include "ui/ShownText.h"
#include "ui/TabOrder.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tavro {

namespace {

constexpr double chipRadius = 7;

// Caption text plus 8 on each side and 5 above and below; for example, text 40 wide and 15 high
// gives a chip of 56 by 25.
QSize chipSize(const QString& text) {
    const QFontMetricsF metrics(Theme::Font::caption());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text) + 16)),
                 int(std::ceil(metrics.height() + 10)));
}

// What the status and priority chips share: a fixed-size caption choice, reached with Tab; the
// chip is checked once the capture has it.
class ChoiceChip : public ChoiceButton {
public:
    ChoiceChip(const std::string& title, bool current, QWidget* parent)
        : ChoiceButton(parent) {
        // With TabFocus, a mouse click on a chip does not take the keyboard focus from where it
        // was.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setChoice(title, current);
    }
    // The size follows the text, which is why setChoice() calls updateGeometry() when the title
    // changes.
    QSize sizeHint() const override { return chipSize(text()); }

    // Shows the choice in place, so that a reader resting on the chip keeps it.
    void setChoice(const std::string& title, bool current) {
        // Text and accessible name are touched only when the title differs, so an unchanged chip
        // is not laid out again.
        if (const QString shown = toQString(title); shown != text()) {
            setText(shown);
            setAccessibleName(shown);
            updateGeometry();
        }
        // The checked state is set on every call, since `current` can change while the title stays
        // the same.
        setChecked(current);
        update();
    }
};

// A status choice: the current one white on its status colour, the others quiet.
class StatusChip final : public ChoiceChip {
public:
    StatusChip(const WorkflowChip<CaptureStatus>& chip, QWidget* parent)
        : ChoiceChip(chip.title, chip.current, parent)
        , status_(chip.value) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        // The chosen chip is filled with its status colour, the others with the sunken surface;
        // while pressed, either fill is drawn darker(110).
        const QColor fill = isChecked() ? StatusPill::color(status_).resolved(colours)
                                        : Theme::surfaceSunken.resolved(colours);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? fill.darker(110) : fill);
        painter.drawRoundedRect(QRectF(rect()), chipRadius, chipRadius);
        painter.setFont(Theme::Font::caption());
        painter.setPen(isChecked() ? QColor(Qt::white) : Theme::textSecondary.resolved(colours));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }

private:
    CaptureStatus status_;
};

// A priority choice: the current one outlined on a sunken fill, the others bare.
class PriorityChip final : public ChoiceChip {
public:
    PriorityChip(const WorkflowChip<CapturePriority>& chip, QWidget* parent)
        : ChoiceChip(chip.title, chip.current, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        // Inset by a quarter pixel, so that the 0.5-wide outline, centred on the shape's edge,
        // stays inside the widget.
        const QRectF shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        if (isChecked()) {
            painter.setBrush(Theme::surfaceSunken.resolved(colours));
            painter.setPen(QPen(Theme::border.resolved(colours), 0.5));
            painter.drawRoundedRect(shape, chipRadius, chipRadius);
        } else if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Theme::surfaceSunken.resolved(colours));
            painter.drawRoundedRect(shape, chipRadius, chipRadius);
        }
        painter.setFont(Theme::Font::caption());
        painter.setPen((isChecked() ? Theme::textPrimary : Theme::textTertiary).resolved(colours));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
    }
};

// The group menu's face: the group's colour dot and name, which gives way to the room the row
// leaves; the tooltip and a screen reader have it whole.
class GroupMenuButton final : public QToolButton {
public:
    GroupMenuButton(const WorkflowContent& content, QWidget* parent)
        : QToolButton(parent)
        , color_(content.groupColorHex) {
        setText(shownName(toQString(content.groupLabel), std::numeric_limits<int>::max()));
        setAccessibleName(QStringLiteral("Group"));
        // The accessible description and the tooltip carry the whole label, while the painted face
        // may be elided.
        setAccessibleDescription(text());
        setToolTip(text());
        setPopupMode(QToolButton::InstantPopup);
        setAutoRaise(true);
        setFocusPolicy(Qt::TabFocus);
        // A Maximum horizontal policy lets the row shrink the button down to minimumSizeHint;
        // paintEvent then elides the name to the room left.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The style sheet removes the menu indicator and its width, since paintEvent draws the
        // whole face itself.
        setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    }
    QSize sizeHint() const override { return faceSize(text()); }
    // At its smallest, the face shows the dot and an ellipsis.
    QSize minimumSizeHint() const override { return faceSize(QStringLiteral("…")); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        painter.setPen(Qt::NoPen);
        // The group's own colour when it has one; otherwise, as for "No group", the tertiary text
        // colour.
        painter.setBrush(color_ ? colorFromHexString(toQString(*color_))
                                : Theme::textTertiary.resolved(colours));
        // A 6-wide dot at the left edge, centred vertically; the name starts at 10, after the dot
        // and a gap of 4.
        painter.drawEllipse(QRectF(0, (height() - 6) / 2.0, 6, 6));
        painter.setFont(Theme::Font::caption());
        painter.setPen(Theme::textSecondary.resolved(colours));
        const QRectF room = QRectF(rect()).adjusted(10, 0, 0, 0);
        painter.drawText(
            room, Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(Theme::Font::caption()).elidedText(text(), Qt::ElideRight, room.width()));
    }

private:
    // Dot 6, gap 4, the name, then 4 on the right; the height is the caption line plus 3 above and
    // below. A name 50 wide gives a width of 64.
    static QSize faceSize(const QString& name) {
        const QFontMetricsF metrics(Theme::Font::caption());
        return QSize(int(std::ceil(6 + 4 + metrics.horizontalAdvance(name) + 4)),
                     int(std::ceil(metrics.height() + 6)));
    }

    std::optional<std::string> color_;
};

// A capsule or line of a symbol and a text in one colour.
class Badge final : public QWidget {
public:
    Badge(Icon icon, const QString& text, const QFont& font, DynamicColor color, bool capsule,
          QWidget* parent)
        : QWidget(parent)
        , icon_(icon)
        , text_(text)
        , font_(font)
        , color_(color)
        , capsule_(capsule) {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font_);
        // A capsule pads 8 across and 4 down, and a line has no padding; then icon 10, gap 5 and
        // the text. A capsule with text 60 wide is 8 + 10 + 5 + 60 + 8 = 91 wide.
        const double padX = capsule_ ? 8 : 0, padY = capsule_ ? 4 : 0;
        return QSize(int(std::ceil(padX + 10 + 5 + metrics.horizontalAdvance(text_) + padX)),
                     int(std::ceil(std::max(10.0, metrics.height()) + 2 * padY)));
    }
    // The badge can shrink to 40 across, with the text eliding, but always keeps its full height.
    QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = color_.resolved(palette());
        const QRectF bounds(rect());
        const double padX = capsule_ ? 8 : 0;
        if (capsule_) {
            QColor fill = color;
            // The capsule is the badge's colour at 10% opacity, rounded into a pill by a corner
            // radius of half its height.
            fill.setAlphaF(0.1f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        }
        paintIcon(painter, icon_, QRectF(padX, (bounds.height() - 10) / 2, 10, 10), color);
        painter.setFont(font_);
        painter.setPen(color);
        // The text starts past the padding, the icon and its gap (15), and is elided to what
        // remains.
        const QRectF textRect = bounds.adjusted(padX + 15, 0, -padX, 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(font_).elidedText(text_, Qt::ElideRight, textRect.width()));
    }

private:
    Icon icon_;
    QString text_;
    QFont font_;
    DynamicColor color_;
    bool capsule_;
};

} // namespace

// Builds the fixed frame once: the status label and row, a hidden details widget, and the priority
// label and row. Each row begins with a stretch, and chips are inserted before it, so the chips
// stay packed at the left.
WorkflowSection::WorkflowSection(Actions actions, QWidget* parent)
    : QWidget(parent)
    , actions_(std::move(actions)) {
    setAccessibleName(QStringLiteral("Workflow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(toQString(PaneTexts::status), this));
    statusRow_ = new QHBoxLayout;
    statusRow_->setSpacing(4);
    statusRow_->addStretch(1);
    column->addLayout(statusRow_);

    details_ = new QWidget(this);
    detailsColumn_ = new QVBoxLayout(details_);
    detailsColumn_->setContentsMargins(0, 0, 0, 0);
    // The details use the same spacing as the outer column, so their rows line up with the rest of
    // the section.
    detailsColumn_->setSpacing(column->spacing());
    // The details widget stays hidden until rebuildDetails() puts something in it.
    details_->hide();
    column->addWidget(details_);

    auto* priorityLabel = new QHBoxLayout;
    priorityLabel->setContentsMargins(0, 4, 0, 0);
    priorityLabel->addWidget(new SectionLabel(toQString(PaneTexts::priority), this));
    column->addLayout(priorityLabel);
    priorityRow_ = new QHBoxLayout;
    priorityRow_->setSpacing(4);
    priorityRow_->addStretch(1);
    column->addLayout(priorityRow_);
}

void WorkflowSection::present(const WorkflowContent& content) {
    // Equal content redraws nothing once something has been shown; the first call always builds.
    if (presented_ && content == content_)
        return;
    content_ = content;
    presented_ = true;
    // This is taken before any row changes, since the rebuild hides and discards the widget that
    // has focus.
    const std::optional<Control> focused = focusedControl();
    showChips<StatusChip>(content_.statuses, actions_.setStatus, *statusRow_, statusChips_);
    showChips<PriorityChip>(content_.priorities, actions_.setPriority, *priorityRow_,
                            priorityChips_);
    rebuildDetails();
    rebuildGroupMenu();
    // Tab stops in on-screen order: status chips, the assignee menu when there is one, priority
    // chips, then the group menu.
    tabStops_.assign(statusChips_.begin(), statusChips_.end());
    if (assigneeMenu_)
        tabStops_.push_back(assigneeMenu_);
    tabStops_.insert(tabStops_.end(), priorityChips_.begin(), priorityChips_.end());
    tabStops_.push_back(groupMenu_);
    restoreTabOrder();
    // Focus moves only when a matching control exists again and does not already have it. For
    // example, if the third status chip had focus and the row was rebuilt, the new third chip
    // takes it.
    if (focused)
        if (QWidget* again = control(*focused); again && !again->hasFocus())
            again->setFocus(Qt::OtherFocusReason);
}

QAbstractButton* WorkflowSection::statusChip(CaptureStatus status) const {
    // The enum's underlying value is used as an index into the row; a value past the row gives
    // nullptr.
    const auto index = static_cast<size_t>(status);
    return index < statusChips_.size() ? statusChips_[index] : nullptr;
}

QAbstractButton* WorkflowSection::priorityChip(CapturePriority priority) const {
    const auto index = static_cast<size_t>(priority);
    return index < priorityChips_.size() ? priorityChips_[index] : nullptr;
}

// A menu of the old rows may still be open in its own event loop: their widgets go later, and
// out of sight at once.
static void discard(QWidget* widget) {
    // Hidden now so that it takes no room and cannot be seen; deleteLater waits until control is
    // back in the event loop.
    widget->hide();
    widget->deleteLater();
}

// The row's choices, each calling `choose` with its value. The same choices, in the same order,
// are shown again in place.
template <class Chip, class Value>
void WorkflowSection::showChips(const std::vector<WorkflowChip<Value>>& chips,
                                const std::function<void(Value)>& choose, QHBoxLayout& row,
                                std::vector<QAbstractButton*>& buttons) {
    // With the same count, the chips are relabelled and rechecked in place, keeping focus and
    // hover. Any other count discards every chip and builds new ones.
    if (buttons.size() == chips.size()) {
        for (std::size_t i = 0; i < chips.size(); ++i)
            static_cast<ChoiceChip*>(buttons[i])->setChoice(chips[i].title, chips[i].current);
        return;
    }
    for (QAbstractButton* button : buttons)
        discard(button);
    buttons.clear();
    for (const auto& chip : chips) {
        auto* button = new Chip(chip, this);
        // `choose` and the chip's value are copied into the slot when it is connected.
        connect(button, &QAbstractButton::clicked, this, [choose, value = chip.value] {
            if (choose)
                choose(value);
        });
        // Each chip goes in at its own position at the front of the row, ahead of the stretch, so
        // the chips keep the order of `chips`.
        row.insertWidget(int(buttons.size()), button);
        buttons.push_back(button);
    }
}

// Which of the section's controls has the keyboard focus, by what it stands for, so that the
// same control of the rebuilt rows can take it over.
std::optional<WorkflowSection::Control> WorkflowSection::focusedControl() const {
    const QWidget* focused = QApplication::focusWidget();
    // Focus outside this section, or nowhere, means there is nothing to hand over.
    if (!focused || !isAncestorOf(focused))
        return std::nullopt;
    for (std::size_t i = 0; i < statusChips_.size(); ++i)
        if (statusChips_[i] == focused)
            return Control{Control::Kind::status, i};
    for (std::size_t i = 0; i < priorityChips_.size(); ++i)
        if (priorityChips_[i] == focused)
            return Control{Control::Kind::priority, i};
    // For the group and assignee menus the index is unused, since there is one of each.
    if (focused == groupMenu_)
        return Control{Control::Kind::group, 0};
    if (focused == assigneeMenu_)
        return Control{Control::Kind::assignee, 0};
    return std::nullopt;
}

// Maps a Control back to a widget of the current rows. An index past a row that is now shorter
// gives nullptr, and focus is then left alone.
QWidget* WorkflowSection::control(const Control& control) const {
    switch (control.kind) {
    case Control::Kind::status:
        return control.index < statusChips_.size() ? statusChips_[control.index] : nullptr;
    case Control::Kind::priority:
        return control.index < priorityChips_.size() ? priorityChips_[control.index] : nullptr;
    case Control::Kind::group:
        return groupMenu_;
    case Control::Kind::assignee:
        return assigneeMenu_;
    }
    return nullptr;
}

// The rebuilt controls join the end of the window's Tab order: they go back in their place.
void WorkflowSection::restoreTabOrder() {
    placeTabStops(*this, tabStops_);
}

void WorkflowSection::rebuildDetails() {
    // Empties the details column: widgets are discarded, and the assignee row's layout is emptied
    // the same way before its item is deleted.
    while (QLayoutItem* item = detailsColumn_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            discard(widget);
        else if (QLayout* layout = item->layout())
            while (QLayoutItem* inner = layout->takeAt(0)) {
                if (inner->widget())
                    discard(inner->widget());
                delete inner;
            }
        delete item;
    }
    // Cleared because its widget has just been discarded; it is set again only when an assignee
    // row is built below.
    assigneeMenu_ = nullptr;

    if (content_.showsAssignee) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 4, 0, 0);
        row->setSpacing(8);
        row->addWidget(new SectionLabel(toQString(PaneTexts::assignee), details_), 0,
                       Qt::AlignVCenter);
        // A pick in the menu goes to actions_.assign when that is set; an empty id is passed
        // through as it is.
        auto* menu = new AssigneeMenu(
            content_.people, content_.assignee,
            [this](const std::optional<std::string>& id) {
                if (actions_.assign)
                    actions_.assign(id);
            },
            false, details_);
        assigneeMenu_ = menu;
        row->addWidget(menu, 0, Qt::AlignVCenter);
        row->addStretch(1);
        if (content_.filedBy) {
            row->addWidget(new PersonAvatar(content_.filedBy, 14, details_), 0, Qt::AlignVCenter);
            auto* filed =
                new ElidedLabel(toQString(std::string(PaneTexts::filedBy) + content_.filedBy->name),
                                Theme::textTertiary, details_, Qt::ElideRight);
            // A spacing of 4 less the row's spacing, so that the avatar and the filer's name sit
            // closer together than the row's other parts.
            row->addSpacing(4 - row->spacing());
            row->addWidget(filed, 0, Qt::AlignVCenter);
        }
        detailsColumn_->addLayout(row);
    }
    // The claim shows as a tinted capsule and the resolution as a bare line in mono type; both are
    // left-aligned, so each keeps its own width.
    if (content_.claim)
        detailsColumn_->addWidget(new Badge(Icon::sparkles, toQString(*content_.claim),
                                            Theme::Font::caption(), Theme::agentTint, true,
                                            details_),
                                  0, Qt::AlignLeft);
    if (content_.resolution)
        detailsColumn_->addWidget(new Badge(Icon::checkmarkSealFill,
                                            toQString(*content_.resolution), Theme::Font::mono(),
                                            Theme::statusResolved, false, details_),
                                  0, Qt::AlignLeft);
    // The block shows only when a row or badge was added, so no empty gap appears above the
    // priority label.
    details_->setVisible(detailsColumn_->count() > 0);
}

void WorkflowSection::rebuildGroupMenu() {
    // The old button leaves the priority row now and is discarded; its menu, which is parented to
    // it, goes with it.
    if (groupMenu_) {
        priorityRow_->removeWidget(groupMenu_);
        discard(groupMenu_);
    }
    groupMenu_ = new GroupMenuButton(content_, this);
    auto* menu = new NameMenu(groupMenu_);
    menu->setAccessibleName(QStringLiteral("Group"));
    for (const GroupMenuItem& item : content_.groupItems) {
        if (item.divider) {
            menu->addSeparator();
            continue;
        }
        QAction* entry = menu->addName(toQString(item.title));
        // Marks the item whose group id equals the capture's; when no group is known, both ids are
        // empty, so "No group" is marked.
        if (item.groupID == content_.groupID)
            menu->setCurrent(entry);
        // The id is copied for each item; picking "No group" passes an empty id.
        connect(entry, &QAction::triggered, this, [this, id = item.groupID] {
            if (actions_.setGroup)
                actions_.setGroup(id);
        });
    }
    groupMenu_->setMenu(menu);
    // Added after the row's stretch, so the group menu sits at the right end of the priority row.
    priorityRow_->addWidget(groupMenu_);
}

} // namespace tavro
