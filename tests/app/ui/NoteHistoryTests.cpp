#include "ui/ChangedSpans.h"
#include "ui/NoteHistory.h"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <vector>

using namespace tavro;
using namespace Qt::StringLiterals;

namespace {

// The note as it was, what the user types, and what the other writer puts in: apart, so that
// whose each character is stays known (where equal characters are moved about, a difference
// cannot tell whose they are). The emoji share their first UTF-16 unit.
const QString basePieces[] = {u"a"_s, u" "_s, QString(QChar::ParagraphSeparator), u"\U0001F601"_s};
const QString typedPieces[] = {u"x"_s, u"\U0001F600"_s};
const QString otherPieces[] = {u"b"_s, u"\U0001F602\u2029"_s, u"\U0001F602"_s};

// A piece of the text, and the user's step that typed it (none: the other writer's).
struct Piece {
    QString text;
    int step = -1;
};

QString joined(const std::vector<Piece>& pieces, size_t count) {
    QString text;
    for (size_t i = 0; i < count; ++i)
        text += pieces[i].text;
    return text;
}

QString joined(const std::vector<Piece>& pieces) {
    return joined(pieces, pieces.size());
}

void apply(QString& text, const TextEdit& edit) {
    RC_ASSERT(text.mid(edit.position, edit.removed.size()) == edit.removed);
    text.replace(edit.position, edit.removed.size(), edit.added);
}

} // namespace

// Whatever the user typed, at several places, and wherever the other writer then changed the
// note around it, undo takes back exactly the user's typing, and redo makes it again.
RC_GTEST_PROP(NoteHistoryTest, UndoTakesBackTheUsersTypingPastAnotherWritersEdits, ()) {
    std::vector<Piece> text;
    for (int piece : *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 4)))
        text.push_back({basePieces[piece]});
    NoteHistory history;
    const int steps = *rc::gen::inRange(1, 6);
    for (int step = 0; step < steps; ++step) {
        const auto at = *rc::gen::inRange<size_t>(0, text.size() + 1);
        QString added;
        std::vector<Piece> typed;
        for (int piece :
             *rc::gen::nonEmpty(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 2)))) {
            added += typedPieces[piece];
            typed.push_back({typedPieces[piece], step});
        }
        history.record({joined(text, at).size(), {}, added});
        text.insert(text.begin() + std::ptrdiff_t(at), typed.begin(), typed.end());
    }
    const QString typed = joined(text);
    // The other writer's characters taken out and put in, never inside what the user typed.
    for (int edit = *rc::gen::inRange(1, 4); edit > 0; --edit) {
        std::vector<size_t> places;
        for (size_t at = 0; at <= text.size(); ++at)
            if (at == 0 || at == text.size() || text[at - 1].step < 0 || text[at].step < 0)
                places.push_back(at);
        const auto at = *rc::gen::elementOf(places);
        auto end = at;
        for (auto most = *rc::gen::inRange(0, 4);
             most > 0 && end < text.size() && text[end].step < 0; --most)
            ++end;
        text.erase(text.begin() + std::ptrdiff_t(at), text.begin() + std::ptrdiff_t(end));
        for (int piece :
             *rc::gen::nonEmpty(rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3))))
            text.insert(text.begin() + std::ptrdiff_t(at), Piece{otherPieces[piece]});
    }
    const QString theirs = joined(text);
    history.passOver(changedSpans(typed, theirs));

    QString now = theirs;
    while (const auto edit = history.undo())
        apply(now, *edit);
    QString untyped;
    for (const Piece& piece : text)
        untyped += piece.step < 0 ? piece.text : QString();
    RC_ASSERT(now == untyped);
    while (const auto edit = history.redo())
        apply(now, *edit);
    RC_ASSERT(now == theirs);
}
