#pragma once

#include <QObject>
#include <QStringView>
#include <QTextOption>

class QTextBlock;
class QTextDocument;

namespace tavro {

// Keeps the layout of a note editor's long paragraphs cheap, each edit laying out again the
// paragraph it is in whole.
// - Lines break between words, and within a word only where it is wider than the line. The
//   toolkit does that by laying out the whole rest of a word before it breaks it, again for each
//   of the word's lines: a word takes the square of its length, and a paragraph holding a word of
//   thousands of characters (a pasted key, a minified line) takes seconds. While the note's words
//   that are longer than a line (`longWord`) take more than one of 5,000 characters would
//   (`anywhereAbove`, counted in squared characters), the lines of the whole note break anywhere:
//   the document has one wrap mode for all its paragraphs.
// - The toolkit drops a paragraph's shaped glyphs once it has laid it out, and shapes them again
//   for each paint and each move of the cursor. Paragraphs longer than `longParagraph` keep them.
// Each edit measures only the paragraphs it touched; each block keeps its own measure.
class LongParagraphs final : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype longWord = 100;
    static constexpr qint64 anywhereAbove = 5000LL * 5000;
    static constexpr qsizetype longParagraph = 1000;

    // The layout cost of `text`'s long words: the sum of their squared lengths. A word is a
    // stretch within which a line may not break, as Unicode's line breaking rules have it and as
    // the toolkit lays text out, less the spaces it ends with.
    static qint64 costOf(QStringView text);

    // Belongs to `document`.
    explicit LongParagraphs(QTextDocument* document);

    // Takes the mode for `text` while the document is empty, before it is given `text`, so that
    // it lays `text` out once. An empty document keeps its mode: it has no lines to break.
    void expect(QStringView text);

private:
    void follow(int position, int removed, int added);
    // Measures `block` again; gives its cost.
    qint64 measure(QTextBlock block);
    void setBreakAnywhere(bool anywhere);

    QTextDocument* document_;
    // The cost of the document's paragraphs, as measured.
    qint64 cost_ = 0;
    bool anywhere_ = false;
    // The editor's own mode, for when the long words go.
    QTextOption::WrapMode usual_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
};

} // namespace tavro
