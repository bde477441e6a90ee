#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tavro {

// A plain-text editor's text as it is stored. A QTextDocument keeps most characters as they are,
// but turns every kind of line break ("\n", "\r\n", "\r", U+2029 and the frame marks U+FDD0 and
// U+FDD1) into a paragraph break of its own, and its toPlainText() also turns no-break spaces into
// spaces and line separators (U+2028) into line feeds. This follows the document's raw text
// (toRawText(): paragraphs apart by U+2029) through each edit, and gives back what was loaded with
// only what the edits changed: a paragraph break that was loaded is stored as the break it was
// loaded from, one typed or pasted as a line feed.
class StoredText {
public:
    // An edit in the document's positions: `removed` characters at `position` gave way to
    // `added` ones.
    struct Change {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype added = 0;

        bool operator==(const Change&) const = default;
    };

    StoredText() = default;
    // What the document was given with setPlainText().
    explicit StoredText(const QString& stored);

    // The raw text of the document for what was loaded and followed so far.
    const QString& document() const { return document_; }
    QString stored() const;

    // Takes up the document's raw text after an edit. `reported` is where the document said the
    // edit was (its contentsChange), taken when it agrees with the two texts: where equal
    // characters stand side by side, only the document knows which of them the user typed.
    Change follow(const QString& document, std::optional<Change> reported = std::nullopt);

private:
    QString document_;
    // The paragraph breaks loaded from something other than "\n", by their place in document_.
    std::vector<std::pair<qsizetype, QString>> breaks_;
};

} // namespace tavro
