#pragma once

#include <QAbstractButton>

namespace tavro {

// One of a row of choices (a tool, a colour, a priority). A click asks for the choice; the owner
// checks the button once it is the current one. A screen reader finds it as a radio button,
// checked while current, and choosing it with "press" or "toggle" does what a click does.
class ChoiceButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ChoiceButton(QWidget* parent = nullptr);

protected:
    void nextCheckState() override {}
};

} // namespace tavro
