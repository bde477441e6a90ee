#pragma once

#include "model/TagNames.h"

#include <optional>
#include <string>
#include <vector>

namespace tavro {

// The detail pane's tag line without the field. It follows the capture's tags as the board
// publishes them while the user has not changed the line, and keeps what the user typed once they
// have. Return writes only what the user changed: the tags they took out or put in, measured
// against the tags the line last showed, for the store to make on the tags it holds then, so that
// an agent's change meanwhile, published or not, is not written over.
class TagLineDraft {
public:
    explicit TagLineDraft(std::vector<std::string> published);

    const std::string& text() const { return text_; }
    bool isEdited() const { return text_ != shown_; }

    // The user's text after a change in the field.
    void edit(std::string text) { text_ = std::move(text); }
    // After the board was published again: takes up the capture's tags when the user has not
    // changed the line. True when text() changed, so that the field shows it.
    bool takeUpPublished(const std::vector<std::string>& published);
    // The user's change, which Return writes.
    TagChange commit();
    // After the change commit() gave was made; `stored`: the capture's tags then. True when
    // text() changed: the line then shows the tags of another's change that the write kept.
    bool committed(const std::vector<std::string>& stored);

private:
    void show(const std::vector<std::string>& tags);

    // The tags the line last showed or wrote.
    std::vector<std::string> baseline_;
    std::string text_;
    // The text the line last got from the board or last wrote: the user's change is what
    // differs from it.
    std::string shown_;
    std::optional<std::string> committing_;
};

} // namespace tavro
