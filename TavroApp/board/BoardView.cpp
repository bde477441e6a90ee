/*
 * Builds the board window from a splitter that holds the sidebar beside a stacked column. The
 * column shows either the board column or a capture's detail pane. The board column is the header
 * above a second stack, which holds the capture board and the empty state. Filter, search and sort
 * are stored here and pushed to the model together as one query, and `refresh` then sets the
 * header text and chooses the board or the empty state. Library reloads reach the model through
 * `follow`, with the recorded moves when the model holds the state they start from. `openCapture`
 * and `closeCapture` swap the detail pane in and out of the column.
 */
#include "board/BoardView.h"

#include "board/BoardActions.h"
#include "board/BoardHeader.h"
#include "board/BoardModel.h"
#include "board/CaptureBoardView.h"
#include "board/CaptureFilterEngine.h"
#include "board/EmptyStateView.h"
#include "board/SidebarView.h"
#include "desktop/FileRevealer.h"
#include "detail/CaptureDetailView.h"
#include "library/FailureText.h"
#include "library/Library.h"
#include "ui/Theme.h"
#include "values/Preferences.h"
#include "values/Utf8.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tavro {

BoardView::BoardView(Library& library, Preferences& preferences, AppActions& appActions,
                     QWidget* parent)
    : QWidget(parent)
    , library_(library)
    , preferences_(preferences)
    , appActions_(appActions) {
    setAutoFillBackground(true);
    QPalette canvas = palette();
    // The canvas colour is resolved against the palette the widget has now, so the theme's value
    // follows the platform palette.
    canvas.setColor(QPalette::Window, Theme::canvas.resolved(palette()));
    setPalette(canvas);
    setMinimumSize(1010, 620);

    auto* split = split_ = new QSplitter(Qt::Horizontal, this);
    split->setHandleWidth(1);
    // The sidebar is given the `folders_` member as its folder chooser, so the chooser lives
    // exactly as long as this view.
    sidebar_ = new SidebarView(library_, folders_, split);
    sidebar_->setMinimumWidth(190);
    sidebar_->setMaximumWidth(280);
    connect(sidebar_, &SidebarView::selectionChanged, this, &BoardView::setFilter);
    column_ = new QStackedWidget(split);
    auto* column = boardColumn_ = new QWidget(column_);
    column_->addWidget(column);
    split->addWidget(sidebar_);
    split->addWidget(column_);
    // Only the column stretches when the window resizes. The sidebar may collapse to zero width,
    // which is the state `sidebarShown` reads as hidden; the column may not collapse.
    split->setStretchFactor(1, 1);
    split->setCollapsible(0, true);
    split->setCollapsible(1, false);
    // The column's 1 is a placeholder: the stretch factor gives it the rest of the width once the
    // splitter is laid out.
    split->setSizes({sidebarWidth_, 1});
    sidebarAction_ = new QAction(this);
    sidebarAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    sidebarAction_->setShortcutContext(Qt::WindowShortcut);
    connect(sidebarAction_, &QAction::triggered, this,
            [this] { setSidebarShown(!sidebarShown()); });
    addAction(sidebarAction_);
    // A drag of the handle can collapse or reopen the sidebar without going through
    // `setSidebarShown`, so the action's text is brought in line here as well.
    connect(split, &QSplitter::splitterMoved, this, [this] {
        sidebarAction_->setText(sidebarShown() ? QStringLiteral("Hide Sidebar")
                                               : QStringLiteral("Show Sidebar"));
    });
    // The sidebar starts open at `sidebarWidth_`, so the first text offers to hide it.
    sidebarAction_->setText(QStringLiteral("Hide Sidebar"));
    auto* window = new QHBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->addWidget(split);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new BoardHeader(this);
    connect(header_, &BoardHeader::searchEdited, this, &BoardView::setSearch);
    connect(header_, &BoardHeader::sortChosen, this, &BoardView::setSort);
    connect(header_, &BoardHeader::layoutChosen, this, &BoardView::setLayoutMode);
    layout->addWidget(header_);

    content_ = new QStackedWidget(this);
    // The menu's own "open" entry goes through `openCapture`, the same as a click on a card.
    actions_ = new BoardActions(
        library_, makeFileRevealer(), [this](const std::string& id) { openCapture(id); }, this);
    CaptureBoardView::Actions actions;
    actions.open = [this](const std::string& id) {
        openCapture(id);
    };
    actions.resolve = [this](const std::string& id) {
        actions_->resolve(id);
    };
    actions.remove = [this](const std::string& id) {
        actions_->remove(id);
    };
    actions.menu = [this](const std::string& id, QPoint at) {
        actions_->popupMenu(id, at);
    };
    // The model is given its query and first state before the board is built, because the board's
    // constructor reads the model's rows straight away.
    model_.setQuery(filter_, search_, sort_);
    model_.setState(library_.state());
    board_ = new CaptureBoardView(model_, library_.thumbnails(), std::move(actions), content_);
    empty_ = new EmptyStateView(content_);
    content_->addWidget(board_);
    content_->addWidget(empty_);
    layout->addWidget(content_, 1);

    // Every published state goes to the model, which tells the rows that moved.
    connect(&library_, &Library::reloaded, this, &BoardView::follow);
    // Of the library's property changes, only a load error alters what this view shows.
    connect(&library_, &Library::changed, this, [this](LibraryProperty property) {
        if (property == LibraryProperty::loadError)
            refresh();
    });
    // The empty inbox shows the region shortcut as it is now.
    connect(&preferences_, &Preferences::changed, this, [this](PreferenceKey key) {
        if (key == PreferenceKey::regionHotkey)
            refresh();
    });
    // Picks the first page: the board, the empty state or the unreadable message.
    refresh();
}

