/*
 * Makes each ChoiceButton known to screen readers as a checkable radio button whose press and
 * toggle actions click it. The constructor installs the factory once per process, and the factory
 * answers only for ChoiceButton objects.
 */
#include "ui/ChoiceButton.h"

#include <QAccessibleWidget>

namespace tavro {

namespace {

class ChoiceButtonAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceButtonAccessible(ChoiceButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled button offers only the base widget's actions; an enabled one lists press and
        // toggle first.
        if (button()->isEnabled())
            names = QStringList{pressAction(), toggleAction()} + names;
        return names;
    }
    void doAction(const QString& name) override {
        // Both actions only click, so whether the choice becomes checked is left to the owner; any
        // other name goes to the base widget.
        if (name != pressAction() && name != toggleAction())
            QAccessibleWidget::doAction(name);
        else if (button()->isEnabled())
            button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* choiceAccessible(const QString&, QObject* object) {
    if (auto* button = qobject_cast<ChoiceButton*>(object))
        return new ChoiceButtonAccessible(button);
    return nullptr;
}

} // namespace

ChoiceButton::ChoiceButton(QWidget* parent)
    : QAbstractButton(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(choiceAccessible);
        return true;
    }();
    (void)installed;
    setCheckable(true);
}

} // namespace tavro
