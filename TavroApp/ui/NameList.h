#pragma once

#include <QString>
#include <QStringList>

namespace tavro {

// A name as an entry of a list of names reads: shown as the views show names, "(no name)" where
// nothing of it would show, without the direction isolates around it (the entry isolates it).
QString entryName(const QString& stored);

// The entry the keyboard goes to as the user types `typed` in a list of `names`: the first at or
// after `from`, wrapping round, whose name begins with it, ignoring case and surrounding spaces;
// -1 where none does.
int typedEntry(const QStringList& names, const QString& typed, int from);

} // namespace tavro
