/*
 * A menu of names whose entries may be cut to a width yet keep the whole name for tooltips, screen
 * readers and type-ahead. addName numbers names that read alike and keeps a right-to-left name
 * isolated from its count and mark; setCurrent checks one entry, which showEvent makes active.
 * keyPressEvent tries type-ahead on plain keys before the menu's own handling, then keeps the
 * active entry out from under the scroll arrows. A proxy style makes the menu scroll, and an
 * accessibility factory installed once serves each NameEntry.
 */
#include "ui/NameMenu.h"

#include "ui/MenuText.h"
#include "ui/NameList.h"
#include "ui/ShownText.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace tavro {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;
// Letters typed closer together than this make one name's beginning.
constexpr qint64 typeAheadPauseMs = 1000;

// An entry whose text may be cut: it keeps the whole name for screen readers.
class NameEntry final : public QAction {
public:
    NameEntry(const QString& name, const QString& base, QMenu& menu)
        : QAction(&menu)
        , name_(name)
        , base_(base)
        , menu_(&menu) {}

    const QString& name() const { return name_; }
    // The name as it reads before its count and mark.
    const QString& base() const { return base_; }
    QMenu* menu() const { return menu_; }

private:
    QString name_;
    QString base_;
    // Guarded, so the accessible interface can tell when the menu is gone.
    QPointer<QMenu> menu_;
};

// The entry as a menu item of its menu, named by the whole name, that a screen reader can press.
class NameEntryAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit NameEntryAccessible(NameEntry* entry)
        : entry_(entry) {}

    // Valid only while both the entry and its menu exist; the queries below give empty answers
    // otherwise.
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
        // actionGeometry is in the menu's coordinates; screen readers are given global ones.
        return QRect(entry_->menu()->mapToGlobal(place.topLeft()), place.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.focusable = true;
        state.invisible = !entry_->menu()->isVisible() || !entry_->isVisible();
        // The focused entry is the menu's active action, the one the keyboard highlights.
        state.focused = entry_->menu()->activeAction() == entry_;
        state.disabled = !entry_->isEnabled();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Only the action interface is offered, which carries the press action below.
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
    // NameEntry declares no Q_OBJECT of its own, so its type is told by dynamic_cast; any other
    // object gets nullptr and is left to other factories.
    if (auto* entry = dynamic_cast<NameEntry*>(object))
        return new NameEntryAccessible(entry);
    return nullptr;
}

class ScrollingMenuStyle final : public QProxyStyle {
public:
    // Proxies a new instance of the application's style, made by its name, since a proxy style
    // owns its base style.
    ScrollingMenuStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        // A menu too tall for the screen then scrolls, whatever the base style says.
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

} // namespace

NameMenu::NameMenu(QWidget* parent)
    : QMenu(parent) {
    // Installed once per process, by the first menu made.
    static const bool installed = [] {
        QAccessible::installFactory(nameEntryAccessible);
        return true;
    }();
    (void)installed;
    auto* style = new ScrollingMenuStyle;
    // Parented to the menu so that it is deleted with it.
    style->setParent(this);
    setStyle(style);
    // Tooltips carry the whole name where the entry's text is cut.
    setToolTipsVisible(true);
}

QAction* NameMenu::addName(const QString& name, double maxWidth, const QString& mark) {
    QString shown = entryName(name);
    // Counts existing entries with the same shaped name: adding "Ann" where two are already
    // present gives same 3 and text "Ann (3)"; the first keeps no count.
    int same = 1;
    for (QAction* action : actions())
        if (auto* other = dynamic_cast<NameEntry*>(action); other && other->base() == shown)
            ++same;
    const QString count = same > 1 ? QStringLiteral(" (%1)").arg(same) : QString();
    auto* entry = new NameEntry(shown + count + mark, shown, *this);
    const QFontMetricsF metrics(font());
    // The count and mark are never cut; the name gets what width remains, never below zero.
    const double room = std::max(0.0, maxWidth - metrics.horizontalAdvance(count + mark));
    // Cut inside its isolation: a right-to-left name never reorders the count and mark.
    const QString cut = metrics.elidedText(shown, Qt::ElideRight, room);
    // Tested on shownName, since entryName has already stripped the isolates from `shown`.
    const bool isolated =
        shownName(name, std::numeric_limits<int>::max()).startsWith(QChar(firstStrongIsolate));
    entry->setText(literalMenuText(isolated ? QChar(firstStrongIsolate) + cut +
                                                  QChar(popDirectionalIsolate) + count + mark
                                            : cut + count + mark));
    entry->setToolTip(entry->name());
    addAction(entry);
    return entry;
}

