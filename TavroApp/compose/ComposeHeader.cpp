/*
 * Builds the top of the compose box: a text-only header with an add-screenshot button when there
 * is no screenshot, otherwise a large preview of one screenshot above a sideways strip of
 * thumbnail tiles. PreviewArea holds a CaptureImageView inset by a 10 px margin, with a
 * mouse-transparent PreviewMarks overlay over its whole area; setImage hands the file path to the
 * view and the size text to the overlay. PendingStrip makes one StripTile per pending image in the
 * order given, then an AddTile, and passes their clicks on as tileClicked(id) and addClicked. Each
 * tile asks the ThumbnailLoader for its picture and repaints when the loader's callback arrives.
 * Theme colours are resolved against each widget's palette when they are used.
 */
#include "compose/ComposeHeader.h"

#include "compose/CaptureImageView.h"
#include "compose/ComposeState.h"
#include "compose/ComposeTexts.h"
#include "compose/SidewaysWheel.h"
#include "library/ThumbnailLoader.h"
#include "ui/Buttons.h"
#include "ui/FocusRing.h"
#include "ui/Icons.h"
#include "ui/Labels.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace tavro {

namespace {

// The strip only scrolls sideways, and so does the wheel over it.
class SidewaysScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        // When turnWheelSideways reports that it used the wheel on the horizontal bar, the event
        // is accepted and stops here; otherwise QScrollArea handles it as usual.
        if (turnWheelSideways(*horizontalScrollBar(), *event))
            event->accept();
        else
            QScrollArea::wheelEvent(event);
    }
};

// The same DynamicColor can give different colours under different palettes, so it is resolved
// against the palette of the widget that draws it.
QColor themed(const QWidget* widget, const DynamicColor& color) {
    return color.resolved(widget->palette());
}

// Gives an empty path when displayFile has no file for the image; callers pass that on unchanged.
QString filePath(const PendingImage& image) {
    const auto file = displayFile(image);
    return file ? toQString(file->string()) : QString();
}

QLabel* label(const QString& text, const QFont& font, const QWidget* owner,
              const DynamicColor& color) {
    // The colour is resolved once, when the label is built, and stored in its WindowText role.
    auto* shown = plainLabel(text);
    shown->setFont(font);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, themed(owner, color));
    shown->setPalette(palette);
    return shown;
}

// A capsule of white text (and a symbol) on a dark see-through fill, as drawn over pictures.
void paintCapsule(QPainter& painter, const QRectF& rect, double alpha) {
    painter.setPen(Qt::NoPen);
    // Alpha runs from 0 to 1 and is scaled to 0–255; for example, 0.55 gives lround(140.25) = 140.
    // A radius of half the height makes both ends fully round.
    painter.setBrush(QColor(0, 0, 0, static_cast<int>(std::lround(alpha * 255))));
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
}

// The painted tile at the start of the text-only header.
class SymbolTile final : public QWidget {
public:
    explicit SymbolTile(QWidget* parent)
        : QWidget(parent) {
        // The 15 px glyph drawn at 9.5 sits centred, since (34 − 15) / 2 = 9.5.
        setFixedSize(34, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(themed(this, Theme::surface));
        painter.setPen(QPen(themed(this, Theme::border), 0.5));
        // The inset is half the 0.5 px pen, so the hairline stays inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
        paintIcon(painter, Icon::textAlignleft, QRectF(9.5, 9.5, 15, 15),
                  themed(this, Theme::textTertiary), 1.1);
    }
};

// The size badge and the mark-up hint over the preview; clicks go through to the preview.
class PreviewMarks final : public QWidget {
public:
    explicit PreviewMarks(QWidget* parent)
        : QWidget(parent) {
        // Clicks fall through to the PreviewArea underneath, which is the button.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Set by PreviewArea::setImage. With an empty text the badge is still drawn, 14 px wide:
    // padding only.
    QString size;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = Theme::Font::caption();
        const QFontMetricsF metrics(font);
        painter.setFont(font);

        // The badge is the text plus 7 px on each side and 3 px above and below, placed 10 px from
        // the top-right corner. For example, 60 px of text in a 400 px area gives a badge 74 px
        // wide with its left edge at 316.
        const double badgeWidth = metrics.horizontalAdvance(size) + 14;
        const double badgeHeight = metrics.height() + 6;
        const QRectF badge(width() - 10 - badgeWidth, 10, badgeWidth, badgeHeight);
        paintCapsule(painter, badge, 0.55);
        painter.setPen(Qt::white);
        painter.drawText(badge, Qt::AlignCenter, size);

        const QString hint = ComposeTexts::clickToMarkUp();
        const double glyph = 11, gap = 4;
        // The hint is 8 px of padding, the 11 px glyph, a 4 px gap, the text and 8 more px, placed
        // 10 px from the bottom-left corner. Its text therefore starts 23 px inside the pill.
        const double hintWidth = glyph + gap + metrics.horizontalAdvance(hint) + 16;
        const double hintHeight = metrics.height() + 8;
        const QRectF pill(10, height() - 10 - hintHeight, hintWidth, hintHeight);
        paintCapsule(painter, pill, 0.5);
        paintIcon(painter, Icon::pencilTip,
                  QRectF(pill.left() + 8, pill.center().y() - glyph / 2, glyph, glyph), Qt::white,
                  1.1);
        painter.setPen(Qt::white);
        painter.drawText(pill.adjusted(8 + glyph + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         hint);
    }
};

} // namespace

// Lays out a symbol tile, a column holding a headline and a wrapping detail line, and the add
// button at the right end.
TextOnlyHeader::TextOnlyHeader(std::function<void()> onAddScreenshot, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new SymbolTile(this), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        label(ComposeTexts::noScreenshot(), Theme::Font::headline(), this, Theme::textPrimary));
    auto* detail = label(ComposeTexts::noScreenshotDetail(), Theme::Font::caption(), this,
                         Theme::textTertiary);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // A stretch of 1 gives the spare width to the text column, so the detail wraps there instead
    // of pushing the button off.
    row->addLayout(texts, 1);
    auto* add = new SecondaryButton(ComposeTexts::addScreenshot(), this);
    add->setSymbol(Icon::plus);
    add->setToolTip(ComposeTexts::addScreenshotHelp());
    add->setAccessibleName(ComposeTexts::addScreenshot());
    add->setAccessibleDescription(ComposeTexts::addScreenshotHelp());
    // The callback is copied into the lambda and called on every click.
    connect(add, &QAbstractButton::clicked, this, [onAddScreenshot] { onAddScreenshot(); });
    row->addWidget(add, 0, Qt::AlignVCenter);
    // Kept so that addButton() can return it.
    add_ = add;
}

