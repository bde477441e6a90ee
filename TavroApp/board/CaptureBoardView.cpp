/*
 * Paints the model's captures itself, as cards in a grid or rows in a list, inside a scroll area
 * with no item widgets. `shapes_` holds one `CardShape` per model row and feeds either
 * `CardGridLayout` or `RowListLayout`. Each model signal updates `shapes_` and the layout in
 * place, shifts the keyboard-current and hovered indices, and keeps the first visible item at the
 * same screen offset. Card and row contents and fitted pictures are built on demand and cached,
 * and every model change drops the content caches. Mouse, keyboard and context-menu input is
 * resolved by `hitAt` and handed to the `Actions` callbacks by capture id, while hover lifts are
 * animated by fades on a 16 ms timer.
 */
#include "board/CaptureBoardView.h"

#include "board/CaptureBoardAccessible.h"
#include "library/ThumbnailLoader.h"
#include "ui/AppIconView.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavro {

namespace {

// The length of one hover lift or drop, in milliseconds, used by `liftOf` and `stepFades`.
constexpr int fadeMs = 160;

// Enough for several screens of cards at two sizes; cleared whole when it fills.
constexpr int scaledCacheLimit = 400;

BoardLineMetrics lineMetrics() {
    BoardLineMetrics metrics;
    // These are measured once, in the constructor, into `metrics_`. The meta line is never under
    // 16 px: a caption of 14 gives 20, and a caption of 9 gives 16.
    metrics.headline = QFontMetricsF(Theme::Font::headline()).lineSpacing();
    metrics.caption = QFontMetricsF(Theme::Font::caption()).height();
    metrics.meta = std::max(16.0, metrics.caption + 6);
    return metrics;
}

// Cached contents past this many are dropped whole: an assistive technology walking every card
// would otherwise keep one for each.
constexpr std::size_t contentCacheLimit = 512;

// Past this many rows changed at once, one layout of the whole grid costs less than one per row.
constexpr std::size_t manyRows = 64;

// Copies the record the entry points at into an optional, so the built content holds its own value
// rather than a pointer into the model's entry.
template <class Record> std::optional<Record> copyOf(const Record* record) {
    return record ? std::optional<Record>(*record) : std::nullopt;
}

} // namespace

CaptureBoardView::CaptureBoardView(CaptureBoardModel& model, ThumbnailLoader& thumbnails,
                                   Actions actions, QWidget* parent)
    : QAbstractScrollArea(parent)
    , model_(model)
    , thumbnails_(thumbnails)
    , actions_(std::move(actions))
    , metrics_(lineMetrics()) {
    installBoardAccessibility();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking delivers moves with no button held, which the hover needs.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Theme::canvas.resolved(this->palette()));
    viewport()->setPalette(palette);
    verticalScrollBar()->setSingleStep(24);
    // `clock_` is the time base for every fade's start and progress.
    clock_.start();
    fadeTimer_.setInterval(16);
    connect(&fadeTimer_, &QTimer::timeout, this, &CaptureBoardView::stepFades);
    setAccessibleName(QStringLiteral("Captures"));
    // The signals are connected first, and then the rows already in the model are built as if the
    // model had just been reset.
    watchModel();
    modelWasReset();
}

CaptureBoardView::~CaptureBoardView() = default;

std::size_t CaptureBoardView::count() const {
    return model_.count();
}

BoardEntry CaptureBoardView::entry(std::size_t index) const {
    return model_.entry(index);
}

const std::string& CaptureBoardView::captureID(std::size_t index) const {
    // This returns a reference into the model's row, so callers that may change the rows copy it
    // first, as `trigger` does.
    return model_.item(index).capture.id;
}

void CaptureBoardView::watchModel() {
    // Adapts Qt's (parent, first, last) row signals to member functions that take a `size_t`
    // range.
    const auto span = [this](void (CaptureBoardView::*handle)(std::size_t, std::size_t)) {
        return [this, handle](const QModelIndex&, int first, int last) {
            (this->*handle)(std::size_t(first), std::size_t(last));
        };
    };
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this,
            &CaptureBoardView::modelAboutToReset);
    connect(&model_, &QAbstractItemModel::modelReset, this, &CaptureBoardView::modelWasReset);
    connect(&model_, &QAbstractItemModel::rowsInserted, this,
            span(&CaptureBoardView::rowsWereInserted));
    connect(&model_, &QAbstractItemModel::rowsRemoved, this,
            span(&CaptureBoardView::rowsWereRemoved));
    connect(&model_, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int, const QModelIndex&, int destination) {
                const auto from = std::size_t(first);
                const auto to = std::size_t(destination);
                // Qt gives the destination as the row it was inserted before, counted before the
                // move. Moving down therefore ends one row earlier: from 2 with destination 5, the
                // row ends at 4. Only the first moved row is handled.
                rowWasMoved(from, to > from ? to - 1 : to);
            });
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) {
                // Columns are ignored, and the span is taken from the rows of the two indices.
                rowsWereChanged(std::size_t(first.row()), std::size_t(last.row()));
            });
}