void NameMenu::setCurrent(QAction* entry) {
    // Unchecks the previous entry first, so at most one is checked; a null entry just clears it.
    if (current_)
        current_->setChecked(false);
    current_ = entry;
    if (!entry)
        return;
    entry->setCheckable(true);
    entry->setChecked(true);
}

bool NameMenu::inSight(QAction* entry) const {
    QStyleOption option;
    option.initFrom(this);
    // Frame is the panel width plus vertical margin; with frame 4 and arrow 12, an end showing an
    // arrow loses 16 pixels of sight.
    const int frame = style()->pixelMetric(QStyle::PM_MenuPanelWidth, &option, this) +
                      style()->pixelMetric(QStyle::PM_MenuVMargin, &option, this);
    const int arrow = style()->pixelMetric(QStyle::PM_MenuScrollerHeight, &option, this);
    // An arrow shows at an end where entries lie past it.
    const bool above = actionGeometry(actions().constFirst()).top() < frame;
    const bool below = actionGeometry(actions().constLast()).bottom() >= height() - frame;
    return rect()
        .adjusted(0, above ? frame + arrow : 0, 0, below ? -(frame + arrow) : 0)
        .contains(actionGeometry(entry));
}

bool NameMenu::typeAhead(const QString& text) {
    // A space that would start a search is left to the menu's own handling; within a search it
    // joins the typed name.
    if (text.isEmpty() || !text.at(0).isPrint() ||
        (typed_.isEmpty() && text == QStringLiteral(" ")))
        return false;
    // A pause longer than the limit starts a new search.
    if (!sinceTyped_.isValid() || sinceTyped_.elapsed() > typeAheadPauseMs)
        typed_.clear();
    sinceTyped_.start();
    QStringList names;
    QList<QAction*> entries;
    for (QAction* action : actions()) {
        // Only entries the keyboard can reach are searched; `entries` runs parallel to `names`, so
        // the found index maps back.
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
            continue;
        const auto* entry = dynamic_cast<NameEntry*>(action);
        names << (entry ? entry->name() : action->text());
        entries << action;
    }
    // -1 when no entry is active; the search then starts at the first entry.
    const auto at = entries.indexOf(activeAction());
    // The same letter again goes on to the next name it begins; more letters narrow the one found.
    const bool again = typed_.size() == 1 && typed_ == text;
    // Typing "b" twice keeps "b" and starts one past the active entry, cycling through the names
    // beginning with b; "b" then "o" searches "bo" from the active entry itself, so it stays if it
    // still matches.
    if (!again)
        typed_ += text;
    const int found = typedEntry(names, typed_, at < 0 ? 0 : int(at) + (again ? 1 : 0));
    if (found >= 0)
        setActiveAction(entries[found]);
    // Consumed even when no name matches, so a typed letter never reaches the menu's own
    // shortcuts.
    return true;
}

void NameMenu::keyPressEvent(QKeyEvent* event) {
    // Any key hides a tooltip left from the mouse.
    QToolTip::hideText();
    // Shift still counts as plain, for capitals; Ctrl and Alt chords go to the menu.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && typeAhead(event->text()))
        return event->accept();
    // Any key type-ahead does not take ends the search.
    typed_.clear();
    QMenu::keyPressEvent(event);
    // The first Up of a scrolling menu wraps to its last entry without scrolling there, and Page
    // Down can stop under the lower scroll arrow.
    if (QAction* chosen = activeAction(); chosen && !inSight(chosen))
        setActiveAction(chosen);
}

void NameMenu::showEvent(QShowEvent* event) {
    QMenu::showEvent(event);
    // Each showing starts a fresh search and opens on the current entry.
    typed_.clear();
    if (current_)
        setActiveAction(current_);
}

void NameMenu::hideEvent(QHideEvent* event) {
    // A tooltip shown for an entry would outlive the menu.
    QToolTip::hideText();
    QMenu::hideEvent(event);
}

} // namespace tavro
