#pragma once

#include "model/BoardRecords.h"

#include <QToolButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavro {

class NameMenu;

// One row of the assignee menu: a choice, or a divider between the sections.
struct AssigneeEntry {
    bool divider = false;
    std::string title;
    std::optional<std::string> personID; // nothing for "Unassigned"

    bool operator==(const AssigneeEntry&) const = default;
};

// "Unassigned", then the humans, then the bots (" (bot)" after the name), each in the caller's
// order and each section after a divider only when it has someone.
std::vector<AssigneeEntry> assigneeEntries(const std::vector<Person>& people);

// Called with the chosen person's id, or nothing for "Unassigned".
using AssigneeChoice = std::function<void(const std::optional<std::string>&)>;

// The entries as choices of `menu`, each calling `onSelect`: the menu of every place that assigns.
// A bot's " (bot)" stays in sight however long its name. The entry of `assigneeID` ("Unassigned"
// for nothing) is the current one.
void addAssigneeEntries(NameMenu& menu, const std::vector<AssigneeEntry>& entries,
                        const AssigneeChoice& onSelect,
                        const std::optional<std::string>& assigneeID);

// A compact pull-down showing the assignee's avatar (and name, unless compact) that lets the user
// pick another person, a bot or nobody. The caller assigns in `onSelect`. The name gives way to
// the room its row leaves; the tooltip and a screen reader have it whole.
class AssigneeMenu final : public QToolButton {
    Q_OBJECT

public:
    AssigneeMenu(std::vector<Person> people, std::optional<Person> selected,
                 AssigneeChoice onSelect, bool compact, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace tavro