void CaptureBoardView::modelAboutToReset() {
    // The keyboard stays on its capture wherever the new rows put it, else near where it was;
    // so does the hover, which the pointer would otherwise have to leave and enter again.
    currentID_.reset();
    hoveredID_.reset();
    // The bounds are checked against `shapes_`, which still mirrors the rows from before the
    // reset.
    if (current_ && *current_ < shapes_.size())
        currentID_ = captureID(*current_);
    if (hovered_ && *hovered_ < shapes_.size())
        hoveredID_ = captureID(*hovered_);
}

void CaptureBoardView::modelWasReset() {
    const QFont font = Theme::Font::headline();
    // Title widths are cached in the model as measured with the headline font, so a change of font
    // drops them all before they are measured again.
    if (font != measuredWith_)
        model_.forgetTitleWidths();
    measuredWith_ = font;
    const QFontMetricsF headline(font);
    const std::size_t rows = model_.count();
    shapes_.clear();
    shapes_.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i)
        shapes_.push_back(shapeOf(i, headline));
    if (currentID_) {
        // The current row follows its capture's id. If the capture is gone, the old index is
        // clamped to the new end: current 7 with 5 rows left gives 4.
        if (const auto same = model_.rowOf(*currentID_))
            current_ = same;
        else if (rows == 0)
            current_.reset();
        else
            current_ = std::min(*current_, rows - 1);
    } else {
        current_.reset();
    }
    // Unlike the keyboard, the hover is never moved to a nearby row; it is kept only if its
    // capture remains.
    hovered_ = hoveredID_ ? model_.rowOf(*hoveredID_) : std::nullopt;
    currentID_.reset();
    hoveredID_.reset();
    forgetRowState(true);
    // The app icons are fetched again after a reset.
    icons_.clear();
    relayout();
    viewport()->update();
}

CardShape CaptureBoardView::shapeOf(std::size_t index, const QFontMetricsF& headline) {
    const BoardEntry e = model_.entry(index);
    CardShape shape;
    // Only captures with an image put their title in the details area, and only those need a
    // measured title width, which is cached in the model row.
    shape.titleInDetails = e.capture->hasImage();
    shape.hasMetaLine =
        e.group || !e.tags->empty() || e.commentCount > 0 || e.capture->claimedBy || e.assignee;
    if (shape.titleInDetails) {
        std::optional<double> width = model_.titleWidth(index);
        if (!width) {
            width = headline.horizontalAdvance(toQString(e.capture->title()));
            model_.setTitleWidth(index, *width);
        }
        shape.titleWidth = *width;
    }
    return shape;
}

void CaptureBoardView::forgetRowState(bool structural) {
    // `now_` stamps the contents built from here on. `pressed_` is dropped, so a release cannot
    // trigger a row that shifted under the press. `failed_` is cleared, so pictures that failed
    // are tried again. Fades belong to indices, so only a structural change clears them.
    now_ = now();
    cards_.clear();
    rows_.clear();
    pressed_.reset();
    failed_.clear();
    if (structural)
        fades_.clear();
}

std::pair<std::size_t, std::size_t> CaptureBoardView::visibleItems() const {
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // The range is half-open: `first` is the first visible item and `second` is one past the last.
    return mode_ == LayoutMode::grid ? grid_.visibleRange(top, bottom)
                                     : list_.visibleRange(top, bottom);
}

double CaptureBoardView::itemTop(std::size_t index) const {
    return mode_ == LayoutMode::grid ? grid_.rowTop(index) : list_.rowRect(index).top();
}

