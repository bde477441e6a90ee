/*
 * Builds the conflict comments that keep another writer's dropped note changes, and names that
 * writer. bodies joins each dropped change into one line, cuts the text into pieces that leave
 * room for a heading, then heads each piece. writer picks local note edits since a time, newest
 * first, naming up to three distinct actors.
 */
#include "library/KeptNoteText.h"

#include "model/Text.h"
#include "model/TextLimits.h"

#include <algorithm>

namespace tavro::KeptNoteText {

namespace {

// Room left in each comment for its heading, "note (12 of 40): " at the longest.
constexpr size_t headingRoom = 24;
// Writers named at most; past them, "and others".
constexpr size_t namedWriters = 3;

std::string heading(size_t index, size_t count) {
    // A single piece gets the plain heading; of three pieces the first reads "note (1 of 3): ".
    if (count == 1)
        return "note: ";
    return "note (" + std::to_string(index + 1) + " of " + std::to_string(count) + "): ";
}

} // namespace

std::vector<std::string> bodies(const std::vector<DroppedChange>& dropped) {
    std::string places;
    for (const DroppedChange& place : dropped)
        places += (places.empty() ? "" : "\n") +
                  ("\u201C" + place.before + "\u201D \u2192 \u201C") + place.theirs + "\u201D";
    std::vector<std::string> out =
        text::pieces(text::validUTF8(places), TextLimits::commentCharacters - headingRoom);
    for (size_t i = 0; i < out.size(); ++i)
        out[i].insert(0, heading(i, out.size()));
    return out;
}

std::string writer(const std::vector<ActivityEvent>& history, Seconds since) {
    std::vector<const ActivityEvent*> edits;
    for (const ActivityEvent& event : history)
        if (!event.remote && event.kind == "updated" && event.createdAt > since &&
            (event.detail == "note" || event.detail.starts_with("note, ")))
            edits.push_back(&event);
    // Stable, so edits at the same time keep their history order.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const auto* a, const auto* b) { return a->createdAt > b->createdAt; });
    std::vector<std::string> names;
    bool more = false;
    for (const ActivityEvent* event : edits) {
        if (std::find(names.begin(), names.end(), event->actor) != names.end())
            continue;
        // Repeat actors are skipped before this check, so actors A, B, A, C, D give "A, B, C and
        // others" and A, B, A, C give "A, B, C".
        if (names.size() == namedWriters) {
            more = true;
            break;
        }
        names.push_back(event->actor);
    }
    if (names.empty())
        return "someone";
    std::string named;
    for (const std::string& name : names)
        named += (named.empty() ? "" : ", ") + name;
    return more ? named + " and others" : named;
}

} // namespace tavro::KeptNoteText
