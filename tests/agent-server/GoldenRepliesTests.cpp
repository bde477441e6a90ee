// Whole replies, byte for byte, against the files in golden/. Each file holds pairs of lines: a
// request, then the reply line it gets (or an empty line for none). "$LIBRARY" stands for the
// library folder. Set TAVRO_UPDATE_GOLDEN=1 to rewrite the files from the current replies.
#include "AgentBoard.h"

#include <cstdlib>
#include <fstream>

using namespace tavro;
using namespace tavro::test;

namespace {

// The server answers from the AgentBoard store as agent claude, with a clock that always returns
// T, so ages in the golden replies stay the same between runs.
struct GoldenRepliesTest : AgentBoard {
    TavroMCPServer server{-1, store, "claude", [] {
                              return T;
                          }};

    // Seeds three captures: a high-priority grouped one with tags, two screenshots and a user
    // comment; a Mail typo; and a forty-day-old one resolved by you with ref v1.0. The golden
    // files hard-code the ids and text these produce.
    void SetUp() override {
        auto group = store->upsertGroup(CaptureGroup{.id = "g-checkout",
                                                     .name = "checkout flow",
                                                     .colorHex = "#6E7BF2",
                                                     .createdAt = T,
                                                     .updatedAt = T});
        Capture checkout{.id = idOf(1),
                         .createdAt = T - 3 * 3600,
                         .updatedAt = T - 3 * 3600,
                         .note = "Checkout button overlaps the total\nOnly on narrow windows.",
                         .priority = CapturePriority::high,
                         .groupID = group.id,
                         .imagePath = "2025/06/c0000001-0.png",
                         .captureMode = CaptureMode::region,
                         .appName = "Firefox",
                         .appBundleID = "firefox",
                         .windowTitle = "Checkout \u2014 Shop",
                         .url = "https://shop.example/checkout",
                         .displayName = "DP-1"};
        store->insert(checkout);
        store->setTags({"mobile", "layout"}, checkout.id);
        addScreenshot(checkout.id, 64, 40);
        addScreenshot(checkout.id, 64, 40, true);
        store->addComment(Comment{.id = "m1",
                                  .captureID = checkout.id,
                                  .author = "you",
                                  .body = "Still there on \u201Cnarrow\u201D",
                                  .createdAt = T - 600,
                                  .kind = "comment"});

        auto typo = add(2, "Typo in the footer", T - 90);
        change(typo.id, [](Capture& c) { c.appName = "Mail"; });
        auto old = add(3, "Old layout bug", T - 40 * 86400);
        store->resolve(old.id, std::string("v1.0"), "you");
    }

    // Replays each request line through server.reply and compares the serialized reply with the
    // following line; when there is no reply, an empty line is expected.
    void check(const std::string& name) {
        std::filesystem::path file = std::string(TAVRO_GOLDEN) + "/" + name;
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        // An odd line count means a request is missing its reply line, so the test stops before
        // pairing lines wrongly.
        ASSERT_EQ(lines.size() % 2, 0u) << file;
        std::string library = TavroPaths::libraryRoot().string();
        std::string updated;
        for (size_t i = 0; i < lines.size(); i += 2) {
            auto parsed = JSONRPC::parse(lines[i]);
            auto request = std::get_if<JSONRPC::Request>(&parsed);
            ASSERT_TRUE(request) << lines[i];
            auto reply = server.reply(*request);
            std::string actual = reply ? *JSONRPC::serialize(*reply) : "";
            // The library root can differ between runs, so every occurrence in the reply is
            // replaced with $LIBRARY before comparing.
            for (size_t at; (at = actual.find(library)) != std::string::npos;)
                actual.replace(at, library.size(), "$LIBRARY");
            EXPECT_EQ(actual, lines[i + 1]) << "reply to " << lines[i];
            // The rewrite text is built from the actual replies even when a comparison fails, so
            // an update run records the current output.
            updated += lines[i] + "\n" + actual + "\n";
        }
        // Only the variable's presence is checked, so TAVRO_UPDATE_GOLDEN=0 or an empty value also
        // rewrites the file.
        if (std::getenv("TAVRO_UPDATE_GOLDEN"))
            std::ofstream(file) << updated;
    }
};

} // namespace

TEST_F(GoldenRepliesTest, Session) {
    check("session.jsonl");
}
TEST_F(GoldenRepliesTest, Listing) {
    check("listing.jsonl");
}
TEST_F(GoldenRepliesTest, Detail) {
    check("detail.jsonl");
}
TEST_F(GoldenRepliesTest, Changes) {
    check("changes.jsonl");
}
