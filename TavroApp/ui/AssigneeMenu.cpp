/*
 * Builds the assignee pull-down. assigneeEntries turns a list of people into plain rows:
 * "Unassigned", then the humans, then the bots, with dividers between the sections.
 * addAssigneeEntries turns those rows into NameMenu actions and marks the current one.
 * AssigneeMenu is a borderless tool button that shows the avatar, and the name unless compact, and
 * attaches such a menu. The " (bot)" suffix is added to the title in the first step and split off
 * again in the second, so that the name and the mark are handed to the menu separately.
 */
#include "ui/AssigneeMenu.h"

#include "ui/Labels.h"
#include "ui/MenuText.h"
#include "ui/NameMenu.h"
#include "ui/PersonAvatar.h"
#include "ui/ShownText.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QHBoxLayout>

#include <limits>

namespace tavro {

namespace {

// Added to bot titles by assigneeEntries and recognised by addAssigneeEntries, so both steps
// depend on this one value.
constexpr std::string_view botMark = " (bot)";

} // namespace

std::vector<AssigneeEntry> assigneeEntries(const std::vector<Person>& people) {
    // "Unassigned" is always the first row and carries no id.
    std::vector<AssigneeEntry> entries{{false, "Unassigned", std::nullopt}};
    // Two passes over the people: humans first, then bots, each pass keeping the caller's order. A
    // divider goes before the first person of a pass, so an empty section gets none. For example,
    // human A, bot B, human C gives Unassigned, divider, A, C, divider, "B (bot)".
    for (bool bots : {false, true}) {
        bool first = true;
        for (const Person& person : people) {
            if (person.isBot() != bots)
                continue;
            if (first)
                entries.push_back({true, {}, std::nullopt});
            first = false;
            entries.push_back(
                {false, bots ? person.name + std::string(botMark) : person.name, person.id});
        }
    }
    return entries;
}

void addAssigneeEntries(NameMenu& menu, const std::vector<AssigneeEntry>& entries,
                        const AssigneeChoice& onSelect,
                        const std::optional<std::string>& assigneeID) {
    const QString mark = toQString(botMark);
    for (const AssigneeEntry& entry : entries) {
        if (entry.divider) {
            menu.addSeparator();
            continue;
        }
        QAction* choice = nullptr;
        // A row without an id is "Unassigned" and goes in as literal text rather than as a name.
        if (!entry.personID) {
            choice = menu.addAction(literalMenuText(toQString(entry.title)));
        } else {
            const QString title = toQString(entry.title);
            // The mark is found by matching the end of the title. Any title ending in it has the
            // mark cut off and handed to addName as separate trailing text.
            const bool marked = title.endsWith(mark);
            choice = menu.addName(marked ? title.chopped(mark.size()) : title, NameMenu::nameWidth,
                                  marked ? mark : QString());
        }
        // Both sides are optionals. With no assignee, nothing equals nothing, so "Unassigned"
        // becomes current. An id that matches nobody marks no entry.
        if (entry.personID == assigneeID)
            menu.setCurrent(choice);
        // The action is the connection's context, so the connection goes away with it. onSelect is
        // copied into the lambda, and an empty one makes a choice do nothing.
        QObject::connect(choice, &QAction::triggered, choice, [onSelect, id = entry.personID] {
            if (onSelect)
                onSelect(id);
        });
    }
}

AssigneeMenu::AssigneeMenu(std::vector<Person> people, std::optional<Person> selected,
                           AssigneeChoice onSelect, bool compact, QWidget* parent)
    : QToolButton(parent) {
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    // As wide as the name, or as the row leaves room for: the name then gives way.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"
                                 "QToolButton::menu-indicator { image: none; width: 0; }"));
    // With the int maximum as the limit, shownName never shortens the name, so the tooltip and the
    // screen reader get all of it.
    const QString chosen =
        selected ? shownName(toQString(selected->name), std::numeric_limits<int>::max())
                 : QStringLiteral("Unassigned");
    // Read as what it chooses, then who is chosen, also when compact shows only the avatar.
    setAccessibleName(QStringLiteral("Assignee"));
    setAccessibleDescription(chosen);
    setToolTip(chosen);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    // The avatar is always shown; in compact mode it is the only thing on the button.
    row->addWidget(new PersonAvatar(selected, 16, this), 0, Qt::AlignVCenter);
    // The label takes the row's stretch and elides at the right. It uses the secondary colour for
    // a person and the tertiary colour for "Unassigned".
    if (!compact)
        row->addWidget(new ElidedLabel(chosen,
                                       selected ? Theme::textSecondary : Theme::textTertiary, this,
                                       Qt::ElideRight),
                       1, Qt::AlignVCenter);
    // Starts at the row's preferred size, which the sizeHint override reports.
    resize(sizeHint());

    auto* menu = new NameMenu(this);
    menu->setAccessibleName(QStringLiteral("Assignee"));
    addAssigneeEntries(*menu, assigneeEntries(people), onSelect,
                       selected ? std::optional<std::string>(selected->id) : std::nullopt);
    setMenu(menu);
}

// Sizes come from the row layout rather than QToolButton's own text-based hint.
QSize AssigneeMenu::sizeHint() const {
    return layout()->sizeHint();
}

// The layout's minimum lets the elided label shrink when the row is short of room.
QSize AssigneeMenu::minimumSizeHint() const {
    return layout()->minimumSize();
}

} // namespace tavro
