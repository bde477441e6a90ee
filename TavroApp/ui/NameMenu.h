#pragma once

#include <QMenu>

namespace tavro {

// A menu of names anyone may have written (groups, people), however long and however many: it
// scrolls where it is taller than its screen, instead of opening column after column past the
// screen's edge, and the keyboard's choice always scrolls into sight.
class NameMenu final : public QMenu {
    Q_OBJECT

public:
    explicit NameMenu(QWidget* parent = nullptr);

    // Adds an entry for `name` at most `maxWidth` wide in the menu's font, cut with an ellipsis
    // where it is longer; its tooltip and the name a screen reader reads are the whole name.
    QAction* addName(const QString& name, double maxWidth);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tavro
