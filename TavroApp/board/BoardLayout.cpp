/*
 * Lays out captures either as a grid of cards or as a list of rows, and answers geometry questions
 * about them: where item i sits, which items meet a scrolled band, and which item and part a point
 * is over. The grid keeps each card's height plus each grid row's top and height. The constructor
 * fixes the columns and their width from the available width. insert, remove and change keep the
 * card heights current and lay out again only the grid rows from the first affected one on. The
 * list needs only a count and one row height, so its answers are plain arithmetic.
 * fittedChipWidths shares a line's width out among chips.
 */
#include "board/BoardLayout.h"

#include <algorithm>
#include <cmath>

namespace tavro {

CardGridLayout::CardGridLayout(double width, const std::vector<CardShape>& cards,
                               const BoardLineMetrics& metrics)
    : metrics_(metrics) {
    // Negative room is treated as zero, so a very narrow view still gets one column below.
    const double available = std::max(0.0, width - 2 * padding);
    // n columns fit when n minimum widths plus n - 1 gaps fit; adding one spacing to both sides
    // turns that test into a floor. For width 1000: available is 952, floor(968 / 260) = 3
    // columns, each (952 - 32) / 3 ≈ 306.7 points wide.
    columns_ = std::max(1, int(std::floor((available + spacing) / (minColumnWidth + spacing))));
    columnWidth_ = std::clamp((available - (columns_ - 1) * spacing) / columns_, minColumnWidth,
                              maxColumnWidth);
    // Below minColumnWidth the single column shrinks to the available width, but not under 1
    // point, instead of keeping the clamped 244.
    if (available < minColumnWidth)
        columnWidth_ = std::max(available, 1.0);
    // A column held to maxColumnWidth leaves room over, which is split evenly on both sides. For
    // width 548: available is 500, one column of 340, and left_ = 24 + 80 = 104.
    const double used = columns_ * columnWidth_ + (columns_ - 1) * spacing;
    left_ = padding + std::max(0.0, (available - used) / 2);

    cardHeights_.reserve(cards.size());
    for (const CardShape& card : cards)
        cardHeights_.push_back(cardHeight(card, columnWidth_, metrics));
    layRowsFrom(0);
}

void CardGridLayout::layRowsFrom(std::size_t row) {
    const std::size_t cards = cardHeights_.size();
    const auto columns = std::size_t(columns_);
    const std::size_t rows = (cards + columns - 1) / columns;
    // The start is clamped to the rows that already existed, so the row above it holds laid-out
    // figures and rows added by growth get laid too. Rows above the start keep their figures,
    // since none of their cards changed.
    row = std::min({row, rows, rowTops_.size()});
    rowTops_.resize(rows);
    rowHeights_.resize(rows);
    double top = row == 0 ? padding : rowTops_[row - 1] + rowHeights_[row - 1] + spacing;
    for (; row < rows; ++row) {
        const auto first = cardHeights_.begin() + std::ptrdiff_t(row * columns);
        const auto last =
            cardHeights_.begin() + std::ptrdiff_t(std::min(cards, (row + 1) * columns));
        // Each grid row is as tall as its tallest card. The last row may hold fewer cards than
        // there are columns.
        const double height = *std::max_element(first, last);
        rowTops_[row] = top;
        rowHeights_[row] = height;
        top += height + spacing;
    }
    // An empty grid reports a height of 0, not two paddings.
    contentHeight_ = rows == 0 ? 0 : rowTops_.back() + rowHeights_.back() + padding;
}

// Precondition: at ≤ count(). New heights use the current column width and metrics. Inserting at 7
// in a 3-column grid re-lays rows 2 on, because every card after it moves one slot.
void CardGridLayout::insert(std::size_t at, const std::vector<CardShape>& cards) {
    std::vector<double> heights;
    heights.reserve(cards.size());
    for (const CardShape& card : cards)
        heights.push_back(cardHeight(card, columnWidth_, metrics_));
    cardHeights_.insert(cardHeights_.begin() + std::ptrdiff_t(at), heights.begin(), heights.end());
    layRowsFrom(at / std::size_t(columns_));
}

// Precondition: at + count ≤ count(). The cards after the gap move up, so rows from at's row on
// are laid again.
void CardGridLayout::remove(std::size_t at, std::size_t count) {
    const auto first = cardHeights_.begin() + std::ptrdiff_t(at);
    cardHeights_.erase(first, first + std::ptrdiff_t(count));
    layRowsFrom(at / std::size_t(columns_));
}

// Precondition: at < count(). Returns false when the height is unchanged. It also returns false
// when the row's tallest card is just as tall; the new height is stored, but no row moves.
bool CardGridLayout::change(std::size_t at, const CardShape& card) {
    const double height = cardHeight(card, columnWidth_, metrics_);
    if (height == cardHeights_[at])
        return false;
    cardHeights_[at] = height;
    const auto columns = std::size_t(columns_);
    const std::size_t row = at / columns;
    const auto first = cardHeights_.begin() + std::ptrdiff_t(row * columns);
    const auto last =
        cardHeights_.begin() + std::ptrdiff_t(std::min(cardHeights_.size(), (row + 1) * columns));
    if (*std::max_element(first, last) == rowHeights_[row])
        return false;
    layRowsFrom(row);
    return true;
}

double CardGridLayout::cardHeight(const CardShape& card, double columnWidth,
                                  const BoardLineMetrics& metrics) {
    // With the default metrics, a card with its title in the details, a 300-point title in a
    // 306.7-point column (text width 286.7, so two lines) and a meta line is 148 + 20 + 14 + 32 +
    // 7 + 7 + 18 = 246 points tall.
    double height = headerHeight + 2 * detailsPadding + metrics.caption;
    if (card.titleInDetails) {
        // The title takes a second line when its one-line width passes the column less 10 on each
        // side; it is never counted as more than two lines.
        const bool twoLines = card.titleWidth > columnWidth - 2 * detailsPadding;
        height += metrics.headline * (twoLines ? 2 : 1) + detailsSpacing;
    }
    if (card.hasMetaLine)
        height += detailsSpacing + metrics.meta;
    return std::ceil(height);
}

QRectF CardGridLayout::cardRect(std::size_t index) const {
    // Precondition: index < count().
    const std::size_t row = index / size_t(columns_);
    const std::size_t column = index % size_t(columns_);
    // A card shorter than its row's tallest keeps its top in line with its neighbours'.
    return QRectF(left_ + double(column) * (columnWidth_ + spacing), rowTops_[row], columnWidth_,
                  cardHeights_[index]);
}

std::pair<std::size_t, std::size_t> CardGridLayout::visibleRange(double top, double bottom) const {
    // Row bottoms grow with row tops, so both ends are a binary search.
    const auto after = std::upper_bound(rowTops_.begin(), rowTops_.end(), bottom);
    // lastRow counts the rows whose top is at or above bottom; rows below it start past the band.
    const std::size_t lastRow = std::size_t(after - rowTops_.begin());
    std::size_t low = 0;
    std::size_t high = lastRow;
    // Finds the first row, among those, whose bottom reaches top. This works because row bottoms
    // rise with row tops.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (rowTops_[mid] + rowHeights_[mid] < top)
            low = mid + 1;
        else
            high = mid;
    }
    const std::size_t firstRow = low;
    // Rows become card indices clamped to count(). With 3 columns and 10 cards, rows 1 to 3
    // visible give cards 3 to min(10, 12) = 10.
    const std::size_t first = std::min(count(), firstRow * size_t(columns_));
    const std::size_t last = std::min(count(), lastRow * size_t(columns_));
    return {first, std::max(first, last)};
}