std::optional<CaptureBoardView::Anchor> CaptureBoardView::anchorAbove(std::size_t first) const {
    // There is an anchor only when the change starts above the first visible item. The anchor
    // records that item's distance from the viewport top: a top of 600 at scroll 580 gives an
    // offset of 20.
    const std::size_t top = visibleItems().first;
    if (first >= top || top >= shapes_.size())
        return std::nullopt;
    return Anchor{top, itemTop(top) - verticalScrollBar()->value()};
}

void CaptureBoardView::restore(const std::optional<Anchor>& anchor, std::size_t index) {
    if (!anchor || index >= shapes_.size())
        return;
    // Scrolls so the anchored item keeps its offset. If it now has index 13 with its top at 900
    // and an offset of 20, the scroll value becomes 880.
    verticalScrollBar()->setValue(int(std::lround(itemTop(index) - anchor->offset)));
}

void CaptureBoardView::updateFrom(std::size_t index) {
    // Changes that start after the last visible item need no repaint, except on an empty board,
    // where a repaint is always requested.
    if (index < visibleItems().second || shapes_.empty())
        viewport()->update();
}

void CaptureBoardView::rowsWereInserted(std::size_t first, std::size_t last) {
    // For example, inserting rows 3 and 4 moves a current of 5 to 7, while a current of 2 stays.
    const std::size_t added = last - first + 1;
    const auto anchor = anchorAbove(first);
    const QFontMetricsF headline(measuredWith_);
    std::vector<CardShape> shapes;
    shapes.reserve(added);
    for (std::size_t i = first; i <= last; ++i)
        shapes.push_back(shapeOf(i, headline));
    shapes_.insert(shapes_.begin() + std::ptrdiff_t(first), shapes.begin(), shapes.end());
    const auto shifted = [&](std::optional<std::size_t>& index) {
        if (index && *index >= first)
            *index += added;
    };
    shifted(current_);
    shifted(hovered_);
    forgetRowState(true);
    // The grid places the new cards in its existing layout. The list's layout is its row count, so
    // only the count is set.
    if (mode_ == LayoutMode::grid)
        grid_.insert(first, shapes);
    else
        list_.setCount(shapes_.size());
    updateScrollRange();
    // With no anchor, the index passed is unused, because `restore` returns at once.
    restore(anchor, anchor ? anchor->index + added : 0);
    updateFrom(first);
}

void CaptureBoardView::rowsWereRemoved(std::size_t first, std::size_t last) {
    const std::size_t gone = last - first + 1;
    const auto anchor = anchorAbove(first);
    // Measured before they go: the last cards shown may leave nothing in their place to paint.
    const bool wereShown = first < visibleItems().second;
    shapes_.erase(shapes_.begin() + std::ptrdiff_t(first),
                  shapes_.begin() + std::ptrdiff_t(last + 1));
    const std::size_t rows = shapes_.size();
    // An item taken out passes the keyboard to the one after it; the hover goes with it.
    if (current_ && *current_ >= first)
        current_ = *current_ > last ? *current_ - gone : first;
    if (current_ && *current_ >= rows)
        current_ = rows == 0 ? std::nullopt : std::optional<std::size_t>(rows - 1);
    if (hovered_ && *hovered_ >= first)
        hovered_ = *hovered_ > last ? std::optional<std::size_t>(*hovered_ - gone) : std::nullopt;
    forgetRowState(true);
    if (mode_ == LayoutMode::grid)
        grid_.remove(first, gone);
    else
        list_.setCount(rows);
    updateScrollRange();
    if (anchor)
        restore(anchor, anchor->index > last ? anchor->index - gone : first);
    if (wereShown)
        viewport()->update();
    else
        updateFrom(first);
}

void CaptureBoardView::rowWasMoved(std::size_t from, std::size_t to) {
    const auto anchor = anchorAbove(std::min(from, to));
    const CardShape shape = shapes_[from];
    shapes_.erase(shapes_.begin() + std::ptrdiff_t(from));
    shapes_.insert(shapes_.begin() + std::ptrdiff_t(to), shape);
    // The lambda maps each old index to its new one. From 2 to 5, rows 3 to 5 become 2 to 4. From
    // 5 to 2, rows 2 to 4 become 3 to 5.
    const auto moved = [&](std::size_t index) {
        if (index == from)
            return to;
        if (from < index && index <= to)
            return index - 1;
        if (to <= index && index < from)
            return index + 1;
        return index;
    };
    if (current_)
        current_ = moved(*current_);
    if (hovered_)
        hovered_ = moved(*hovered_);
    forgetRowState(true);
    // The list's layout holds only a count, which a move leaves unchanged.
    if (mode_ == LayoutMode::grid) {
        grid_.remove(from, 1);
        grid_.insert(to, {shape});
    }
    updateScrollRange();
    if (anchor)
        restore(anchor, moved(anchor->index));
    updateFrom(std::min(from, to));
}

