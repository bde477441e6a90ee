/*
 * Tests the text helpers behind the detail pane and the path a tag edit takes into the store.
 * parseTagLine and tagLineText turn a typed line into tags and back. A TagLineDraft follows the
 * tags the board publishes until the user types; after that it holds the typed line, and commit()
 * yields the user's change. withTagChange, or Library::changeTags, then applies that change to the
 * tags as they stand at write time. Further tables cover event descriptions, posting through
 * CommentDraft, which addresses openableLink accepts, and the context rows and title a capture
 * yields.
 */
#include "detail/ActivityText.h"
#include "detail/CaptureContext.h"
#include "detail/CommentDraft.h"
#include "detail/ContextLink.h"
#include "detail/TagLine.h"
#include "detail/TagLineDraft.h"

#include "LibraryFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace tavro;
using tavro::test::LibraryFixture;

// Only commas split a line. Each piece is trimmed and lower-cased, and pieces that end up empty
// are dropped. Semicolons, inner spaces and line breaks stay inside a tag, and duplicates survive
// parsing; folding them is left to the store.
TEST(TagLineTest, SplitsAtCommasOnlyTrimsAndLowerCases) {
    struct Case {
        const char* line;
        std::vector<std::string> tags;
    };
    const std::vector<Case> cases{
        {"UI , Crash,, Login Page ", {"ui", "crash", "login page"}},
        {"one;two three", {"one;two three"}},
        {"", {}},
        {" , ,\t,", {}},
        {"Bug, bug, BUG", {"bug", "bug", "bug"}},
        {"\tÉTÉ\t", {"été"}},
        {"a\nb, c", {"a\nb", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseTagLine(c.line), c.tags);
    }
    // Tags are joined with a comma and a space, so a parsed line read back is not the text typed,
    // and no tags give an empty line.
    EXPECT_EQ(tagLineText({"ui", "login page"}), "ui, login page");
    EXPECT_EQ(tagLineText({}), "");
}

// parseTagLine keeps all three spellings of the name, yet the store keeps one tag. A line of
// separators only parses to no tags, after which the capture may be missing from tagsByCapture or
// map to an empty list; the test accepts either.
TEST(TagLineTest, TheStoreKeepsOneTagOfEachName) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("tagged");
    // The capture starts tagged "old", so the check shows that setTags replaces the set rather
    // than adding to it.
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {"old"}, {})));
    ASSERT_TRUE(test::awaitWrite(f.library->setTags(parseTagLine("Bug, bug, BUG"), capture.id)));
    f.settle();
    EXPECT_EQ(f.library->tagsByCapture().at(capture.id), std::vector<std::string>{"bug"});
    ASSERT_TRUE(test::awaitWrite(f.library->setTags(parseTagLine(" , "), capture.id)));
    f.settle();
    const auto& tags = f.library->tagsByCapture();
    EXPECT_TRUE(!tags.contains(capture.id) || tags.at(capture.id).empty());
}

