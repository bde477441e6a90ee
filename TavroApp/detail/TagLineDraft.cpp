#include "detail/TagLineDraft.h"

#include "detail/TagLine.h"

#include <set>

namespace tavro {

namespace {

// The store keeps one tag of each name, in an order of its own: two lines naming the same tags
// say the same thing.
bool sameTags(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::set<std::string>(a.begin(), a.end()) == std::set<std::string>(b.begin(), b.end());
}

} // namespace

TagLineDraft::TagLineDraft(std::vector<std::string> published) {
    show(published);
}

void TagLineDraft::show(const std::vector<std::string>& tags) {
    baseline_ = tags;
    text_ = shown_ = tagLineText(tags);
}

bool TagLineDraft::takeUpPublished(const std::vector<std::string>& published) {
    if (isEdited())
        return false;
    if (sameTags(parseTagLine(text_), published)) {
        // The line as the user typed it stays (the store may have tidied it).
        baseline_ = published;
        return false;
    }
    show(published);
    return true;
}

TagChange TagLineDraft::commit() {
    committing_ = text_;
    return tagChange(baseline_, parseTagLine(text_));
}

bool TagLineDraft::committed(const std::vector<std::string>& stored) {
    baseline_ = stored;
    const std::string line = committing_.value_or(text_);
    committing_.reset();
    shown_ = line;
    // Typed on since Return: that is the user's change now.
    if (text_ != line)
        return false;
    if (sameTags(parseTagLine(text_), stored))
        return false;
    show(stored);
    return true;
}

} // namespace tavro