// Buttons are laid from the right edge leftwards and each is put at the front, so the result reads
// left to right. For a card whose right edge is 330 and 2 buttons, the x spans are 268–292 and
// 298–322, each ending 8 above the header's bottom.
std::vector<QRectF> CardGridLayout::actionRects(const QRectF& card, std::size_t actions) {
    std::vector<QRectF> rects;
    double right = card.right() - actionInset;
    const double top = card.top() + headerHeight - actionInset - actionSide;
    for (std::size_t i = 0; i < actions; ++i) {
        rects.insert(rects.begin(), QRectF(right - actionSide, top, actionSide, actionSide));
        right -= actionSide + actionSpacing;
    }
    return rects;
}

std::optional<std::size_t> CardGridLayout::cardAt(QPointF point) const {
    // Rejects a point left of the grid, in a gutter, right of the last column, above the first
    // row, in a slot past the last card, or below a card shorter than its row.
    const double x = point.x() - left_;
    if (x < 0 || rowTops_.empty())
        return std::nullopt;
    const auto column = std::size_t(x / (columnWidth_ + spacing));
    if (column >= size_t(columns_) || x - double(column) * (columnWidth_ + spacing) > columnWidth_)
        return std::nullopt;
    // The row is the last one whose top is at or above the point.
    auto after = std::upper_bound(rowTops_.begin(), rowTops_.end(), point.y());
    if (after == rowTops_.begin())
        return std::nullopt;
    const std::size_t row = std::size_t(after - rowTops_.begin()) - 1;
    const std::size_t index = row * size_t(columns_) + column;
    if (index >= count() || !cardRect(index).contains(point))
        return std::nullopt;
    return index;
}

