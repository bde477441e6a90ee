#pragma once

#include "ui/Theme.h"

#include <string_view>

class QVBoxLayout;
class QWidget;

namespace tavro {

class DetailFeed;
class WrappingLabel;

// The stack each section of the detail pane's side column is: no margins, 8 between its parts.
QVBoxLayout* sectionStack(QWidget* section);
// Text (the window text role) in one of the theme's colours.
void setTextColor(QWidget* widget, const DynamicColor& color);
// A hidden line under a section's caption that says why the section's `part` ("comments") can't
// be read, and what to do, whenever `feed` fails; gone once it reads again.
WrappingLabel* readFailureLine(DetailFeed& feed, std::string_view part, QWidget* section);

} // namespace tavro