void CaptureBoardView::rowsWereChanged(std::size_t first, std::size_t last) {
    const auto anchor = anchorAbove(first);
    const QFontMetricsF headline(measuredWith_);
    // Sixty-five or more rows, such as rows 0 to 64, are reshaped and laid out again all at once.
    if (last - first >= manyRows) {
        for (std::size_t i = first; i <= last; ++i)
            shapes_[i] = shapeOf(i, headline);
        forgetRowState(false);
        relayout();
        restore(anchor, anchor ? anchor->index : 0);
        viewport()->update();
        return;
    }
    bool moved = false;
    std::vector<QRect> dirty;
    const auto [shownFrom, shownTo] = visibleItems();
    for (std::size_t i = first; i <= last; ++i) {
        const bool shown = i >= shownFrom && i < shownTo;
        // Each visible card's rect is taken before and after its shape changes, so both its old
        // and new extents are repainted.
        if (shown)
            dirty.push_back(liftedRect(i));
        shapes_[i] = shapeOf(i, headline);
        if (mode_ == LayoutMode::grid)
            moved = grid_.change(i, shapes_[i]) || moved;
        if (shown)
            dirty.push_back(liftedRect(i));
    }
    forgetRowState(false);
    if (moved) {
        updateScrollRange();
        restore(anchor, anchor ? anchor->index : 0);
        updateFrom(first);
        return;
    }
    for (const QRect& rect : dirty)
        viewport()->update(rect);
}