BoardView::~BoardView() {
    // The views read the model, which goes with this object's members.
    delete split_;
}

void BoardView::setFilter(const LibraryFilter& filter) {
    // Choosing another entry in the sidebar leaves an open capture for the board.
    if (!(filter == filter_))
        closeCapture();
    filter_ = filter;
    // The sidebar is told as well, so a filter set from code shows as selected there.
    sidebar_->setSelection(filter);
    model_.setQuery(filter_, search_, sort_);
    refresh();
}

bool BoardView::sidebarShown() const {
    // `value(0)` returns 0 on an empty size list, so a splitter without sizes counts as hidden.
    return split_->sizes().value(0) > 0;
}

void BoardView::setSidebarShown(bool shown) {
    if (shown == sidebarShown())
        return;
    // Showing gives back the remembered width and leaves the rest to the column, clamped at 0. For
    // example, a total of 1200 with a width of 214 gives {214, 986}. Hiding first saves the
    // current width so that the next show can restore it.
    const QList<int> sizes = split_->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (shown) {
        split_->setSizes({sidebarWidth_, std::max(0, total - sidebarWidth_)});
    } else {
        sidebarWidth_ = sizes.value(0);
        split_->setSizes({0, total});
    }
    // The text is set here because the `splitterMoved` handler is not relied on for sizes set from
    // code.
    sidebarAction_->setText(shown ? QStringLiteral("Hide Sidebar")
                                  : QStringLiteral("Show Sidebar"));
}

void BoardView::setSearch(const QString& search) {
    // The search is kept as UTF-8 for the model. It is echoed to the header so that a search set
    // from code appears in the field.
    search_ = toStdString(search);
    header_->setSearch(search);
    model_.setQuery(filter_, search_, sort_);
    refresh();
}

void BoardView::setSort(SortOrder sort) {
    sort_ = sort;
    header_->setSort(sort);
    model_.setQuery(filter_, search_, sort_);
    refresh();
}

void BoardView::setLayoutMode(LayoutMode mode) {
    // The layout mode is not part of the model's query, so nothing is re-filtered and `refresh` is
    // not needed.
    header_->setLayoutMode(mode);
    board_->setLayoutMode(mode);
}