// With the default metrics the text block is 16 + 3 + 14 = 33 points, less than the 42-point
// thumbnail, so a row is 16 + 42 = 58 points tall.
RowListLayout::RowListLayout(double width, std::size_t count, const BoardLineMetrics& metrics)
    : width_(width)
    , count_(count)
    , rowHeight_(std::ceil(2 * insetY +
                           std::max(thumbnailHeight, metrics.headline + 3 + metrics.caption))) {}

double RowListLayout::contentHeight() const {
    if (count_ == 0)
        return 0;
    // Three rows of 58 give 32 + 174 + 2 = 208 points.
    return 2 * padding + double(count_) * rowHeight_ + double(count_ - 1) * spacing;
}

QRectF RowListLayout::rowRect(std::size_t index) const {
    return QRectF(padding, padding + double(index) * (rowHeight_ + spacing),
                  std::max(0.0, width_ - 2 * padding), rowHeight_);
}

std::pair<std::size_t, std::size_t> RowListLayout::visibleRange(double top, double bottom) const {
    const double pitch = rowHeight_ + spacing;
    // A row partly inside the band counts, and both ends are clamped to [0, count]. With a
    // 59-point pitch, the band 100 to 300 gives floor(84 / 59) = 1 to floor(284 / 59) + 1 = 5.
    const double firstRow = std::floor((top - padding) / pitch);
    const double lastRow = std::floor((bottom - padding) / pitch) + 1;
    const auto clampIndex = [this](double value) {
        return std::size_t(std::clamp(value, 0.0, double(count_)));
    };
    return {clampIndex(firstRow), clampIndex(lastRow)};
}

std::optional<BoardHit> RowListLayout::hitTest(QPointF point) const {
    // A default-constructed layout has a row height of 0 and never reports a hit.
    if (point.y() < padding || rowHeight_ <= 0)
        return std::nullopt;
    // A point in the 1-point gap between rows, or outside a row's x span, falls outside rowRect
    // and misses.
    const auto index = std::size_t((point.y() - padding) / (rowHeight_ + spacing));
    if (index >= count_ || !rowRect(index).contains(point))
        return std::nullopt;
    return BoardHit{index, BoardPart::body};
}

std::vector<double> fittedChipWidths(const std::vector<double>& natural, double available,
                                     double spacing, double narrowest) {
    std::vector<double> widths(natural.size(), 0);
    // Tries all the chips first, then one fewer at a time, dropping from the end. Chips past
    // `shown` keep 0.
    for (std::size_t shown = natural.size(); shown > 0; --shown) {
        const double room = available - double(shown - 1) * spacing;
        const auto used = [&](double cap) {
            double sum = 0;
            for (std::size_t i = 0; i < shown; ++i)
                sum += std::min(natural[i], cap);
            return sum;
        };
        const double widest = *std::max_element(natural.begin(), natural.begin() + shown);
        // Even with every chip held to `narrowest` these chips overflow, so the last one is
        // dropped.
        if (used(narrowest) > room)
            continue;
        // The widest give way first, down to one common width.
        double cap = widest;
        // Bisects for the largest common cap that still fits. Chips narrower than the cap keep
        // their own width. For natural widths 60, 100 and 40, available 180, spacing 5 and
        // narrowest 30, room is 170 and the cap settles at 70, giving 60, 70 and 40.
        if (used(widest) > room) {
            double low = narrowest, high = widest;
            // Forty halvings narrow the cap to (widest - narrowest) / 2^40; low always fits.
            for (int step = 0; step < 40; ++step) {
                const double mid = (low + high) / 2;
                (used(mid) > room ? high : low) = mid;
            }
            cap = low;
        }
        for (std::size_t i = 0; i < shown; ++i)
            widths[i] = std::min(natural[i], cap);
        return widths;
    }
    // An empty input gives an empty result; if no chip fits, every width is 0.
    return widths;
}

} // namespace tavro
