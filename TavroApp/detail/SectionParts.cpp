/*
 * Builders the detail pane's side-column sections share: a vertical stack with no margins and 8
 * between parts, a setter for the window-text colour, and a failure line that starts hidden and
 * follows a DetailFeed. On each failureChanged signal, the line shows the part's read failure
 * while feed.failure() holds an error, and hides again once it is empty.
 */
#include "detail/SectionParts.h"

#include "detail/DetailFeed.h"
#include "library/FailureText.h"
#include "ui/WrappingLabel.h"
#include "values/Utf8.h"

#include <QVBoxLayout>
#include <QWidget>

namespace tavro {

QVBoxLayout* sectionStack(QWidget* section) {
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

void setTextColor(QWidget* widget, const DynamicColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color.resolved(widget->palette()));
    widget->setPalette(palette);
}

WrappingLabel* readFailureLine(DetailFeed& feed, std::string_view part, QWidget* section) {
    auto* line = new WrappingLabel(QString(), Theme::Font::caption(), Theme::statusOpen, section);
    line->setObjectName(QStringLiteral("readFailure"));
    line->setSelectable(true);
    line->hide();
    // The slot copies `part` into its own string, since the view passed in need not outlive the
    // connection.
    QObject::connect(
        &feed, &DetailFeed::failureChanged, line, [line, &feed, part = std::string(part)] {
            const std::optional<std::string>& error = feed.failure();
            line->setText(error ? toQString(partReadFailure(part, *error)) : QString());
            line->setVisible(error.has_value());
        });
    return line;
}

} // namespace tavro