void CaptureBoardView::setLayoutMode(LayoutMode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    // Hover and fades are tied to rects in the old layout, so they are dropped, and the view
    // returns to the top.
    hovered_.reset();
    fades_.clear();
    relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void CaptureBoardView::relayout() {
    const double width = viewport()->width();
    if (mode_ == LayoutMode::grid)
        grid_ = CardGridLayout(width, shapes_, metrics_);
    else
        list_ = RowListLayout(width, shapes_.size(), metrics_);
    updateScrollRange();
}

void CaptureBoardView::updateScrollRange() {
    const double height = mode_ == LayoutMode::grid ? grid_.contentHeight() : list_.contentHeight();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // For example, a content height of 1500.4 rounds up to 1501; in a 600 px viewport the range is
    // 0 to 901.
    bar->setRange(0, std::max(0, int(std::ceil(height)) - viewport()->height()));
}

QRectF CaptureBoardView::contentRect(std::size_t index) const {
    return mode_ == LayoutMode::grid ? grid_.cardRect(index) : list_.rowRect(index);
}

QRect CaptureBoardView::itemRect(std::size_t index) const {
    // The item's rect in viewport coordinates, rounded outward to whole pixels.
    return contentRect(index).translated(0, -verticalScrollBar()->value()).toAlignedRect();
}

QRect CaptureBoardView::actionRect(std::size_t index, CardAction action) const {
    // Only grid cards carry hover actions. An empty rect means list mode, or a card that does not
    // offer that action.
    if (mode_ != LayoutMode::grid)
        return {};
    const auto& actions = card(index).hoverActions;
    const auto rects = CardGridLayout::actionRects(grid_.cardRect(index), actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == action)
            return rects[i].translated(0, -verticalScrollBar()->value()).toAlignedRect();
    return {};
}

const CaptureCardContent& CaptureBoardView::card(std::size_t index) const {
    if (const auto found = cards_.find(index); found != cards_.end())
        return found->second;
    // Contents are built with the `now_` taken at the last change, and the whole cache is dropped
    // once it reaches 512 entries.
    if (cards_.size() >= contentCacheLimit)
        cards_.clear();
    const BoardEntry e = model_.entry(index);
    return cards_
        .emplace(index, cardContent(*e.capture, copyOf(e.group), *e.tags, e.commentCount,
                                    e.imageCount, copyOf(e.assignee), now_))
        .first->second;
}

const CaptureRowContent& CaptureBoardView::row(std::size_t index) const {
    if (const auto found = rows_.find(index); found != rows_.end())
        return found->second;
    if (rows_.size() >= contentCacheLimit)
        rows_.clear();
    const BoardEntry e = model_.entry(index);
    return rows_
        .emplace(index, rowContent(*e.capture, copyOf(e.group), *e.tags, e.commentCount, now_))
        .first->second;
}

void CaptureBoardView::trigger(std::size_t index, BoardPart part) {
    if (index >= count())
        return;
    // The action may change the rows: keep the id, not a reference into them.
    const std::string id = captureID(index);
    // Any part other than resolve or remove, such as the body, opens the capture.
    const auto& action = part == BoardPart::resolve  ? actions_.resolve
                         : part == BoardPart::remove ? actions_.remove
                                                     : actions_.open;
    if (action)
        action(id);
}

BoardPicture CaptureBoardView::picture(const QString& path, QSizeF frame, bool card) {
    if (path.isEmpty() || failed_.contains(path))
        return {BoardPicture::State::missing, {}};
    const double ratio = devicePixelRatioF();
    // The key names the path, the frame size and the pixel ratio, such as "a.png|240x160@2", so a
    // different size or screen gets its own fitted copy.
    const QString key = path + u'|' + QString::number(frame.width()) + u'x' +
                        QString::number(frame.height()) + u'@' + QString::number(ratio);
    const auto scaled = scaled_.constFind(key);
    if (const auto source = thumbnails_.cached(path)) {
        // A file written again is evicted from the loader and read anew: a fitted copy of the
        // old image must not outlive it.
        if (scaled != scaled_.constEnd() && scaled->sourceKey == source->cacheKey())
            return {BoardPicture::State::image, scaled->image};
        // The copy is fitted to the frame in device pixels, marked with the ratio so it paints at
        // the frame's logical size, and then rounded for a card or a row.
        const QSize size = fittedPictureSize(source->size(), frame * ratio);
        QImage fitted = source->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fitted.setDevicePixelRatio(ratio);
        fitted = roundedPicture(fitted, frame, card);
        if (scaled_.size() >= scaledCacheLimit)
            scaled_.clear();
        scaled_.insert(key, ScaledPicture{source->cacheKey(), fitted});
        return {BoardPicture::State::image, fitted};
    }
    // Each path is requested at most once at a time. The reply clears `pending_`, marks a null
    // image as failed so it is not asked for again until the next model change, and repaints.
    if (!pending_.contains(path)) {
        pending_.insert(path);
        thumbnails_.load(path, this, [this, path](const QImage& image) {
            pending_.remove(path);
            if (image.isNull())
                failed_.insert(path);
            viewport()->update();
        });
    }
    // What was shown stays until the new read arrives.
    if (scaled != scaled_.constEnd())
        return {BoardPicture::State::image, scaled->image};
    return {BoardPicture::State::loading, {}};
}

const std::optional<QIcon>& CaptureBoardView::appIcon(const std::optional<std::string>& bundleID) {
    // An empty key stands for no bundle id. Results are cached even when empty and are dropped on
    // each reset.
    const QString key = bundleID ? toQString(*bundleID) : QString();
    auto found = icons_.find(key);
    if (found == icons_.end())
        found = icons_.insert(key, AppIconView::icon(bundleID));
    return *found;
}

void CaptureBoardView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int offset = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    const auto [first, last] =
        mode_ == LayoutMode::grid
            ? grid_.visibleRange(dirty.top() + offset - 8, dirty.bottom() + offset + 8)
            : list_.visibleRange(dirty.top() + offset, dirty.bottom() + offset);
    // After this translation, items are painted in content coordinates.
    painter.translate(0, -offset);
    BoardPaintInputs inputs;
    inputs.palette = palette();
    const bool grid = mode_ == LayoutMode::grid;
    // A generic lambda, so the same code serves card and row contents.
    const auto prepare = [&](const auto& content, QSizeF frame) {
        inputs.appIcon = appIcon(content.appBundleID);
        inputs.picture =
            content.hasImage ? picture(content.picturePath, frame, grid) : BoardPicture{};
    };
    const QRegion region = event->region();
    for (std::size_t i = first; i < last; ++i) {
        // A card beside the one repainted is left as it is.
        if (!region.intersects(liftedRect(i)))
            continue;
        const QRectF rect = contentRect(i);
        inputs.hovering = hovered_ == i;
        inputs.lift = liftOf(i);
        if (grid) {
            prepare(card(i), cardPictureFrame(rect).size());
            paintCard(painter, rect, card(i), inputs);
        } else {
            prepare(row(i), rowThumbnailFrame(rect).size());
            paintRow(painter, rect, row(i), inputs);
        }
    }
    // The ring is painted after every item so that no card covers it.
    paintFocus(painter);
}

