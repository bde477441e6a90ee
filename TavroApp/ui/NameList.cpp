/*
 * Shapes stored names into list entries and finds the entry a typed prefix selects.
 */
#include "ui/NameList.h"

#include "ui/ShownText.h"

#include <limits>

namespace tavro {

namespace {

constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

} // namespace

QString entryName(const QString& stored) {
    QString name = shownName(stored, std::numeric_limits<int>::max());
    // Isolates are removed only when the name both starts and ends with them.
    if (name.startsWith(QChar(firstStrongIsolate)) && name.endsWith(QChar(popDirectionalIsolate)))
        name = name.mid(1, name.size() - 2);
    if (name.trimmed().isEmpty())
        return QStringLiteral("(no name)");
    return name;
}

int typedEntry(const QStringList& names, const QString& typed, int from) {
    const QString wanted = typed.trimmed();
    const auto count = int(names.size());
    if (wanted.isEmpty() || count == 0)
        return -1;
    for (int step = 0; step < count; ++step) {
        // Starts at `from` wrapped into range, also for negative values: with 5 names, from 7
        // starts at 2 and tries 3, 4, 0, 1; from -1 starts at 4.
        const int index = ((from % count) + count + step) % count;
        if (names[index].trimmed().startsWith(wanted, Qt::CaseInsensitive))
            return index;
    }
    return -1;
}

} // namespace tavro
