#pragma once

#include <QLineEdit>

namespace tavro {

// A one-line text field that takes plain text from every way of pasting into it: its keys
// (Ctrl+V, Shift+Insert), a middle click, a drop, the Edit menu and its own context menu. Text
// comes as pastedText() gives it, so HTML brings its text and an empty clipboard or an image brings
// nothing, and on one line (onOneLine()), as typed; a paste brings at most as much as the field
// holds and never more than a line field holds by default, however much the clipboard holds.
class PlainLineEdit final : public QLineEdit {
    Q_OBJECT

public:
    // The most one paste brings in: QLineEdit's own default length.
    static constexpr qsizetype pasteUnits = 32767;

    explicit PlainLineEdit(QWidget* parent = nullptr);

public slots:
    // The Edit menu calls the focused field's "paste" by name: this one stands in for
    // QLineEdit's.
    void paste();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void insertPasted(const QString& pasted);
};

} // namespace tavro