void BoardView::openCapture(const std::string& captureID) {
    closeCapture();
    // The pane's own close control goes through `closeCapture`, so its note is flushed the same
    // way as when the board closes it.
    detail_ = new CaptureDetailView(
        library_, appActions_, captureID, [this] { closeCapture(); }, column_);
    detail_->setReveal([this](const std::filesystem::path& file) { actions_->showInFolder(file); });
    column_->addWidget(detail_);
    column_->setCurrentWidget(detail_);
    // The detail pane may need more width than the board, so the sidebar can give way at once.
    giveWayToColumn();
}

// A window too narrow for the sidebar beside what the column needs (a small or scaled screen)
// hides the sidebar rather than push the column past its right edge; Ctrl+Alt+S shows it again.
void BoardView::giveWayToColumn() {
    const int room = width();
    // `isVisible` keeps the check off until the window is shown and its width is real. For
    // example, a width of 900 leaves 900 - 190 - 1 = 709, so a column that wants 720 hides the
    // sidebar.
    if (sidebarShown() && isVisible() &&
        room - sidebar_->minimumWidth() - split_->handleWidth() <
            column_->currentWidget()->minimumSizeHint().width())
        setSidebarShown(false);
}

void BoardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    giveWayToColumn();
}

void BoardView::closeCapture() {
    if (!detail_)
        return;
    // The pane may be closing itself from one of its own buttons: it goes once that returns.
    CaptureDetailView* pane = std::exchange(detail_, nullptr);
    // The note is written while the pane is still whole, before it is removed from the column.
    pane->flushNote();
    // The board column is made current before the pane is removed, so the stack never falls back
    // to some other page.
    column_->setCurrentWidget(boardColumn_);
    column_->removeWidget(pane);
    pane->hide();
    pane->deleteLater();
}

void BoardView::follow() {
    const Library::CaptureMoves& moves = library_.lastMoves();
    // The moves apply only if the state they were made from is the very object the model holds
    // now; the check compares pointers. Otherwise the model is given the new state without moves.
    const bool fromShown = moves.ids && moves.replaced == model_.state().get();
    model_.setState(library_.state(), fromShown ? &*moves.ids : nullptr);
    refresh();
}

void BoardView::refresh() {
    std::string title = filter_.title();
    // A group filter shows the group's current name. If the group is no longer in the state, the
    // filter's own title stays.
    if (filter_.kind() == LibraryFilter::Kind::group)
        if (const CaptureGroup* group = library_.state()->group(filter_.text()))
            title = group->name;
    header_->setTitle(toQString(title));
    // Until the whole board is read, how many captures the filter holds is not known yet, and
    // none found means none among the newest: the board stays, empty, until the rest arrives.
    const bool loading = !model_.state()->complete;
    // A board that cannot be read says so in the place of cards it may no longer hold.
    const std::optional<std::string>& unreadable = library_.loadError();
    // The subtitle is blank while loading or unreadable, because the count would be partial or
    // stale.
    header_->setSubtitle(
        loading || unreadable
            ? QString()
            : toQString(boardSubtitle(filter_, model_.count(), model_.highPriorityCount())));
    const QString shortcut = toQString(preferences_.regionHotkey().displayString());
    // A read failure takes precedence over any rows. An empty result shows the empty state only
    // once loading has finished; while loading, the board stays, even with no rows.
    if (unreadable) {
        empty_->present(unreadableBoardContent(toQString(boardReadFailure(*unreadable))), shortcut);
        content_->setCurrentWidget(empty_);
        return;
    }
    if (model_.count() == 0 && !loading) {
        empty_->present(filter_, CaptureFilterEngine::isSearching(search_), shortcut);
        content_->setCurrentWidget(empty_);
        return;
    }
    content_->setCurrentWidget(board_);
}

} // namespace tavro
