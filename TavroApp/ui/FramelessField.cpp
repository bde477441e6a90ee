/*
 * Clears a text field's base colour and background fill so its container's painting shows through,
 * and takes text and placeholder colours from the theme.
 */
#include "ui/FramelessField.h"

#include "ui/Theme.h"

#include <QWidget>

namespace tavro {

void framelessField(QWidget* field, const QFont& font) {
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::textPrimary.resolved(field->palette()));
    palette.setColor(QPalette::PlaceholderText, Theme::textTertiary.resolved(field->palette()));
    field->setPalette(palette);
    field->setAutoFillBackground(false);
}

} // namespace tavro
