#include "ui/NameMenu.h"

#include "ui/MenuText.h"
#include "ui/ShownText.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>

#include <algorithm>
#include <limits>

namespace tavro {

namespace {

// An entry whose text may be cut: it keeps the whole name for screen readers.
class NameEntry final : public QAction {
public:
    NameEntry(const QString& name, QMenu& menu)
        : QAction(&menu)
        , name_(name)
        , menu_(&menu) {}

    const QString& name() const { return name_; }
    QMenu* menu() const { return menu_; }

private:
    QString name_;
    QPointer<QMenu> menu_;
};

// The entry as a menu item of its menu, named by the whole name, that a screen reader can press.
class NameEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit NameEntryAccessible(NameEntry* entry)
        : entry_(entry) {}

    bool isValid() const override { return entry_ && entry_->menu(); }
    QObject* object() const override { return entry_; }
    QWindow* window() const override {
        return isValid() ? entry_->menu()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return isValid() ? QAccessible::queryAccessibleInterface(entry_->menu()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        return entry_ && kind == QAccessible::Name ? entry_->name() : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect place = entry_->menu()->actionGeometry(entry_);
        return QRect(entry_->menu()->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.focusable = true;
        state.invisible = !entry_->menu()->isVisible() || !entry_->isVisible();
        state.focused = entry_->menu()->activeAction() == entry_;
        state.disabled = !entry_->isEnabled();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && entry_ && entry_->isEnabled())
            entry_->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<NameEntry> entry_;
};

QAccessibleInterface* nameEntryAccessible(const QString&, QObject* object) {
    if (auto* entry = dynamic_cast<NameEntry*>(object))
        return new NameEntryAccessible(entry);
    return nullptr;
}

class ScrollingMenuStyle final : public QProxyStyle {
public:
    ScrollingMenuStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

} // namespace

NameMenu::NameMenu(QWidget* parent)
    : QMenu(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(nameEntryAccessible);
        return true;
    }();
    (void)installed;
    auto* style = new ScrollingMenuStyle;
    style->setParent(this);
    setStyle(style);
    setToolTipsVisible(true);
}

QAction* NameMenu::addName(const QString& name, double maxWidth, const QString& mark) {
    const QString whole = shownName(name, std::numeric_limits<int>::max()) + mark;
    auto* entry = new NameEntry(whole, *this);
    const QFontMetricsF metrics(font());
    const double room = std::max(0.0, maxWidth - metrics.horizontalAdvance(mark));
    entry->setText(
        literalMenuText(metrics.elidedText(shownName(name), Qt::ElideRight, room) + mark));
    entry->setToolTip(whole);
    addAction(entry);
    return entry;
}

void NameMenu::keyPressEvent(QKeyEvent* event) {
    QMenu::keyPressEvent(event);
    // The first Up of a scrolling menu wraps to its last entry without scrolling there.
    if (QAction* chosen = activeAction(); chosen && !rect().contains(actionGeometry(chosen)))
        setActiveAction(chosen);
}

} // namespace tavro
