/*
 * Feeds a RequestLines reader, limited to 64 bytes a line, one stream of short, blank and
 * over-long lines. It checks what each next() returns: short lines come back as text, and
 * over-long ones come back empty and flagged. For an over-long line, the expectations also give
 * the request id that must be recovered, or the notification flag, even though the line is not
 * kept.
 */
#include "RequestLines.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tavro;

TEST(RequestLines, OverlongLinesAreDroppedAndTheNextOnesServed) {
    const std::string big(200, 'x');
    std::istringstream input(
        "first\n"
        "\n" +
        big + "\n" + R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":")" + big + "\"}\n" +
        R"({"id" : "a-1", "params":")" + big + "\"}\n" +
        R"({"method":"x","params":{"id":3,"body":")" + big + "\"}}\n" +
        // The id written last, as the SDK client writes it.
        R"({"method":"x","params":{"id":3,"body":")" + big + R"("},"jsonrpc":"2.0","id":12})" +
        "\n" + R"({"method":"x","params":{"a":")" + big + R"("}, "id" : "r-9" })" + "\r\n" +
        R"({"method":"x","params":{"a":")" + big + R"(","id":4}})" + "\n" +
        R"({"method":"x","params":{"a":")" + big + R"(\",\"id\":5}"})" + "\n" +
        R"({"method":"x","params":{"a":")" + big + R"("},"id":"a\"b"})" + "\n" +
        R"({"id":1.5,"method":"x","params":")" + big + "\"}\n" +
        R"({"\u0069d":9,"method":"x","params":{"a":[")" + big + R"("]},"id":10})" + "\n" +
        "second\r\n" + R"({"method":"x","params":")" + big);
    // 64 bytes makes every line built from big (200 bytes) over-long, while "first" and "second"
    // fit.
    RequestLines lines(input, 64);
    struct Expected {
        std::string text;
        bool overlong;
        std::optional<JSON> id;
        bool notification = false;
    };
    // Expectations run in stream order, one per line, with the final unterminated line included.
    const std::vector<Expected> expected = {
        {"first", false, std::nullopt},
        {"", false, std::nullopt},
        {"", true, std::nullopt},
        {"", true, JSON(7)},
        {"", true, JSON("a-1")},
        {"", true, std::nullopt, true}, // an argument's id is not the request's
        {"", true, JSON(12)},
        {"", true, JSON("r-9")},
        {"", true, std::nullopt, true},
        {"", true, std::nullopt}, // not closed
        {"", true, JSON("a\"b")},
        {"", true, std::nullopt},
        {"", true, JSON(10)},
        {"second", false, std::nullopt},
        {"", true, std::nullopt}, // the input ends inside an over-long line
    };
    for (const auto& want : expected) {
        auto line = lines.next();
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->text, want.text);
        EXPECT_EQ(line->overlong, want.overlong) << want.text;
        EXPECT_EQ(line->id, want.id) << want.text;
        EXPECT_EQ(line->notification, want.notification) << want.text;
        // The buffer's capacity stays within twice the limit, so an over-long line is never held
        // whole.
        EXPECT_LE(line->text.capacity(), 64u * 2);
    }
    // After the unterminated last line the reader reports that there is nothing more.
    EXPECT_FALSE(lines.next().has_value());
}
