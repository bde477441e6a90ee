#pragma once

#include "ui/Theme.h"

#include <QWidget>

#include <array>
#include <memory>
#include <utility>

class QTextLayout;

namespace tavro {

// A wrapped plain-text label in one of the theme's fonts and colours. It wraps at word
// boundaries, and inside a word only when the word is wider than the line (a hash, a URL, a
// path), so that no text ever widens its column. It remembers its height for the last few
// widths: a layout pass asks every label of a long list for its height, and with a thousand rows
// one new row must not cost the whole list's text layout. When selectable, its text is selected
// with the mouse (a double click takes a word) and copied with the keyboard or its menu, as the
// text it holds.
// It lays out at most a bounded beginning of its text, ending in an ellipsis, and at most the
// first few code units of a character that piles up more: text from outside may run to
// megabytes of marks that each cost the layout as much as a letter.
// The whole text is still there to copy: selecting all of what is shown copies all of it, and
// the menu of a shortened label offers "Copy Whole Text".
class WrappingLabel final : public QWidget {
    Q_OBJECT

public:
    // The most of a text a label lays out, in UTF-16 code units: a long comment's worth.
    static constexpr qsizetype defaultShownLength = 20'000;
    // The most of one character it lays out: a letter and a few marks, a family emoji.
    static constexpr qsizetype maxCharacterLength = 32;

    WrappingLabel(const QString& text, const QFont& font, DynamicColor color, QWidget* parent);
    ~WrappingLabel() override;
    WrappingLabel(const WrappingLabel&) = delete;
    WrappingLabel& operator=(const WrappingLabel&) = delete;

    // The whole text.
    const QString& text() const { return text_; }
    void setText(const QString& text);
    // What is laid out: the text, or its shortened beginning.
    const QString& shownText() const { return shown_; }
    bool isShortened() const { return shortened_; }
    void setShownLength(qsizetype units);
    void setSelectable(bool selectable);
    bool isSelectable() const { return selectable_; }
    // The selected part of what is shown; all of the text when all that is shown is selected.
    QString selectedText() const;
    void selectAll();
    // Puts the whole text on the clipboard.
    void copyWholeText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The text laid out at `width`, kept until the width or the text changes.
    const QTextLayout& laidOut(int width) const;
    int positionAt(const QPointF& point) const;
    void select(int anchor, int cursor);
    void copy() const;
    void forget();
    void shorten();

    QString text_;
    QString shown_;
    qsizetype shownLength_ = defaultShownLength;
    bool shortened_ = false;
    bool selectable_ = false;
    int anchor_ = 0;
    int cursor_ = 0;
    // Width and height; a width of -1 is an empty slot.
    mutable std::array<std::pair<int, int>, 4> heights_;
    mutable std::size_t next_ = 0;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
};

} // namespace tavro
