/*
 * Works out the workflow section's content from a capture and the library, and provides the
 * section's four writes. make() lists every status and priority, marking the capture's own as
 * current. It then fills the assignee, filer, claim and resolution rows and lays out the group
 * menu. Status and assignee go through the library's dedicated calls; priority and group are set
 * on a copy of the capture as shown, which is passed whole to update().
 */
#include "detail/WorkflowContent.h"

#include "detail/PaneTexts.h"
#include "library/Library.h"

namespace tavro {

WorkflowContent WorkflowContent::make(const Capture& capture, const Library& library) {
    WorkflowContent content;
    for (CaptureStatus status : allCases<CaptureStatus>())
        content.statuses.push_back(
            {status, std::string(displayName(status)), status == capture.status});
    for (CapturePriority priority : allCases<CapturePriority>())
        content.priorities.push_back(
            {priority, std::string(displayName(priority)), priority == capture.priority});

    // With no current user, the people, assignee and filer stay empty, and they add nothing to
    // equality.
    content.showsAssignee = library.currentUserID().has_value();
    if (content.showsAssignee) {
        content.people = library.people();
        content.assignee = library.person(capture.assigneeID);
        if (!library.isMine(capture))
            content.filedBy = library.person(capture.authorID);
    }
    if (capture.claimedBy)
        content.claim = std::string(PaneTexts::claimedBy) + *capture.claimedBy;
    // An empty reference counts as none, so no blank resolution badge is shown.
    if (capture.resolutionRef && !capture.resolutionRef->empty())
        content.resolution = capture.resolutionRef;

    if (const auto group = library.group(capture.groupID)) {
        content.groupLabel = group->name;
        content.groupColorHex = group->colorHex;
        content.groupID = group->id;
    } else {
        content.groupLabel = std::string(PaneTexts::noGroup);
    }
    // "No group" always comes first, with an empty id, which matches content.groupID whenever the
    // capture's group is not known; a divider follows only when at least one group comes after it.
    content.groupItems.push_back({false, std::string(PaneTexts::noGroup), std::nullopt});
    if (!library.groups().empty())
        content.groupItems.push_back({true, {}, std::nullopt});
    for (const CaptureGroup& group : library.groups())
        content.groupItems.push_back({false, group.name, group.id});
    return content;
}

namespace WorkflowEdits {

PendingWrite<> setStatus(Library& library, const Capture& capture, CaptureStatus status) {
    return library.setStatus(status, capture.id);
}

PendingWrite<> setPriority(Library& library, const Capture& capture, CapturePriority priority) {
    Capture edited = capture;
    edited.priority = priority;
    return library.update(edited);
}

PendingWrite<> setGroup(Library& library, const Capture& capture,
                        const std::optional<std::string>& groupID) {
    Capture edited = capture;
    edited.groupID = groupID;
    return library.update(edited);
}

PendingWrite<> assign(Library& library, const Capture& capture,
                      const std::optional<std::string>& personID) {
    return library.assign(personID, capture.id);
}

} // namespace WorkflowEdits

} // namespace tavro
