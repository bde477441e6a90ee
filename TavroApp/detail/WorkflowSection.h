#pragma once

#include "detail/WorkflowContent.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

namespace tavro {

// The first section of the detail pane's side column: status, assignee, claim and resolution,
// priority and group. Shows what it is given and reports choices; keeps no state of its own. The
// status and priority chips stay the same controls across changes, so that a screen reader
// resting on one keeps it.
class WorkflowSection final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(CaptureStatus)> setStatus;
        std::function<void(CapturePriority)> setPriority;
        std::function<void(const std::optional<std::string>& groupID)> setGroup;
        std::function<void(const std::optional<std::string>& personID)> assign;
    };

    WorkflowSection(Actions actions, QWidget* parent = nullptr);

    void present(const WorkflowContent& content);
    const WorkflowContent& content() const { return content_; }

    QAbstractButton* statusChip(CaptureStatus status) const;
    QAbstractButton* priorityChip(CapturePriority priority) const;
    QToolButton* groupMenu() const { return groupMenu_; }
    QToolButton* assigneeMenu() const { return assigneeMenu_; }

private:
    struct Control {
        enum class Kind { status, priority, group, assignee };
        Kind kind;
        std::size_t index = 0;
    };

    template <class Chip, class Value>
    void showChips(const std::vector<WorkflowChip<Value>>& chips,
                   const std::function<void(Value)>& choose, QHBoxLayout& row,
                   std::vector<QAbstractButton*>& buttons);
    // The assignee row, claim and resolution, and the group menu are made anew; the keyboard
    // focus goes back to the control of the same kind, the Tab order to the order drawn.
    void rebuildDetails();
    void rebuildGroupMenu();
    std::optional<Control> focusedControl() const;
    QWidget* control(const Control& control) const;
    void restoreTabOrder();

    Actions actions_;
    WorkflowContent content_;
    bool presented_ = false;
    QHBoxLayout* statusRow_ = nullptr;
    QWidget* details_ = nullptr;
    QVBoxLayout* detailsColumn_ = nullptr;
    QHBoxLayout* priorityRow_ = nullptr;
    // Kept across changes, shown in place.
    std::vector<QAbstractButton*> statusChips_;
    std::vector<QAbstractButton*> priorityChips_;
    QToolButton* groupMenu_ = nullptr;
    QToolButton* assigneeMenu_ = nullptr;
    // The focusable controls, in the order they are drawn.
    std::vector<QWidget*> tabStops_;
};

} // namespace tavro
