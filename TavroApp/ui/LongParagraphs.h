#pragma once

#include <QObject>
#include <QStringView>
#include <QTextOption>

class QTextBlock;
class QTextDocument;

namespace tavro {

// The longest stretch of `text` within which a line may not break, as Unicode's line breaking
// rules have it and as the toolkit lays text out, less the spaces it ends with.
qsizetype longestUnbrokenRun(QStringView text);

// Keeps the layout of a note editor's long paragraphs cheap, each edit laying out again the
// paragraph it is in whole.
// - Lines break between words, and within a word only where it is wider than the line. The
//   toolkit does that by laying out the whole rest of a word before it breaks it, again for each
//   of the word's lines: a paragraph holding a word of thousands of characters (a pasted key, a
//   minified line) takes the square of its length. While a paragraph holds a word longer than
//   `longRun`, the lines of the whole note break anywhere: the document has one wrap mode for
//   all its paragraphs.
// - The toolkit drops a paragraph's shaped glyphs once it has laid it out, and shapes them again
//   for each paint and each move of the cursor. Paragraphs longer than `longRun` keep them.
// Each edit measures only the paragraphs it touched; each block keeps its measure in its user
// state.
class LongParagraphs final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype longRun = 1000;

    // Belongs to `document`.
    explicit LongParagraphs(QTextDocument* document);

    // Whether the note's lines break anywhere, for a word longer than longRun.
    bool breakAnywhere() const { return anywhere_; }
    // Takes the mode for `text` while the document is empty, before it is given `text`, so that
    // it lays `text` out once. An empty document keeps its mode: it has no lines to break.
    void expect(QStringView text);

private:
    void follow(int position, int removed, int added);
    // Whether `block` holds a word longer than longRun.
    bool measure(QTextBlock block);
    void setBreakAnywhere(bool anywhere);

    QTextDocument* document_;
    bool anywhere_ = false;
    // The editor's own mode, for when the long word goes.
    QTextOption::WrapMode usual_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
};

} // namespace tavro