void TextOnlyHeader::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), themed(this, Theme::surfaceSunken));
}

PreviewArea::PreviewArea(ThumbnailLoader& loader, QWidget* parent)
    : QAbstractButton(parent) {
    // Between leastHeight and height the layout may shrink the area on a short screen; the size
    // hint asks for the full height.
    setMinimumHeight(leastHeight);
    setMaximumHeight(height);
    setCursor(Qt::PointingHandCursor);
    // TabFocus lets only the keyboard give it focus, so a click opens mark-up without taking
    // focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(ComposeTexts::clickToMarkUp());
    image_ = new CaptureImageView(loader, ContentMode::fit, this);
    // The view ignores the mouse, so a click on the picture counts as a click on this button.
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Created after image_, so as the later sibling it is stacked above the picture.
    marks_ = new PreviewMarks(this);
}

QString PreviewArea::sizeText(const ImageWriter::Written& written) {
    return QString::number(written.width) + QStringLiteral(" × ") + QString::number(written.height);
}

void PreviewArea::setImage(const PendingImage& image) {
    image_->setPath(filePath(image));
    // marks_ is always the PreviewMarks made in the constructor, so the cast holds.
    static_cast<PreviewMarks*>(marks_)->size = sizeText(image.written);
    setAccessibleDescription(sizeText(image.written));
    // Setting the plain field does not repaint on its own.
    marks_->update();
}

const QString& PreviewArea::shownPath() const {
    return image_->path();
}

void PreviewArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themed(this, Theme::surfaceSunken));
    // Around the picture, in the area's own margin.
    if (showsFocusRing(*this))
        paintFocusRing(painter, *this, QRectF(rect()).adjusted(3, 3, -3, -3), 6);
}

void PreviewArea::resizeEvent(QResizeEvent*) {
    // The overlay covers the whole area while the picture is inset, so the badge and hint keep
    // their 10 px distance from the area's own edges.
    image_->setGeometry(rect().adjusted(10, 10, -10, -10));
    marks_->setGeometry(rect());
}

StripTile::StripTile(ThumbnailLoader& loader, const PendingImage& image, QWidget* parent)
    : QAbstractButton(parent)
    , imageID_(image.id)
    , marked_(!image.annotation.isEmpty()) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(false);
    setAccessibleName(QStringLiteral("Screenshot ") + PreviewArea::sizeText(image.written));
    // loaded_ is set even when the image comes back null, so paintEvent can draw the missing-image
    // mark instead of a blank tile.
    loader.load(filePath(image), this, [this](const QImage& loaded) {
        picture_ = loaded;
        loaded_ = true;
        update();
    });
}

void StripTile::setSelected(bool selected) {
    // An unchanged state skips both the accessibility update and the repaint.
    if (selected_ == selected)
        return;
    selected_ = selected;
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    update();
}

void StripTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 5, 5);
    painter.fillPath(shape, themed(this, Theme::surface));
    // There are three states: a picture is drawn; a finished load with no picture gets the missing
    // mark; while loading, only the surface fill shows.
    if (!picture_.isNull()) {
        painter.save();
        painter.setClipPath(shape);
        // Fits while keeping the aspect ratio, centred and clipped to the rounded shape. For
        // example, 1280×720 in 66×44 becomes 66×37.125, leaving about 3.4 px above and below.
        QSizeF fitted = QSizeF(picture_.size()).scaled(bounds.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(bounds.center());
        painter.drawImage(target, picture_);
        painter.restore();
    } else if (loaded_) {
        paintMissingImage(painter, rect(), *this);
    }
    // The stroke is inset by half its width so it stays inside, and the radius shrinks by the same
    // amount to follow the 5 px corner; a 2 px selection border gives an inset of 1 and a radius
    // of 4.
    const double line = selected_ ? 2 : 0.5;
    painter.setPen(QPen(themed(this, selected_ ? Theme::accent : Theme::border), line));
    painter.setBrush(Qt::NoBrush);
    const double inset = line / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), 5 - inset, 5 - inset);
    if (marked_) {
        // The badge circle is 6 + 2·2.5 = 11 px across, 2 px from the bottom-right corner; on a
        // 66×44 tile its top-left is at (53, 31).
        const double glyph = 6, pad = 2.5, diameter = glyph + 2 * pad;
        const QRectF badge(bounds.right() - 2 - diameter, bounds.bottom() - 2 - diameter, diameter,
                           diameter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themed(this, Theme::accent));
        painter.drawEllipse(badge);
        paintIcon(painter, Icon::pencilTip, badge.adjusted(pad, pad, -pad, -pad), Qt::white, 1.4);
    }
    // Inside the selection's border, so that both show, on a white edge that shows it over any
    // picture.
    if (showsFocusRing(*this)) {
        // The white ring lies 2 px in; the second, in its default colour, lies 1.5 px further in.
        paintFocusRing(painter, *this, bounds.adjusted(2, 2, -2, -2), 4, Qt::white);
        paintFocusRing(painter, *this, bounds.adjusted(3.5, 3.5, -3.5, -3.5), 3);
    }
}

AddTile::AddTile(QWidget* parent)
    : QAbstractButton(parent) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolTip(ComposeTexts::addHelp());
    setAccessibleName(ComposeTexts::add());
    setAccessibleDescription(ComposeTexts::addHelp());
}

void AddTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1 px dashed pen inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(themed(this, Theme::surface));
    QPen dashed(themed(this, Theme::borderStrong), 1);
    // Dashes of 4 and gaps of 3, counted in pen widths.
    dashed.setDashPattern({4, 3});
    painter.setPen(dashed);
    painter.drawRoundedRect(bounds, 4.5, 4.5);
    const QColor ink = themed(this, Theme::textTertiary);
    const QFont font = Theme::Font::micro();
    const QFontMetricsF metrics(font);
    const double glyph = 12, gap = 1;
    // The glyph, the gap and one line of text are centred as one block; with a 12 px line in 44
    // px, top = (44 − 12 − 1 − 12) / 2 = 9.5.
    const double top = (height() - glyph - gap - metrics.height()) / 2;
    paintIcon(painter, Icon::plus, QRectF((width() - glyph) / 2, top, glyph, glyph), ink, 1.1);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(0, top + glyph + gap, width(), metrics.height()), Qt::AlignCenter,
                     ComposeTexts::add());
    if (showsFocusRing(*this))
        paintFocusRing(painter, *this, QRectF(rect()), 5);
}

PendingStrip::PendingStrip(ThumbnailLoader& loader, const std::vector<PendingImage>& images,
                           QWidget* parent)
    : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new SidewaysScrollArea(this);
    // The tiles take the keyboard; the area around them is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // No scroll bars are shown; the wheel override moves the hidden horizontal bar.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content fill at least the viewport's width, so the trailing stretch can hold the
    // tiles at the left.
    scroll->setWidgetResizable(true);
    // With no fill of their own, the viewport and content let the strip's sunken background show
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(8);
    for (const PendingImage& image : images) {
        auto* tile = new StripTile(loader, image, content);
        // Converted once and captured by value, so each click sends the ID of that tile's image.
        const QString id = toQString(image.id);
        connect(tile, &QAbstractButton::clicked, this, [this, id] { emit tileClicked(id); });
        row->addWidget(tile, 0, Qt::AlignVCenter);
        tiles_.push_back(tile);
    }
    add_ = new AddTile(content);
    connect(add_, &QAbstractButton::clicked, this, &PendingStrip::addClicked);
    row->addWidget(add_, 0, Qt::AlignVCenter);
    // The stretch after the Add tile keeps a short row packed against the left edge.
    row->addStretch(1);
    scroll->setWidget(content);
    // The 44 px tiles plus the 8 px top and bottom margins give 60.
    scroll->setFixedHeight(44 + 16);
    outer->addWidget(scroll);
}

void PendingStrip::setSelected(const std::string& imageID) {
    // Every tile is compared: an ID matching none of them clears all selections, and each tile
    // with a matching ID is selected.
    for (StripTile* tile : tiles_)
        tile->setSelected(tile->imageID() == imageID);
}

void PendingStrip::paintEvent(QPaintEvent*) {
    // The strip paints its own background, since the scroll area's viewport and content fill none.
    QPainter(this).fillRect(rect(), themed(this, Theme::surfaceSunken));
}

} // namespace tavro
