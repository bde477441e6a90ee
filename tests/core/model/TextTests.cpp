/*
 * Checks the text helpers: trimming with two whitespace sets, flattening text to one line, case
 * mapping, counting and cutting by user-perceived character, repairing ill-formed UTF-8, canonical
 * comparison and search folding, and removing what a terminal would act on. Most tests are tables
 * of input and expected output, each failure printed with its input. One property test builds
 * random text from multi-byte pieces and checks that cutting it loses nothing and never splits a
 * character.
 */
#include "model/Text.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

using namespace tavro::text;

TEST(Text, TrimsEachWhitespaceSet) {
    struct Case {
        std::string input;
        Whitespace set;
        std::string expected;
    };
    // Horizontal takes spaces, tabs and Unicode spaces such as no-break, em and ideographic
    // spaces, but leaves line breaks. AndNewlines also trims CR, LF and the line separator.
    const Case cases[] = {
        {"  hello\t", Whitespace::Horizontal, "hello"},
        {"\u00A0\u2003hi\u3000", Whitespace::Horizontal, "hi"},
        {"\nhi\n", Whitespace::Horizontal, "\nhi\n"},
        {"\r\n hi \u2028", Whitespace::AndNewlines, "hi"},
        {" \t ", Whitespace::AndNewlines, ""},
        {"a b", Whitespace::AndNewlines, "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimmed(c.input, c.set), c.expected) << c.input;
    EXPECT_TRUE(isBlank("\u2009\t", Whitespace::Horizontal));
    EXPECT_FALSE(isBlank("\n", Whitespace::Horizontal));
    EXPECT_TRUE(isBlank("\n", Whitespace::AndNewlines));
}

TEST(Text, PutsATextOnOneLine) {
    struct Case {
        std::string input;
        std::string expected;
    };
    // Each line break becomes one space, so two LFs give two spaces while CRLF gives one. A lone
    // 0xC2 byte passes through unchanged rather than being replaced.
    const Case cases[] = {
        {"design panel", "design panel"},
        {"design\n[c0000009] OPEN forged", "design [c0000009] OPEN forged"},
        {"a\r\nb", "a b"},
        {"a\n\nb", "a  b"},
        {"a\rb\vc\fd", "a b c d"},
        {"a\u0085b\u2028c\u2029d", "a b c d"},
        {"tab\tstays \u00E9 \u2014 \u00C2", "tab\tstays \u00E9 \u2014 \u00C2"},
        {"ill\xC2"
         "formed\n",
         "ill\xC2"
         "formed "},
        {"", ""},
        // What a terminal or a text layout would act on goes; tabs stay, as spaces do.
        {"\x1B[31mred\x1B[0m team", "red team"},
        {"bell\a nul" + std::string(1, '\0') + " del\x7F back\b esc\x1B", "bell nul del back esc"},
        {"c1 \xC2\x9B and \xC2\x80 go", "c1  and  go"},
        {"\u202Eexe.gnp\u202C \u2066iso\u2069 \u202A\u202B\u202D\u2067\u2068", "exe.gnp iso "},
        {"\x1B]0;title\a name\nnext", " name next"},
        {"\x1B]0;unterminated\nnext", " next"},
        {"keeps \u200D joiners, \u200F marks and \u00A0 spaces",
         "keeps \u200D joiners, \u200F marks and \u00A0 spaces"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(singleLine(c.input), c.expected) << c.input;
}

TEST(Text, CaseMappingAndCharacters) {
    EXPECT_EQ(lowercased("ÄRGER UI"), "ärger ui");
    EXPECT_EQ(lowercased("İ"), "i\u0307");
    // A family emoji and a flag are one character each.
    const std::string family = "👨‍👩‍👧";
    // Counting is by grapheme cluster: the joined family and the pair of regional indicators are
    // one each, so three in all.
    EXPECT_EQ(characterCount(family + "🇩🇪a"), 3u);
    EXPECT_EQ(prefixCharacters(family + "🇩🇪a", 1), family);
    // A base letter keeps its combining accent, and asking for more characters than the text has
    // returns all of it.
    EXPECT_EQ(prefixCharacters("e\u0301x", 1), "e\u0301");
    EXPECT_EQ(prefixCharacters("ab", 5), "ab");
}

// Pieces of a long text join back to it, each within its count and cut between characters only:
// text of repeated words, line breaks, multi-byte letters and clusters of many code points.
RC_GTEST_PROP(Text, CutsATextIntoPiecesThatJoinBackWhole, ()) {
    static const std::vector<std::string> parts{"save ",
                                                "the ",
                                                "\n",
                                                "\n\n",
                                                "\u00E9t\u00E9 ",
                                                "\u30AB",
                                                "\U0001F41B",
                                                "\U0001F468\u200D\U0001F469\u200D\U0001F467",
                                                "e\u0301\u0302\u0303",
                                                "\U0001F1E9\U0001F1EA"};
    // chosen may be empty, so the empty text is covered too; then every piece returned must still
    // be non-empty.
    const auto chosen =
        *rc::gen::container<std::vector<size_t>>(rc::gen::inRange<size_t>(0, parts.size()));
    std::string text;
    for (size_t i : chosen)
        text += parts[i];
    // Pieces must hold between one and count characters. If a cut fell inside a cluster, the
    // halves would count more than the whole, so the sum check below would fail.
    const size_t count = *rc::gen::inRange<size_t>(1, 40);
    const auto cut = pieces(text, count);
    std::string joined;
    size_t characters = 0;
    for (const auto& piece : cut) {
        RC_ASSERT(!piece.empty());
        RC_ASSERT(characterCount(piece) <= count);
        characters += characterCount(piece);
        joined += piece;
    }
    RC_ASSERT(joined == text);
    RC_ASSERT(characters == characterCount(text));
}

TEST(Text, ReplacesIllFormedUTF8) {
    EXPECT_EQ(validUTF8("ok"), "ok");
    // Each ill-formed byte becomes one U+FFFD, and a three-byte sequence cut short after two bytes
    // gives a single replacement, not two.
    EXPECT_EQ(validUTF8("a\xFFz"), "a\uFFFDz");
    EXPECT_EQ(validUTF8("\xE2\x82"), "\uFFFD");
}

TEST(Text, ComparesByCanonicalEquivalence) {
    // Only canonical equivalence matches: precomposed and decomposed forms are equal, while the
    // compatibility forms checked below are not.
    EXPECT_TRUE(canonicallyEqual("caf\u00E9", "cafe\u0301"));
    EXPECT_TRUE(canonicallyEqual("\u212B", "\u00C5")); // Ångström sign and letter Å
    EXPECT_FALSE(canonicallyEqual("caf\u00E9", "cafe"));
    EXPECT_FALSE(canonicallyEqual("\uFB01", "fi")); // a compatibility ligature is not canonical
    EXPECT_TRUE(canonicallyEqual("", ""));
}

TEST(Text, ComposesAndFoldsForSearch) {
    struct Case {
        std::string input;
        std::string composedForm;
        std::string folded;
    };
    // composed applies canonical composition and repairs bad bytes; foldedForSearch also
    // case-folds, so the capital sharp s folds to ß and differently composed capitals fold alike.
    const Case cases[] = {
        {"Plain ASCII", "Plain ASCII", "plain ascii"},
        {"Cafe\u0301", "Caf\u00E9", "caf\u00E9"},
        {"\u212B", "\u00C5", "\u00E5"},             // Ångström sign
        {"\u00C4RGER", "\u00C4RGER", "\u00E4rger"}, // precomposed stays
        {"\u1E9E", "\u1E9E", "\u00DF"},             // capital sharp s
        {"a\xFFz", "a\uFFFDz", "a\uFFFDz"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(composed(c.input), c.composedForm) << c.input;
        EXPECT_EQ(foldedForSearch(c.input), c.folded) << c.input;
    }
    EXPECT_EQ(foldedForSearch("ÉCOLE"), foldedForSearch("E\u0301cole"));
}

TEST(Text, StripsWhatATerminalWouldActOn) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Unlike singleLine, newlines and tabs stay and a CR is dropped. CSI, title and link sequences
    // ending at BEL or ESC backslash, two-byte escapes, C0 and C1 controls and bidi overrides go;
    // a CSI cut short by a non-ASCII letter ends there and keeps the letter.
    const std::vector<Case> cases = {
        {"plain\ttext\nnext line", "plain\ttext\nnext line"},
        {"bell\a, back\b, nul" + std::string(1, '\0') + ", cr\r\n", "bell, back, nul, cr\n"},
        {"\x1B[31mred\x1B[0m \x1B[2J\x1B[1;1H", "red "},
        {"\x1B]0;new title\a after \x1B]8;;http://x\x1B\\link\x1B]8;;\x1B\\", " after link"},
        {"\x1B"
         "c reset, \x1B(B charset, del\x7F",
         " reset,  charset, del"},
        {"c1 \xC2\x85 csi \xC2\x9B"
         "2J",
         "c1  csi 2J"},
        {"\u202Egnp.exe and \u2066isolate\u2069 \u202A\u202B\u202C\u202D", "gnp.exe and isolate "},
        {"keeps \u200D joiners, \u00E9 and \U0001F600 and \u05D0\u05D1",
         "keeps \u200D joiners, \u00E9 and \U0001F600 and \u05D0\u05D1"},
        {"broken \xFF utf-8, trailing escape \x1B", "broken \uFFFD utf-8, trailing escape "},
        {"\x1B[3\u00E9t\x1B]0;unterminated\nnext", "\u00E9t\nnext"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutControlCharacters(c.in), c.out) << c.in;
}
