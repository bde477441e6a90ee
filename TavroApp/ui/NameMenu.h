#pragma once

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>

namespace tavro {

// A menu of names anyone may have written (groups, people), however long and however many: it
// scrolls where it is taller than its screen, instead of opening column after column past the
// screen's edge, and the keyboard's choice always scrolls into sight, clear of the scroll arrows.
// Typing the start of a name goes to it. The current choice is checked, and where the menu opens.
class NameMenu final : public QMenu {
    Q_OBJECT

public:
    // How wide a name runs where its owner has no width of its own to match: enough to tell
    // names apart, and room for the menu beside its parent menu on a small screen.
    static constexpr double nameWidth = 320;

    explicit NameMenu(QWidget* parent = nullptr);

    // Adds an entry for `name` followed by `mark`, at most `maxWidth` wide in the menu's font: the
    // name is cut with an ellipsis where it is longer, the mark (" (bot)") never. A blank name
    // reads "(no name)"; a name that reads as one before it is followed by its count (" (2)"); the
    // name is isolated, so that its direction never reorders the mark. Its tooltip and the name a
    // screen reader reads are the whole name, count and mark.
    QAction* addName(const QString& name, double maxWidth = nameWidth, const QString& mark = {});
    // Checks `entry` (one of this menu's) as the current choice, where the menu opens.
    void setCurrent(QAction* entry);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Whether `entry` shows whole, clear of the scroll arrows.
    bool inSight(QAction* entry) const;
    bool typeAhead(const QString& text);

    QPointer<QAction> current_;
    QString typed_;
    QElapsedTimer sinceTyped_;
};

} // namespace tavro
