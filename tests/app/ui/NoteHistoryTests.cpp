#include "ui/ChangedSpans.h"
#include "ui/NoteHistory.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <span>

using namespace tavro;
using namespace Qt::StringLiterals;

namespace {

// The note as it was, what the user types, and what the other writer puts in: apart, so that
// whose each character is stays known (a difference cannot tell whose equal characters moved
// about are). The emoji share their first UTF-16 unit.
const QString basePieces[] = {u"a"_s, u" "_s, QString(QChar::ParagraphSeparator), u"\U0001F601"_s};
const QString typedPieces[] = {u"x"_s, u"\U0001F600"_s};
const QString otherPieces[] = {u"b"_s, u"\U0001F602\u2029"_s, u"\U0001F602"_s};

// A piece of the text, and whether the user typed it.
using Piece = std::pair<QString, bool>;

std::vector<Piece> drawn(std::span<const QString> table, bool typed = false) {
    std::vector<Piece> pieces;
    for (int piece : *rc::gen::nonEmpty(
             rc::gen::container<std::vector<int>>(rc::gen::inRange(0, int(table.size())))))
        pieces.emplace_back(table[piece], typed);
    return pieces;
}

QString joined(const std::vector<Piece>& pieces, size_t count, bool typedToo = true) {
    QString text;
    for (size_t i = 0; i < count; ++i)
        text += typedToo || !pieces[i].second ? pieces[i].first : QString();
    return text;
}

} // namespace

// Typed at several places, the other writer's edits around it; redo makes the typing again.
RC_GTEST_PROP(NoteHistoryTest, UndoTakesBackTheUsersTypingPastAnotherWritersEdits, ()) {
    std::vector<Piece> text = drawn(basePieces);
    NoteHistory history;
    for (int steps = *rc::gen::inRange(1, 6); steps > 0; --steps) {
        const auto at = *rc::gen::inRange<size_t>(0, text.size() + 1);
        const std::vector<Piece> typed = drawn(typedPieces, true);
        history.record({joined(text, at).size(), {}, joined(typed, typed.size())});
        text.insert(text.begin() + std::ptrdiff_t(at), typed.begin(), typed.end());
    }
    const QString typed = joined(text, text.size());
    // The other writer's characters taken out and put in, never inside what the user typed.
    for (int edits = *rc::gen::inRange(1, 4); edits > 0; --edits) {
        std::vector<size_t> places;
        for (size_t at = 0; at <= text.size(); ++at)
            if (at == 0 || at == text.size() || !text[at - 1].second || !text[at].second)
                places.push_back(at);
        const auto at = text.begin() + std::ptrdiff_t(*rc::gen::elementOf(places));
        auto end = at;
        for (int most = *rc::gen::inRange(0, 4); most-- > 0 && end != text.end() && !end->second;)
            ++end;
        const std::vector<Piece> theirs = drawn(otherPieces);
        text.insert(text.erase(at, end), theirs.begin(), theirs.end());
    }
    const QString theirs = joined(text, text.size());
    history.passOver(changedSpans(typed, theirs));
    QString now = theirs;
    while (const auto edit = history.undo())
        now.replace(edit->position, edit->removed.size(), edit->added);
    RC_ASSERT(now == joined(text, text.size(), false));
    while (const auto edit = history.redo())
        now.replace(edit->position, edit->removed.size(), edit->added);
    RC_ASSERT(now == theirs);
}