void CaptureBoardView::paintFocus(QPainter& painter) const {
    if (!current_ || !hasFocus())
        return;
    const bool grid = mode_ == LayoutMode::grid;
    // The ring sits 3 px outside the item, with corners of 17 on cards and 11 on rows.
    const QRectF rect = contentRect(*current_).adjusted(-3, -3, 3, 3);
    const double radius = grid ? 17 : 11;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Theme::accent.resolved(palette()), 2));
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

void CaptureBoardView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void CaptureBoardView::scrollContentsBy(int, int) {
    // The whole viewport is repainted rather than scrolled, because painting reads the scroll
    // value itself.
    viewport()->update();
}

std::optional<BoardHit> CaptureBoardView::hitAt(QPoint viewportPoint) const {
    // Converted to content coordinates. The grid's test needs each card's hover-action count to
    // find its action buttons.
    const QPointF point(viewportPoint.x(), viewportPoint.y() + verticalScrollBar()->value());
    if (mode_ == LayoutMode::list)
        return list_.hitTest(point);
    return grid_.hitTest(point,
                         [this](std::size_t index) { return card(index).hoverActions.size(); });
}

std::optional<std::size_t> CaptureBoardView::indexAt(QPoint viewportPoint) const {
    const auto hit = hitAt(viewportPoint);
    return hit ? std::optional<std::size_t>(hit->index) : std::nullopt;
}

QString CaptureBoardView::toolTipAt(QPoint viewportPoint) const {
    const auto hit = hitAt(viewportPoint);
    if (!hit)
        return {};
    if (hit->part == BoardPart::resolve)
        return helpText(CardAction::resolve);
    if (hit->part == BoardPart::remove)
        return helpText(CardAction::remove);
    // A row without a screenshot says so over its placeholder.
    if (mode_ == LayoutMode::list && !row(hit->index).hasImage) {
        const QPointF point(viewportPoint.x(), viewportPoint.y() + verticalScrollBar()->value());
        if (rowThumbnailFrame(list_.rowRect(hit->index)).contains(point))
            return QString::fromUtf8(CardTexts::noScreenshot);
    }
    return {};
}

double CaptureBoardView::liftOf(std::size_t index) const {
    const auto fade = fades_.find(index);
    if (fade == fades_.end())
        return hovered_ == index ? 1 : 0;
    const Fade& f = fade->second;
    const double progress = std::clamp(double(clock_.elapsed() - f.startMs) / fadeMs, 0.0, 1.0);
    // This is a quadratic ease-out: halfway through the time, a lift from 0 to 1 has reached 0.75.
    const double eased = 1 - (1 - progress) * (1 - progress);
    return f.from + (f.to - f.from) * eased;
}

// The lifted card and its shadow reach a little past its rectangle.
QRect CaptureBoardView::liftedRect(std::size_t index) const {
    return itemRect(index).adjusted(-14, -14, 14, 20);
}

void CaptureBoardView::startFade(std::size_t index, double to) {
    // List rows never fade, so there `liftOf` follows the hover at once.
    if (mode_ != LayoutMode::grid || index >= count())
        return;
    // Read before the map makes room for the new fade.
    const Fade fade{liftOf(index), to, clock_.elapsed()};
    fades_[index] = fade;
    fadeTimer_.start();
}

void CaptureBoardView::stepFades() {
    for (auto fade = fades_.begin(); fade != fades_.end();) {
        // Every tick repaints each fading card. Fades that have run their full time are removed,
        // and the timer stops when none remain.
        viewport()->update(liftedRect(fade->first));
        if (clock_.elapsed() - fade->second.startMs >= fadeMs)
            fade = fades_.erase(fade);
        else
            ++fade;
    }
    if (fades_.empty())
        fadeTimer_.stop();
}

void CaptureBoardView::setHovered(std::optional<std::size_t> index) {
    if (index == hovered_)
        return;
    // Both fades start from where their cards are now, which hovered_ still tells.
    if (hovered_)
        startFade(*hovered_, 0);
    if (index)
        startFade(*index, 1);
    // `std::exchange` yields the old index, so both the card left and the card entered are
    // repainted.
    for (const auto& changed : {std::exchange(hovered_, index), index})
        if (changed)
            viewport()->update(liftedRect(*changed));
}

