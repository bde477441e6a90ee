#include "ui/NameList.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

using namespace tavro;

// Typing finds the first name from the keyboard's place on, round the end, that begins with what
// was typed, whatever its case; none when no name does; and every entry reads as something.
RC_GTEST_PROP(NameListTest, TypingGoesToTheNextNameThatBeginsWithIt, ()) {
    static const QStringList parts =
        QString::fromUtf8("Ada|ada |Grace|G| |\u202E|\u05D0|\u00C9mile|Zed").split(u'|');
    const auto name = rc::gen::map(
        rc::gen::container<std::vector<int>>(rc::gen::inRange<int>(0, int(parts.size()))),
        [](const std::vector<int>& picks) {
            QString text;
            for (const int pick : picks)
                text += parts[pick];
            return text;
        });
    QStringList names;
    for (const QString& stored : *rc::gen::container<std::vector<QString>>(name))
        names << entryName(stored);
    const QString typed = parts[*rc::gen::inRange<int>(0, int(parts.size()))].trimmed();
    const int from = *rc::gen::inRange<int>(0, int(names.size()) + 2);
    const int found = typedEntry(names, typed, from);
    const auto begins = [&](int at) {
        return names[at].trimmed().startsWith(typed, Qt::CaseInsensitive);
    };
    for (const QString& shown : names)
        RC_ASSERT(!shown.trimmed().isEmpty());
    if (typed.isEmpty() || names.isEmpty()) {
        RC_ASSERT(found == -1);
        return;
    }
    const auto count = int(names.size());
    if (found < 0) {
        for (int at = 0; at < count; ++at)
            RC_ASSERT(!begins(at));
        return;
    }
    RC_ASSERT(begins(found));
    // None is passed over on the way there.
    for (int at = from % count; at != found; at = (at + 1) % count)
        RC_ASSERT(!begins(at));
}
