/*
 * Picks what an empty board shows: a title, a symbol, a message and whether to show the shortcut
 * hint. A running search takes priority over every filter. Otherwise the filter kind decides, and
 * for status filters the status value decides. Only the inbox turns the hint on. A separate
 * builder wraps a caller's explanation for a library that cannot be read.
 */
#include "board/EmptyStateContent.h"

namespace tavro {

namespace {

const char* const matchingMessage = "Captures matching this filter will show up here.";

// Converts the UTF-8 literals to QString and fills the fields in declaration order. The hint
// defaults to false, so only the inbox call passes true.
EmptyStateContent make(const char* title, Icon symbol, const char* message, bool hint = false) {
    return {QString::fromUtf8(title), symbol, QString::fromUtf8(message), hint};
}

} // namespace

EmptyStateContent emptyStateContent(const LibraryFilter& filter, bool isSearching) {
    if (isSearching)
        return make("No matches", Icon::magnifyingglass,
                    "Try a different search — notes, app names, window titles and URLs are all "
                    "searchable.");
    switch (filter.kind()) {
    case LibraryFilter::Kind::status:
        switch (filter.statusValue()) {
        case CaptureStatus::resolved:
            return make("Nothing resolved yet", Icon::checkmarkCircle,
                        "Captures you or an agent mark as fixed will collect here.");
        case CaptureStatus::archived:
            return make("Nothing archived", Icon::archivebox, matchingMessage);
        // Open and in-progress status filters leave this switch and share the generic text below
        // it.
        case CaptureStatus::open:
        case CaptureStatus::inProgress:
            break;
        }
        return make("No captures yet", Icon::viewfinder, matchingMessage);
    case LibraryFilter::Kind::group:
        return make("This group is empty", Icon::viewfinder, matchingMessage);
    case LibraryFilter::Kind::tag:
        return make("No captures with this tag", Icon::viewfinder, matchingMessage);
    case LibraryFilter::Kind::inbox:
        return make("Nothing on the board", Icon::viewfinder,
                    "When you spot something wrong, grab it. The screenshot and your note land "
                    "here, and your agent can read both.",
                    true);
    case LibraryFilter::Kind::assignedToMe:
        return make("Nothing assigned to you", Icon::viewfinder, matchingMessage);
    case LibraryFilter::Kind::mine:
        return make("You haven't filed anything yet", Icon::viewfinder, matchingMessage);
    // The everything filter has no case of its own; it ends at the shared fallback below.
    case LibraryFilter::Kind::everything:
        break;
    }
    return make("No captures yet", Icon::viewfinder, matchingMessage);
}

// The caller's text becomes the message unchanged, and this state never shows the shortcut hint.
EmptyStateContent unreadableBoardContent(const QString& why) {
    return {QStringLiteral("The board can't be read"), Icon::exclamationmarkTriangleFill, why,
            false};
}

} // namespace tavro
