#include "detail/TagLineDraft.h"

#include "detail/TagLine.h"

#include <algorithm>
#include <set>

namespace tavro {

namespace {

// The store keeps one tag of each name, in an order of its own: two lines naming the same tags
// say the same thing.
bool sameTags(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return std::set<std::string>(a.begin(), a.end()) == std::set<std::string>(b.begin(), b.end());
}

bool contains(const std::vector<std::string>& tags, const std::string& tag) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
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

std::vector<std::string> TagLineDraft::commit(const std::vector<std::string>& published) {
    committing_ = text_;
    std::vector<std::string> typed = parseTagLine(text_);
    if (sameTags(published, baseline_))
        return typed;
    std::vector<std::string> tags;
    for (const std::string& tag : published)
        if (contains(typed, tag) || !contains(baseline_, tag))
            tags.push_back(tag);
    for (const std::string& tag : typed)
        if (!contains(baseline_, tag) && !contains(tags, tag))
            tags.push_back(tag);
    return tags;
}

bool TagLineDraft::committed(const std::vector<std::string>& written) {
    baseline_ = written;
    const std::string line = committing_.value_or(text_);
    committing_.reset();
    shown_ = line;
    // Typed on since Return: that is the user's change now.
    if (text_ != line)
        return false;
    if (sameTags(parseTagLine(text_), written))
        return false;
    show(written);
    return true;
}

} // namespace tavro