void CaptureBoardView::mouseMoveEvent(QMouseEvent* event) {
    const auto hit = hitAt(event->position().toPoint());
    setHovered(hit ? std::optional(hit->index) : std::nullopt);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CaptureBoardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // The press keeps both the item and the part hit. A release triggers only on the same item and
    // part, so dragging off a button cancels it.
    pressed_ = hitAt(event->position().toPoint());
    if (pressed_) {
        setHovered(pressed_->index);
        setCurrentIndex(pressed_->index);
    }
}

void CaptureBoardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const auto pressed = std::exchange(pressed_, std::nullopt);
    const auto released = hitAt(event->position().toPoint());
    if (pressed && released && *pressed == *released)
        trigger(released->index, released->part);
}

bool CaptureBoardView::viewportEvent(QEvent* event) {
    // Leaving the viewport drops the hover, so a card does not stay lifted.
    if (event->type() == QEvent::Leave)
        setHovered(std::nullopt);
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // The tooltip is handled here; returning true keeps the default tooltip handling from
        // running.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void CaptureBoardView::setCurrentIndex(std::optional<std::size_t> index) {
    // An out-of-range index counts as no item.
    if (index && *index >= count())
        index.reset();
    if (index == current_)
        return;
    const auto previous = std::exchange(current_, index);
    for (const auto& changed : {previous, index})
        if (changed)
            viewport()->update(liftedRect(*changed));
    if (!index)
        return;
    // Scrolled into view, with the ring's margin.
    const QRect rect = itemRect(*index).adjusted(0, -8, 0, 8);
    QScrollBar* bar = verticalScrollBar();
    if (rect.top() < 0)
        bar->setValue(bar->value() + rect.top());
    else if (rect.bottom() > viewport()->height())
        bar->setValue(bar->value() + rect.bottom() - viewport()->height());
    if (hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        // The item's row index is given as the focused accessible child.
        focus.setChild(int(*index));
        QAccessible::updateAccessibility(&focus);
    }
}

void CaptureBoardView::requestMenu(std::size_t index, QPoint globalPosition) {
    if (index >= count() || !actions_.menu)
        return;
    setCurrentIndex(index);
    const std::string id = captureID(index);
    actions_.menu(id, globalPosition);
}

void CaptureBoardView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        // A mouse request over empty space opens no menu.
        const auto hit = hitAt(viewport()->mapFromGlobal(event->globalPos()));
        if (hit)
            requestMenu(hit->index, event->globalPos());
        return;
    }
    if (current_) {
        const QRect rect = itemRect(*current_);
        // A keyboard request opens the menu at the current item, 24 px in from its left edge and
        // halfway down.
        requestMenu(*current_,
                    viewport()->mapToGlobal(QPoint(rect.left() + 24, rect.center().y())));
    }
}

void CaptureBoardView::keyPressEvent(QKeyEvent* event) {
    const std::size_t count = this->count();
    if (count == 0)
        return QAbstractScrollArea::keyPressEvent(event);
    // In the grid, up and down step by a whole row of columns. With 4 columns, Up from 9 gives 5;
    // Down from 9 among 12 items stays at 9, since 13 is past the end.
    const std::size_t step = mode_ == LayoutMode::grid ? std::size_t(grid_.columns()) : 1;
    // With no current item, any arrow key selects item 0 without moving.
    const std::size_t at = current_.value_or(0);
    std::optional<std::size_t> next;
    switch (event->key()) {
    case Qt::Key_Left:
        next = current_ && at > 0 ? at - 1 : at;
        break;
    case Qt::Key_Right:
        next = current_ ? std::min(at + 1, count - 1) : at;
        break;
    case Qt::Key_Up:
        next = current_ && at >= step ? at - step : at;
        break;
    case Qt::Key_Down:
        next = current_ && at + step < count ? at + step : at;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current_)
            trigger(*current_, BoardPart::body);
        return;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            // Shift+F10 opens the same menu as the context-menu key, at the current item.
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint());
            contextMenuEvent(&menu);
            return;
        }
        return QAbstractScrollArea::keyPressEvent(event);
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    setCurrentIndex(next);
}

void CaptureBoardView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // Focus in and out repaint the viewport so the ring appears or goes away.
    viewport()->update();
}

void CaptureBoardView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace tavro
