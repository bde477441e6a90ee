/*
 * Three flat buttons, each painting itself with shared helpers. paddedText sizes a label, faded
 * scales alpha for pressed or disabled states, and paintLabel centres headline text. PrimaryButton
 * fills a rounded rect with its tint and draws a white label. SecondaryButton draws a sunken fill
 * with a hairline border, and can place an icon before its text, centring the two as a group.
 * IconButton is a fixed square that fills only while pressed. Each button paints its own focus
 * ring when showsFocusRing allows.
 */
#include "ui/Buttons.h"

#include "ui/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavro {

namespace {

// Padding on each side of the label. For example, text 50 wide and 16 high gives a hint of 78 by
// 30.
constexpr double padX = 14;
constexpr double padY = 7;
constexpr double symbolSize = 11;
constexpr double symbolGap = 5;

QSize paddedText(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    // Rounded up, so a fractional text advance is never cut off.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text) + 2 * padX)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * padY)));
}

// Multiplies the existing alpha instead of replacing it: a colour at alpha 0.5 faded by 0.4 ends
// at 0.2.
QColor faded(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(color.alphaF() * alpha));
    return color;
}

void paintLabel(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color) {
    painter.setFont(Theme::Font::headline());
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
}

} // namespace

PrimaryButton::PrimaryButton(const QString& text, DynamicColor tint, QWidget* parent)
    : QAbstractButton(parent)
    , tint_(tint) {
    setText(text);
    // A fixed policy makes the size hint the button's actual size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PrimaryButton::sizeHint() const {
    return paddedText(text(), Theme::Font::headline());
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = tint_.resolved(palette());
    painter.setPen(Qt::NoPen);
    // A disabled button (Create with no name yet) shows washed out, so it does not invite a click.
    painter.setBrush(!isEnabled() ? faded(tint, 0.4) : isDown() ? faded(tint, 0.8) : tint);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    // Inside the fill, where the accent of an ordinary ring would not show.
    if (showsFocusRing(*this))
        paintFocusRing(painter, *this, QRectF(rect()).adjusted(2, 2, -2, -2), 8, Qt::white);
    paintLabel(painter, QRectF(rect()), text(), Qt::white);
}

SecondaryButton::SecondaryButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SecondaryButton::setSymbol(Icon symbol) {
    // updateGeometry is needed because the size hint changes with the symbol.
    symbol_ = symbol;
    updateGeometry();
    update();
}

QSize SecondaryButton::sizeHint() const {
    QSize size = paddedText(text(), Theme::Font::headline());
    // A symbol adds 16 pixels: 11 for the symbol plus 5 for the gap.
    if (symbol_)
        size.rwidth() += static_cast<int>(symbolSize + symbolGap);
    return size;
}

void SecondaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QColor fill = Theme::surfaceSunken.resolved(palette());
    painter.setBrush(isDown() ? faded(fill, 0.7) : fill);
    painter.setPen(QPen(Theme::border.resolved(palette()), 0.5));
    // The 0.5-wide pen is centred on the path, so the quarter-pixel inset keeps the border's outer
    // half inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    if (showsFocusRing(*this))
        paintFocusRing(painter, *this, QRectF(rect()), 10);
    const QColor label = Theme::textSecondary.resolved(palette());
    if (!symbol_) {
        paintLabel(painter, QRectF(rect()), text(), label);
        return;
    }
    const double textWidth = QFontMetricsF(Theme::Font::headline()).horizontalAdvance(text());
    // Centres the icon, gap and text as one group. For example, a width of 100 and text 40 wide
    // give left = (100 - 11 - 5 - 40) / 2 = 22.
    const double left = (width() - symbolSize - symbolGap - textWidth) / 2;
    paintIcon(painter, *symbol_, QRectF(left, (height() - symbolSize) / 2, symbolSize, symbolSize),
              label, 1.2);
    // The text rect starts after the icon and the gap. The extra pixel of width keeps the measured
    // text from being clipped by rounding.
    paintLabel(painter, QRectF(left + symbolSize + symbolGap, 0, textWidth + 1, height()), text(),
               label);
}

IconButton::IconButton(Icon icon, int size, QWidget* parent)
    : QAbstractButton(parent)
    , icon_(icon)
    , size_(size) {
    // The size is fixed, while the glyph stays 12 pixels whatever the size.
    setFixedSize(size, size);
}

void IconButton::setSymbol(Icon icon) {
    // Only a repaint is needed here, because the size does not depend on the icon.
    icon_ = icon;
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.35);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surfaceSunken.resolved(palette()));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (showsFocusRing(*this))
        paintFocusRing(painter, *this, QRectF(rect()), 6);
    const double glyph = 12;
    // Centres the glyph in the square: with a size of 24 it is drawn at (6, 6).
    paintIcon(painter, icon_, QRectF((size_ - glyph) / 2, (size_ - glyph) / 2, glyph, glyph),
              Theme::textSecondary.resolved(palette()), 1.2);
}

} // namespace tavro
