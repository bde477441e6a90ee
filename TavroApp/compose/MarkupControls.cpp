/*
 * Paints the editor's three kinds of toolbar choice button (tool, colour swatch and stroke width)
 * and maps each annotation tool to its icon. Each constructor fixes the button to its own sizeHint
 * and gives it a pointing cursor. It uses one display name as both tooltip and accessible name.
 * Each paintEvent draws the checked state itself from theme colours resolved against the widget's
 * palette, so the look follows the palette in force at paint time.
 */
#include "compose/MarkupControls.h"

#include "compose/MarkupTexts.h"
#include "ui/Theme.h"
#include "values/Utf8.h"

#include <QPainter>

namespace tavro {

Icon markupToolIcon(AnnotationTool tool) {
    switch (tool) {
    case AnnotationTool::pen:
        return Icon::pencilTip;
    case AnnotationTool::arrow:
        return Icon::arrowUpRight;
    case AnnotationTool::rectangle:
        return Icon::rectangle;
    case AnnotationTool::ellipse:
        return Icon::circle;
    case AnnotationTool::highlight:
        return Icon::highlighter;
    case AnnotationTool::blur:
        return Icon::eyeSlash;
    }
    // Reached only for a value outside the listed enumerators, which falls back to the pen's icon.
    return Icon::pencilTip;
}

MarkupToolButton::MarkupToolButton(AnnotationTool tool, QWidget* parent)
    : ChoiceButton(parent)
    , tool_(tool) {
    // The size comes from the sizeHint override in the header, 30 by 26 here, so the layout cannot
    // stretch the button.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    const QString name = toQString(displayName(tool));
    setToolTip(name);
    setAccessibleName(name);
}

void MarkupToolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor symbol = Theme::textSecondary.resolved(palette());
    // Checked means the current tool: a filled accent plate with rounded corners, and a white
    // glyph on top.
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::accent.resolved(palette()));
        painter.drawRoundedRect(QRectF(rect()), 7, 7);
        symbol = Qt::white;
    }
    // The 14-point icon is centred, e.g. in a 30 by 26 button its rectangle starts at (8, 6).
    const double glyph = 14;
    paintIcon(painter, markupToolIcon(tool_),
              QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph), symbol, 1.15);
}

MarkupSwatchButton::MarkupSwatchButton(const QString& colorHex, QWidget* parent)
    : ChoiceButton(parent)
    , colorHex_(colorHex) {
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // A colour outside the palette gets its hex text as its name, through MarkupTexts::colorName.
    const QString name = toQString(MarkupTexts::colorName(toStdString(colorHex)));
    setToolTip(name);
    setAccessibleName(name);
}

void MarkupSwatchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(QPen(Theme::border.resolved(palette()), 0.5));
    painter.setBrush(colorFromHexString(colorHex_));
    // The dot has a radius of 8, inside the 26 by 26 button, leaving room for the 12-radius ring.
    painter.drawEllipse(centre, 8, 8);
    if (isChecked()) {
        // A 2-point ring 3 points outside the dot.
        painter.setPen(QPen(Theme::textPrimary.resolved(palette()), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 12, 12);
    }
}

MarkupWidthButton::MarkupWidthButton(size_t index, QWidget* parent)
    : ChoiceButton(parent) {
    // The index must be valid for both AnnotationPalette::widths and MarkupTexts::widthNames,
    // which are indexed alike.
    setText(toQString(AnnotationPalette::widths[index].label));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    const QString name = toQString(MarkupTexts::widthNames[index]);
    setToolTip(name);
    setAccessibleName(name);
}

void MarkupWidthButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor label = Theme::textTertiary.resolved(palette());
    // Checked raises the label on a surface-coloured plate and brightens it from tertiary to
    // primary text.
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::surface.resolved(palette()));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        label = Theme::textPrimary.resolved(palette());
    }
    painter.setFont(Theme::Font::caption());
    painter.setPen(label);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tavro