// The line follows the board until the user changes it; Return writes the user's change on the
// tags stored then, and the line shows what another's change added.
TEST(TagLineTest, TheLineFollowsTheBoardAndReturnWritesOnlyTheUsersChange) {
    using Tags = std::vector<std::string>;
    // A case with no typed text is a line the user never touched. Where there is typed text,
    // meanwhile lets the board move between typing and Return.
    struct Case {
        const char* name;
        Tags loaded;
        // Published while the line is untouched.
        std::optional<Tags> before;
        std::optional<std::string> typed;
        // Published after the user typed, before Return.
        std::optional<Tags> meanwhile;
        // Stored once Return made the user's change.
        Tags written;
        std::string shownAfter;
    };
    // Case three: loaded {ui}, typed "ui, login" adds login, the board moves to {ui, agent}, and
    // the change applied there gives {agent, login, ui}. Case four: the user drops crash and adds
    // new, the agent drops old, so {ui, crash} becomes {new, ui}.
    const std::vector<Case> cases{
        {"an agent's change shows while untouched",
         {"ui"},
         Tags{"ui", "crash"},
         std::nullopt,
         std::nullopt,
         {"ui", "crash"},
         "ui, crash"},
        {"the user's line with nothing else changed is written as typed",
         {"ui", "crash"},
         std::nullopt,
         "Crash, Login",
         std::nullopt,
         {"crash", "login"},
         "Crash, Login"},
        {"an agent's tag added while typing stays",
         {"ui"},
         std::nullopt,
         "ui, login",
         Tags{"ui", "agent"},
         {"agent", "login", "ui"},
         "agent, login, ui"},
        {"a tag the user took out goes, one the agent took out stays out",
         {"ui", "crash", "old"},
         std::nullopt,
         "ui, old, new",
         Tags{"ui", "crash"},
         {"new", "ui"},
         "new, ui"},
        {"a duplicate the store folds keeps the typed line",
         {"ui"},
         std::nullopt,
         "Bug, bug",
         std::nullopt,
         {"bug"},
         "Bug, bug"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh draft shows its loaded tags joined exactly as tagLineText joins them.
        TagLineDraft draft(c.loaded);
        EXPECT_EQ(draft.text(), tagLineText(c.loaded));
        Tags board = c.loaded;
        if (c.before) {
            board = *c.before;
            // takeUpPublished returns true when an untouched line adopts what the board published.
            EXPECT_TRUE(draft.takeUpPublished(board));
        }
        if (c.typed) {
            draft.edit(*c.typed);
            EXPECT_TRUE(draft.isEdited());
        }
        if (c.meanwhile) {
            board = *c.meanwhile;
            // Once the line is edited, published tags are refused and the typed text is kept as it
            // was.
            EXPECT_FALSE(draft.takeUpPublished(board)) << "what the user typed stays";
            EXPECT_EQ(draft.text(), *c.typed);
        }
        if (c.typed) {
            // The change from commit() is applied to the board as it is now, not to the loaded
            // list. Each expected result in the table is in sorted order.
            const Tags written = withTagChange(board, draft.commit());
            EXPECT_EQ(written, c.written);
            // After committed, the table expects the typed text to stay where nothing else moved
            // the tags (cases two and five). Where another change was folded in (cases three and
            // four), the line shows the written tags.
            draft.committed(written);
            // Taking up the written tags afterwards returns false, so the board's echo of the
            // write does not count as a new change.
            EXPECT_FALSE(draft.takeUpPublished(written));
        }
        EXPECT_EQ(draft.text(), c.shownAfter);
        EXPECT_FALSE(draft.isEdited());
    }
}

// Return writes the user's change on the tags the library holds when it is written: what another
// program changed a moment before, which the board has not published yet, stays. A change that
// is there already writes nothing.
TEST(TagLineTest, ReturnMakesTheUsersChangeOnTheTagsStoredThen) {
    using Tags = std::vector<std::string>;
    LibraryFixture f;
    // A second store on the same database file writes without going through the library. Its tags
    // are stored but not yet published when Return is pressed.
    CaptureStore other(TavroPaths::databasePath(), nullptr);
    struct Case {
        const char* name;
        Tags loaded;
        std::string typed;
        // What another program stored after the board was published.
        Tags otherStored;
        Tags stored;
    };
    // Case three shows the counter check: the other program already left {ui}, the user's change
    // gives {ui} too, and expecting no counter change means nothing is written.
    const std::vector<Case> cases{
        // The user keeps "ui", which the other program took out.
        {"each adds one and takes one out", {"ui", "old"}, "UI, New", {"old", "y"}, {"new", "y"}},
        {"another program wrote the name otherwise", {"\u00E9t\u00E9"}, "", {"e\u0301t\u00E9"}, {}},
        {"another program made the same change", {"ui", "old"}, "ui", {"ui"}, {"ui"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Capture capture = LibraryFixture::makeCapture(c.name);
        ASSERT_TRUE(test::awaitWrite(f.library->add(capture, c.loaded, {})));
        f.reloadAndWait();
        TagLineDraft draft(f.library->tagsByCapture().at(capture.id));
        draft.edit(c.typed);
        other.setTags(c.otherStored, capture.id);
        // The counter is read before the write. Afterwards it must differ exactly when the stored
        // tags differ from what the other program left.
        const auto counter = ChangeCounter::read(other.db());
        const auto written = test::awaitWrite(f.library->changeTags(draft.commit(), capture.id));
        ASSERT_TRUE(written);
        const Tags stored = f.store().tags(capture.id);
        // Names are compared through normalizedTagNames, so order and the code points chosen for a
        // letter don't matter.
        EXPECT_EQ(normalizedTagNames(stored), normalizedTagNames(c.stored));
        // changeTags answers with exactly the tags it stored, which committed then hands back to
        // the line.
        EXPECT_EQ(*written, stored);
        EXPECT_EQ(ChangeCounter::read(other.db()) != counter, c.stored != c.otherStored);
        // The line shows the tags the write kept.
        draft.committed(*written);
        EXPECT_EQ(normalizedTagNames(parseTagLine(draft.text())), normalizedTagNames(c.stored));
    }
}

// Each kind gets its own phrase with Kim as the actor. For created the actor is left out, "no
// screenshot" gets a phrase of its own, and an empty detail gives a bare word. claimed, reopened
// and commented drop the detail. assigned looks the id up in people, falls back to the raw id, and
// says nobody when the id is empty. A kind not matched, such as the capitalised "Updated", is
// printed as given, with the separator only when there is detail.
TEST(ActivityTextTest, DescribesEachKindOfEvent) {
    const std::vector<Person> people{{"p1", "Ada", std::nullopt, std::nullopt, "human"}};
    struct Case {
        const char* kind;
        const char* detail;
        std::string text;
    };
    const std::vector<Case> cases{
        {"created", "no screenshot", "Filed without a screenshot"},
        {"created", "Region", "Captured \xE2\x80\x94 Region"},
        {"created", "", "Captured"},
        {"status_changed", "open \xE2\x86\x92 resolved",
         "Kim changed status \xE2\x80\x94 open \xE2\x86\x92 resolved"},
        {"claimed", "whatever", "Claimed by Kim"},
        {"resolved", "", "Kim resolved it"},
        {"resolved", "abc123", "Kim resolved it \xE2\x80\x94 abc123"},
        {"proposed", "a patch", "Kim proposed a fix \xE2\x80\x94 a patch"},
        {"assigned", "p1", "Kim assigned it to Ada"},
        {"assigned", "p9", "Kim assigned it to p9"},
        {"assigned", "", "Kim assigned it to nobody"},
        {"moved", "Backlog", "Kim moved it \xE2\x80\x94 Backlog"},
        {"reopened", "why", "Kim reopened it"},
        {"commented", "hello", "Kim commented"},
        {"updated", "note", "Kim updated \xE2\x80\x94 note"},
        {"Updated", "", "Kim Updated"},
        {"archived", "by rule", "Kim archived \xE2\x80\x94 by rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.detail);
        ActivityEvent event;
        event.kind = c.kind;
        event.detail = c.detail;
        event.actor = "Kim";
        EXPECT_EQ(eventDescription(event, people), c.text);
    }
}

// The draft posts trimmed text and clears only on success. For a text of line breaks only, canPost
// says yes, yet the post trims it to nothing, answers false and leaves the text. A capture that is
// missing makes the post fail with a non-empty error, and the text stays for another try.
TEST(CommentDraftTest, PostsTrimmedTextAndKeepsItWhenThePostFails) {
    LibraryFixture f;
    const Capture capture = LibraryFixture::makeCapture("commented");
    ASSERT_TRUE(test::awaitWrite(f.library->add(capture, {}, {})));
    struct Case {
        const char* name;
        std::string typed;
        std::string captureID;
        bool canPost;
        bool ok;
        bool posted;
        std::string left; // in the field afterwards
    };
    const std::vector<Case> cases{
        {"spaces around the text", "  looks broken \n", capture.id, true, true, true, ""},
        {"spaces only", "  \t ", capture.id, false, true, false, "  \t "},
        {"line breaks only", "\n\n", capture.id, true, true, false, "\n\n"},
        {"the store refuses it", "kept", "no-such-capture", true, false, false, "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommentDraft draft;
        draft.setText(c.typed);
        EXPECT_EQ(draft.canPost(), c.canPost);
        const WriteResult<bool> result = test::awaitWrite(draft.post(*f.library, c.captureID));
        EXPECT_EQ(result.ok(), c.ok);
        if (result.ok())
            EXPECT_EQ(*result, c.posted);
        else
            EXPECT_FALSE(result.error().empty());
        EXPECT_EQ(draft.text(), c.left);
    }
    // Across all four cases exactly one comment reaches the store: the first, trimmed, with "you"
    // as its author.
    const std::vector<Comment> comments = f.store().comments(capture.id);
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0].body, "looks broken");
    EXPECT_EQ(comments[0].author, "you");
}

TEST(ContextLinkTest, OnlyWebAndMailLinksOpen) {
    struct Case {
        const char* value;
        bool opens;
    };
    const std::vector<Case> cases{
        {"https://example.com/a?b=c", true},
        {"http://localhost:8080/", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/file", false},
        {"x-custom://open?thing", false},
        {"smb://server/share", false},
        {"https://", false},
        {"mailto:", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<QUrl> link = openableLink(c.value);
        EXPECT_EQ(link.has_value(), c.opens);
    }
}

// A URL row carries a QUrl only when the address would open, as the file URL's nullopt shows. The
// region capture lists App, Window, URL, Display (even when empty), Size and Mode under "Captured
// in". The text capture is titled "Filed from" and lists no Window row although it has a window
// title. With no app name the App row reads "Unknown".
TEST(CaptureContextTest, ListsWhatTheCaptureKnowsAndLinksOnlySafeAddresses) {
    Capture shot = LibraryFixture::makeCapture("shot");
    shot.imagePath = "2026/12/shot.png";
    shot.imageWidth = 1440;
    shot.imageHeight = 900;
    shot.appName = "Firefox";
    shot.windowTitle = "Checkout \xE2\x80\x94 Shop";
    shot.url = "https://shop.example/checkout";
    shot.displayName = "";
    EXPECT_EQ(contextTitle(shot), "Captured in");
    const std::vector<CaptureContextRow> rows{
        {"App", "Firefox"},
        {"Window", "Checkout \xE2\x80\x94 Shop"},
        {"URL", "https://shop.example/checkout",
         QUrl(QStringLiteral("https://shop.example/checkout"))},
        {"Display", ""},
        {"Size", "1440 \xC3\x97 900 px"},
        {"Mode", "Region"},
    };
    EXPECT_EQ(contextRows(shot), rows);

    Capture text = LibraryFixture::makeCapture("typed", CapturePriority::normal, CaptureMode::text);
    text.windowTitle = "terminal";
    text.appName = "Terminal";
    text.url = "file:///home/me/.ssh/id_rsa";
    EXPECT_EQ(contextTitle(text), "Filed from");
    const std::vector<CaptureContextRow> textRows{
        {"App", "Terminal"},
        {"URL", "file:///home/me/.ssh/id_rsa", std::nullopt},
        {"Mode", "Text only"},
    };
    EXPECT_EQ(contextRows(text), textRows);

    Capture unknown =
        LibraryFixture::makeCapture("unknown", CapturePriority::normal, CaptureMode::fullscreen);
    unknown.url = "";
    const std::vector<CaptureContextRow> unknownRows{{"App", "Unknown"}, {"Mode", "Full Screen"}};
    EXPECT_EQ(contextRows(unknown), unknownRows);
}
