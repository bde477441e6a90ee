#include "RequestLines.h"

#include <ext/stdio_filebuf.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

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
        R"({"id":{"x":1},"method":"x","params":")" + big + "\"}\n" +
        R"({"\u0069d":9,"method":"x","params":{"a":[")" + big + R"("]},"id":10})" + "\n" +
        "second\r\n" + R"({"method":"x","params":")" + big);
    RequestLines lines(input, 64);
    struct Expected {
        std::string text;
        bool overlong;
        std::optional<JSON> id;
        bool notification = false;
    };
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
        EXPECT_LE(line->text.capacity(), 64u * 2);
    }
    EXPECT_FALSE(lines.next().has_value());
}

// Input as it comes through a pipe, a piece at a time: only whole lines are taken without
// waiting, and the start of a line still arriving is kept for when its end comes.
TEST(RequestLines, WithoutWaitingOnlyLinesThatHaveArrivedWholeAreTaken) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    __gnu_cxx::stdio_filebuf<char> buffer(pipeEnds[0], std::ios::in);
    std::istream input(&buffer);
    RequestLines lines(input, 64, {}, [&] {
        pollfd stream{.fd = pipeEnds[0], .events = POLLIN, .revents = 0};
        return ::poll(&stream, 1, 0) > 0;
    });
    const std::string big(100, 'x');
    struct Step {
        std::string sent;
        std::vector<std::string> taken; // "<overlong>" for an over-long line
    };
    const Step steps[] = {
        {"first\n{\"id\":", {"first"}},
        {"2,", {}},
        {"\"method\":\"ping\"}\r\nsec", {R"({"id":2,"method":"ping"})"}},
        {"ond\n\n" + big, {"second", ""}},
        {big + "\n", {"<overlong>"}},
        {"last, cut off by the end", {}},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(write(pipeEnds[1], step.sent.data(), step.sent.size()),
                  ssize_t(step.sent.size()));
        std::vector<std::string> taken;
        while (auto line = lines.arrived())
            taken.push_back(line->overlong ? "<overlong>" : line->text);
        EXPECT_EQ(taken, step.taken) << step.sent;
    }
    close(pipeEnds[1]);
    auto last = lines.arrived();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->text, "last, cut off by the end");
    EXPECT_FALSE(lines.next().has_value());
}
