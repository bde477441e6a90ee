#pragma once

#include "ui/StoredText.h"

#include <QStringView>

#include <vector>

namespace tavro {

// Where `after` differs from `before`: the spans of `before` that gave way, in order and apart,
// in UTF-16 units. Exact, character by character, where the texts differ in a few places; where
// that would take too long, it is found line by line, and a part that differs too much even so
// is taken as one span.
std::vector<StoredText::Change> changedSpans(QStringView before, QStringView after);

} // namespace tavro
