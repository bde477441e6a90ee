#pragma once

#include "ui/StoredText.h"

#include <QStringView>

#include <vector>

namespace tavro {

// Where `after` differs from `before`: the spans of `before` that gave way, in order and apart,
// in UTF-16 units, found as the note merge finds them.
std::vector<StoredText::Change> changedSpans(QStringView before, QStringView after);

} // namespace tavro
