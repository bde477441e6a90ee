#pragma once

#include <QMenu>

namespace tavro {

// A menu of names anyone may have written (groups, people), however long and however many: it
// scrolls where it is taller than its screen, instead of opening column after column past the
// screen's edge, and the keyboard's choice always scrolls into sight.
class NameMenu final : public QMenu {
    Q_OBJECT

public:
    // How wide a name runs where its owner has no width of its own to match: enough to tell
    // names apart, and room for the menu beside its parent menu on a small screen.
    static constexpr double nameWidth = 320;

    explicit NameMenu(QWidget* parent = nullptr);

    // Adds an entry for `name` followed by `mark`, at most `maxWidth` wide in the menu's font: the
    // name is cut with an ellipsis where it is longer, the mark (" (bot)") never. Its tooltip and
    // the name a screen reader reads are the whole name and the mark.
    QAction* addName(const QString& name, double maxWidth = nameWidth, const QString& mark = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tavro
