/*
 * Tests for the get_capture tool, run against the AgentBoard fixture. Each test fills the store
 * through add and addScreenshot, sometimes rewrites rows or files underneath, then calls the tool
 * and checks the reply block by block. The first block of each capture is its detail text.
 * Screenshot captions, images and notes about what was left out follow it. The shape and imageSize
 * helpers reduce a reply to a letter pattern and to the pixel size of an attached image, so the
 * tests can check the layout, the caps, the scaling and the reply budget without comparing image
 * bytes.
 */
#include "AgentBoard.h"
#include "Formatting.h"
#include "StandardErrorCapture.h"
#include "model/Image.h"

#include <openssl/evp.h>

using namespace tavro;
using namespace tavro::test;

namespace {

// Fixture adding two static readers of a ToolResult. It keeps no state beyond what AgentBoard
// holds.
struct CaptureDetailToolTest : AgentBoard {
    // One letter per block: t for text, i for image; and the texts that are not detail blocks.
    static std::string shape(const ToolResult& result) {
        std::string out;
        // Any block whose "type" is not "image" counts as text. Captions, warnings and notes about
        // left-out screenshots therefore all read as t.
        for (const auto& block : result.content)
            out += block["type"] == "image" ? 'i' : 't';
        return out;
    }

    // Base64-decodes the block's data with OpenSSL and decodes the bytes as an image. It returns
    // an empty PixelSize when the bytes do not decode, so a broken image fails the size comparison
    // instead of crashing the test.
    static PixelSize imageSize(const JSON& block) {
        EXPECT_EQ(block["mimeType"], "image/png");
        auto text = block["data"].get<std::string>();
        // Every 4 base64 characters decode to at most 3 bytes, so 8 characters need a 6-byte
        // buffer. EVP_DecodeBlock writes no more than that.
        std::vector<uint8_t> bytes(text.size() / 4 * 3);
        int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const uint8_t*>(text.data()),
                                     int(text.size()));
        // EVP_DecodeBlock returns -1 on malformed input. Clamping to 0 leaves an empty buffer,
        // which Image::decode is then given.
        bytes.resize(size_t(std::max(length, 0)));
        auto image = Image::decode(bytes);
        return image ? image->size() : PixelSize{};
    }
};

} // namespace

// Each case gives get_capture no usable id, and each must fail with one text block. Blank ids
// count as absent. An empty `ids` array still fails even beside a valid `id`. The count in the
// too-many message is taken after blanks are dropped, so eight entries with one blank report 7.
TEST_F(CaptureDetailToolTest, ArgumentErrors) {
    add(1, "One");
    const std::string pass = "Pass `id` (one capture) or `ids` (up to 6).";
    struct Case {
        JSON arguments;
        std::string failure;
    };
    const Case cases[] = {
        {JSON::object(), pass},
        {{{"id", "  \t"}}, pass},
        {{{"ids", {" ", ""}}}, pass},
        {{{"ids", JSON::array()}, {"id", "c0000001"}}, pass},
        {{{"ids", {"a", "b", "c", "d", "e", "f", "g"}}},
         "get_capture takes at most 6 ids at a time; you passed 7."},
        {{{"ids", {"a", "b", "c", "d", "e", "f", "g", " "}}},
         "get_capture takes at most 6 ids at a time; you passed 7."},
    };
    // The arguments are streamed on failure so a broken case can be told apart from the others.
    for (const auto& c : cases) {
        auto result = call("get_capture", c.arguments);
        EXPECT_TRUE(result.isError) << c.arguments;
        EXPECT_EQ(result.content, std::vector<JSON>{ToolResult::textBlock(c.failure)})
            << c.arguments;
    }
    // `ids` given as a plain string, next to the same `id`, is accepted and answers with one text
    // block.
    auto single = call("get_capture", {{"ids", "c0000001"}, {"id", "c0000001"}});
    EXPECT_FALSE(single.isError);
    EXPECT_EQ(shape(single), "t");
}

// The ids list holds a duplicate and an unknown id padded with spaces. Resolved captures come back
// in the order asked, duplicates included. Unresolved ids are gathered, trimmed, into one trailing
// block. With include_image false, even the capture that has a cover PNG gets no image block.
TEST_F(CaptureDetailToolTest, TextBlocksAndTheUnresolved) {
    auto one = add(1, "One");
    auto two = add(2, "Two", T - 60, writePNG("2025/06/two.png", 50, 40));
    auto result = call("get_capture", {{"ids", {"c0000001", " nothing ", "c0000002", "c0000001"}},
                                       {"include_image", false}});
    EXPECT_FALSE(result.isError);
    ASSERT_EQ(shape(result), "tttt");
    // Builds the expected detail text from the same stored capture, its activity and the fixture
    // clock T, so the test does not hard-code the format.
    auto detail = [&](const Capture& c) {
        return Format::detail(*store->capture(c.id), std::nullopt, {}, {}, store->activity(c.id),
                              {}, T);
    };
    EXPECT_EQ(result.content[0]["text"], detail(one));
    EXPECT_EQ(result.content[1]["text"], detail(two));
    EXPECT_EQ(result.content[2]["text"], detail(one));
    EXPECT_EQ(result.content[3]["text"],
              "Could not resolve: nothing. Call list_captures for current ids.");

    // An id that resolves to nothing is not an error: the reply is the single resolve message.
    auto unknown = call("get_capture", {{"id", "zzz"}});
    EXPECT_FALSE(unknown.isError);
    EXPECT_EQ(unknown.content, std::vector<JSON>{ToolResult::textBlock(
                                   "Could not resolve: zzz. Call list_captures for current ids.")});
}

// Ten 300×150 screenshots, the second one marked up by the user. A reply attaches at most 8, so
// the shape is the detail text, 8 caption/image pairs, then one note. That puts caption 1 at index
// 1, caption 2 at 3, caption 8 at 15 and the note at 17.
TEST_F(CaptureDetailToolTest, ScreenshotsAreCaptionedScaledAndCapped) {
    auto ten = add(1, "Ten shots");
    for (int i = 0; i < 10; ++i)
        addScreenshot(ten.id, 300, 150, i == 1);
    auto result = call("get_capture", {{"id", "c0000001"}, {"max_image_edge", 200}});
    ASSERT_EQ(shape(result), "t"
                             "titititititititi"
                             "t");
    EXPECT_EQ(result.content[1]["text"], "Screenshot 1 of 10");
    EXPECT_EQ(result.content[3]["text"], "Screenshot 2 of 10 \u2014 marked up by the user");
    EXPECT_EQ(result.content[15]["text"], "Screenshot 8 of 10");
    // What is left out says how to reach it: on its own, or nowhere but the files.
    EXPECT_EQ(result.content[17]["text"],
              "(2 more screenshot(s) on this capture not attached (screenshots 9\u201310): a reply "
              "attaches at most 8, and no call attaches more. The text above lists their files.)");
    // The detail text still lists the files of all ten screenshots, including the tenth one that
    // is not attached.
    EXPECT_NE(result.content[0]["text"].get<std::string>().find("\n  10. /"), std::string::npos);
    auto six = add(2, "Six shots");
    for (int i = 0; i < 6; ++i)
        addScreenshot(six.id, 300, 150);
    // The cap of 8 spans the call. The six-shot capture comes first and uses 6, leaving 2 for the
    // ten-shot one. Its screenshots 3–8 could be attached by asking for it alone, while 9–10
    // cannot be attached by any call.
    auto shared = call("get_capture", {{"ids", {"c0000002", "c0000001"}}});
    EXPECT_EQ(shared.content.back()["text"],
              "(8 more screenshot(s) on this capture not attached \u2014 ask for this capture on "
              "its own to see screenshots 3\u20138. A reply attaches at most 8, so no call "
              "attaches screenshots 9\u201310. The text above lists their files.)");
    // With max_image_edge 200, 300×150 scales by 200/300 to 200×100.
    EXPECT_EQ(imageSize(result.content[2]), (PixelSize{200, 100}));

    // An edge bound larger than the image leaves it at its own size: nothing is scaled up.
    auto big = call("get_capture", {{"id", "c0000001"}, {"max_image_edge", 4000}});
    EXPECT_EQ(imageSize(big.content[2]), (PixelSize{300, 150}));
}

// Three captures of six shots share the cap of 8. The first gets 6 and no note. The second gets 2
// and a note at index 18. The third gets none and a note at index 20. Both notes only say to ask
// alone, because six shots fit within 8 on their own.
TEST_F(CaptureDetailToolTest, TheImageCapSpansTheWholeCall) {
    for (int n = 1; n <= 3; ++n) {
        add(n, "Six shots");
        for (int i = 0; i < 6; ++i)
            addScreenshot(idOf(n), 20, 20);
    }
    auto result = call("get_capture", {{"ids", {"c0000001", "c0000002", "c0000003"}}});
    EXPECT_EQ(shape(result), "t"
                             "titititititi"
                             "t"
                             "titi"
                             "t"
                             "t"
                             "t");
    EXPECT_EQ(result.content[18]["text"],
              "(4 more screenshot(s) on this capture not attached \u2014 ask for this capture on "
              "its own to see them.)");
    EXPECT_EQ(result.content[20]["text"],
              "(6 more screenshot(s) on this capture not attached \u2014 ask for this capture on "
              "its own to see them.)");
}

// A file that is gone, or there but no image, is said to be so, its path kept to one line, and
// does not count against the cap.
TEST_F(CaptureDetailToolTest, AScreenshotNotShownSaysWhyAndDoesNotCountAgainstTheCap) {
    // Paths in messages are shown in full under the captures root. The unread text is shared by
    // the two cases whose file exists but does not decode.
    const std::string root = TavroPaths::capturesRoot().string() + "/2025/06/",
                      unread = " can't be read: it is there, but could not be opened or decoded "
                               "as an image.";
    // Each case holds the stored file name, the bytes to write (none means the file is left
    // missing), the path as it appears in the listing and log, and the expected warning tail. The
    // third name holds a newline and U+2028, so its path is shown quoted and escaped to stay on
    // one line.
    const std::tuple<std::string, std::optional<std::string>, std::string, std::string> cases[] = {
        {"gone.png", std::nullopt, root + "gone.png", "is missing at " + root + "gone.png."},
        {"bad.png", "not a png", root + "bad.png", "at " + root + "bad.png" + unread},
        {"a\nb\u2028.png", "", "\"" + root + "a\\nb\\u2028.png\"",
         "at \"" + root + "a\\nb\\u2028.png\"" + unread},
    };
    // Each case gets its own capture number, so ids never collide across the loop.
    int n = 0;
    for (const auto& [stored, bytes, shown, block] : cases) {
        auto capture = add(++n, "Two shots");
        auto first = addScreenshot(capture.id, 30, 20);
        addScreenshot(capture.id, 30, 20);
        // Points only the first of the two screenshots at the case's file. The second keeps a good
        // image.
        store->db().execute("UPDATE capture_images SET image_path = ? WHERE id = ?;",
                            {"2025/06/" + stored, first.id});
        if (bytes)
            writeFile(root + stored, *bytes);
        StandardErrorCapture errors;
        auto result = call("get_capture", {{"id", capture.id}});
        // The reply is the detail, caption 1, the warning for shot 1, caption 2, and image 2. The
        // failed shot takes no image slot.
        ASSERT_EQ(shape(result), "tttti") << stored;
        EXPECT_NE(result.content[0]["text"].get<std::string>().find("\n  1. " + shown + "\n"),
                  std::string::npos);
        EXPECT_EQ(result.content[2]["text"], "\u26A0\uFE0E A screenshot file " + block);
        // Each failure writes exactly one line to standard error, using the same displayed path as
        // the reply.
        EXPECT_EQ(errors.text(), "[tavro-mcp] could not read image at " + shown + "\n");
    }
}

// A capture with no screenshot rows falls back to its cover image. 3024×1964 comes back with its
// longer edge at 1400, and 1964 × 1400 / 3024 ≈ 909.
TEST_F(CaptureDetailToolTest, CoverImageFallBackForCapturesWithoutScreenshotRows) {
    add(1, "Old capture", T - 60, writePNG("2025/06/old.png", 3024, 1964));
    auto result = call("get_capture", {{"id", "c0000001"}});
    ASSERT_EQ(shape(result), "ti");
    EXPECT_EQ(imageSize(result.content[1]), (PixelSize{1400, 909}));

    // With the cover file missing, the reply is the detail text alone, with no warning block. The
    // failure still goes to standard error.
    add(2, "Gone", T - 60, "2025/06/gone.png");
    StandardErrorCapture errors;
    EXPECT_EQ(shape(call("get_capture", {{"id", "c0000002"}})), "t");
    EXPECT_TRUE(errors.text().starts_with("[tavro-mcp] could not read image at ")) << errors.text();
}

// Every screenshot row is pointed at a relative path that climbs out of the captures folder. The
// file is reported as missing rather than opened, and its line in the listing says it is not
// available.
TEST_F(CaptureDetailToolTest, AScreenshotPathLeavingTheLibraryIsNeverOpened) {
    auto capture = add(1, "Hostile");
    addScreenshot(capture.id, 20, 20);
    store->db().execute("UPDATE capture_images SET image_path = '../../../etc/passwd';");
    StandardErrorCapture errors;
    auto result = call("get_capture", {{"id", capture.id}});
    EXPECT_EQ(shape(result), "tt");
    // The displayed path is the root joined with the stored text as is, not normalised.
    auto shown = TavroPaths::capturesRoot().string() + "/../../../etc/passwd";
    EXPECT_EQ(result.content[1]["text"],
              "\u26A0\uFE0E A screenshot file is missing at " + shown + ".");
    EXPECT_EQ(errors.text(), "[tavro-mcp] could not read image at " + shown + "\n");
    EXPECT_NE(
        result.content[0]["text"].get<std::string>().find("  1. (not available on this computer)"),
        std::string::npos);
}

// A real PNG is copied to a folder outside the library. Each case reaches it through a symbolic
// link placed under the captures folder, either on the file itself or on its month folder. Both
// must be refused with a message naming the link.
TEST_F(CaptureDetailToolTest, AScreenshotBehindASymbolicLinkIsRefusedAndNeverRead) {
    TempFolder outside;
    const auto secret = outside.path() / "c0000002-0.png";
    std::filesystem::copy_file(*TavroPaths::imageFilePath(writePNG("2025/05/real.png", 30, 20)),
                               secret);
    struct Case {
        const char* name;
        int capture;
        std::string shot; // the screenshot's stored path
        std::string link; // made a link to `target`, under the captures folder
        std::filesystem::path target;
        std::string refused;
    };
    const Case cases[] = {
        {"a file made a link", 1, "2025/06/a.png", "2025/06/a.png", secret,
         "captures/2025/06/a.png"},
        {"a month folder made a link", 2, "2025/07/c0000002-0.png", "2025/07", outside.path(),
         "captures/2025/07"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto capture = add(c.capture, "Linked");
        // The row is written straight to the store so its stored path can be the one the case
        // needs.
        store->addImage(CaptureImage{.id = makeShotID(capture.id, 0),
                                     .captureID = capture.id,
                                     .position = -1,
                                     .imagePath = c.shot,
                                     .width = 30,
                                     .height = 20,
                                     .createdAt = T});
        // The link is made at the case's link path, which is either the file or a parent folder of
        // the stored path.
        const auto linked = TavroPaths::capturesRoot() / c.link;
        std::filesystem::create_directories(linked.parent_path());
        std::filesystem::create_symlink(c.target, linked);

        StandardErrorCapture errors;
        auto result = call("get_capture", {{"id", capture.id}});
        EXPECT_EQ(shape(result), "tt");
        // The path reported is the screenshot's stored path under the root, not the link's target.
        const auto path = (TavroPaths::capturesRoot() / c.shot).string();
        const std::string reason =
            c.refused + " is a symbolic link, and links inside the library are not followed";
        EXPECT_EQ(result.content[1]["text"],
                  "\u26A0\uFE0E A screenshot file is refused at " + path + ": " + reason + ".");
        EXPECT_EQ(errors.text(), "[tavro-mcp] refused image at " + path + ": " + reason + "\n");
    }
}

namespace {

// Bitwise CRC-32 in the reflected form that PNG chunks carry. `0u - (crc & 1u)` is all ones when
// the low bit is set and zero otherwise, so the polynomial is XORed in only for set bits. The
// register starts as all ones and is inverted at the end.
uint32_t crc32(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the low `width` bytes of value at `at`, most significant first. The string must already
// hold at least at + width bytes.
void putBigEndian(std::string& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * (width - 1 - i)));
}

// A well-formed file whose header says 40000 × 30000 pixels, which is more than is decoded.
std::string hugeHeader(const Image& small, bool png) {
    // In a PNG, the 8-byte signature is followed by the IHDR length and type, putting width at 16
    // and height at 20. The chunk's CRC sits at 29 and covers the 4 type bytes plus 13 data bytes,
    // which are the 17 bytes from offset 12. It is recomputed so the file stays well-formed.
    if (png) {
        auto encoded = *small.encodePNG();
        std::string bytes(encoded.begin(), encoded.end());
        putBigEndian(bytes, 16, 40000, 4);
        putBigEndian(bytes, 20, 30000, 4);
        putBigEndian(bytes, 29, crc32(reinterpret_cast<const uint8_t*>(bytes.data()) + 12, 17), 4);
        return bytes;
    }
    auto encoded = *small.encodeJPEG(0.8);
    std::string bytes(encoded.begin(), encoded.end());
    // This relies on the JPEG encoder writing a baseline frame header (FF C0). After the marker
    // come a 2-byte length and a precision byte, so height is at +5 and width at +7.
    auto frame = bytes.find("\xFF\xC0");
    putBigEndian(bytes, frame + 5, 30000, 2);
    putBigEndian(bytes, frame + 7, 40000, 2);
    return bytes;
}

} // namespace

// Each format gets a file whose header declares 40000 × 30000 pixels. Image::declaredSize reads
// that from the header alone. The tool reports the file as too large, with its declared size,
// instead of attaching it or failing.
TEST_F(CaptureDetailToolTest, AScreenshotTooLargeToDecodeIsSaidToBeTooLarge) {
    for (bool png : {true, false}) {
        SCOPED_TRACE(png ? "PNG" : "JPEG");
        auto capture = add(png ? 1 : 2, "Huge");
        auto shot = addScreenshot(capture.id, 16, 16);
        auto path = *shot.displayFilePath();
        writeFile(path, hugeHeader(*Image::create({16, 16}), png));
        EXPECT_EQ(Image::declaredSize(path), (DeclaredSize{40000, 30000}));
        StandardErrorCapture errors;
        auto result = call("get_capture", {{"id", capture.id}});
        ASSERT_EQ(shape(result), "tt");
        EXPECT_EQ(result.content[1]["text"], "\u26A0\uFE0E A screenshot file is too large to "
                                             "decode at " +
                                                 path.string() + " (40000 \u00D7 30000 pixels).");
        EXPECT_EQ(errors.text(), "[tavro-mcp] image too large to decode at " + path.string() +
                                     " (40000 \u00D7 30000 pixels)\n");
    }
}

// Escape sequences, bell, carriage return and a direction override are stored in the title, a tag
// and a comment's author and body. They must be absent from every reply of get_capture,
// list_captures and comment_on_capture.
TEST_F(CaptureDetailToolTest, StoredControlCharactersNeverReachTheAgent) {
    const std::string hostile = "\x1B]0;pwned\a\x1B[2J\a\u202Egnp.exe\r";
    auto capture = add(1, "Title " + hostile + "\nsecond line\t" + hostile);
    store->setTags({"tag" + hostile}, capture.id);
    store->addComment(Comment{.id = "k1",
                              .captureID = capture.id,
                              .author = "bot" + hostile,
                              .body = "body" + hostile,
                              .createdAt = T,
                              .kind = "comment"});
    std::vector<std::string> replies;
    for (const auto& block : call("get_capture", {{"id", capture.id}}).content)
        replies.push_back(block.value("text", ""));
    // The other tools that show stored text are checked too, not only get_capture.
    replies.push_back(text("list_captures"));
    replies.push_back(text("comment_on_capture", {{"id", capture.id}, {"body", "x"}}));
    for (const auto& reply : replies) {
        // The banned list includes text from inside a sequence, so whole sequences must be
        // removed, not just their control bytes.
        for (const std::string banned : {"\x1B", "\a", "\r", "\u202E", "pwned"})
            EXPECT_EQ(reply.find(banned), std::string::npos) << reply;
    }
    // What remains is kept, newline and tab included.
    EXPECT_NE(replies.front().find("Title gnp.exe\nsecond line\tgnp.exe"), std::string::npos);
    EXPECT_NE(replies.front().find("bodygnp.exe"), std::string::npos);
    // Cleaning happens only on the way out. The stored note and comment body are left as written.
    EXPECT_EQ(store->capture(capture.id)->note, capture.note);
    EXPECT_EQ(store->comments(capture.id).front().body, "body" + hostile);
}

// Screenshots share what the texts leave of the reply: scaled down while they would not fit, and
// named as not attached once even the smallest would not.
TEST_F(CaptureDetailToolTest, ScreenshotsStayWithinTheReplyBudget) {
    // Three 600×400 photos are attached at full size with max_image_edge 600. Lowering the budget
    // forces them to be scaled down, then dropped, while the reply stays within the budget.
    auto capture = add(1, "Three shots");
    auto addPhoto = [&](const std::string& captureID) {
        writePhoto(addScreenshot(captureID, 600, 400).imagePath, 600, 400);
    };
    for (int i = 0; i < 3; ++i)
        addPhoto(capture.id);
    const JSON arguments{{"id", capture.id}, {"max_image_edge", 600}};
    // The size of a reply is its content array serialised as JSON-RPC would send it.
    auto bytes = [](const ToolResult& result) {
        return JSONRPC::serialize(JSON(result.content))->size();
    };
    const auto whole = call("get_capture", arguments);
    // The size of the same reply without images, used as the floor of the budget cases.
    const auto text = bytes(call("get_capture", {{"id", capture.id}, {"include_image", false}}));
    struct Case {
        size_t budget;
        std::string shape;
        int widest, narrowest;
    };
    // A budget above the full reply keeps all three at 600 wide. Text plus a third of the image
    // bytes keeps all three, each scaled to between 200 and 599 wide. Text plus 1000 bytes fits
    // none, leaving only the detail and the note.
    const Case cases[] = {
        {bytes(whole) + 1000, "ttititi", 600, 600},
        {text + (bytes(whole) - text) / 3, "ttititi", 599, 200},
        {text + 1000, "tt", 0, 0},
    };
    for (const auto& c : cases) {
        // The budget is passed straight to the tool set, which the plain call helper does not
        // take.
        auto result = tools.call("get_capture", arguments, ReplyBudget(c.budget));
        EXPECT_EQ(shape(result), c.shape) << c.budget;
        EXPECT_LE(bytes(result), c.budget);
        for (size_t i = 1; i < result.content.size(); ++i)
            if (const auto& block = result.content[i]; block["type"] == "image") {
                const auto size = imageSize(block);
                EXPECT_LE(size.width, c.widest) << c.budget;
                EXPECT_GE(size.width, c.narrowest) << c.budget;
                // A screenshot shrunk to fit is said to be, with its size as sent.
                const auto said = " scaled down to " + std::to_string(size.width) + "\u00D7" +
                                  std::to_string(size.height) + " px to fit the reply";
                // The caption says the image was scaled down exactly when it was sent narrower
                // than 600, and it names the size as sent.
                EXPECT_EQ(result.content[i - 1]["text"].get<std::string>().ends_with(said),
                          size.width < 600);
            }
    }
    EXPECT_EQ(
        tools.call("get_capture", arguments, ReplyBudget(text + 1000)).content.back()["text"],
        "(3 more screenshot(s) on this capture not attached (screenshots 1\u20133): they do not "
        "fit in this reply, which holds at most 8 MiB, and no call attaches more. The text above "
        "lists their files.)");

    // Screenshots whose files are gone are captioned too, and take no share.
    auto gaps = add(2, "Seventeen gone, three shots");
    // The first 17 screenshots have their files deleted, and the last 3 get real photos. Both
    // branches of the conditional are void, so the expression compiles.
    for (int i = 0; i < 20; ++i)
        i < 17 ? void(std::filesystem::remove(*addScreenshot(gaps.id, 600, 400).displayFilePath()))
               : addPhoto(gaps.id);
    const JSON gapped{{"id", gaps.id}, {"max_image_edge", 600}};
    const auto gappedWhole = bytes(call("get_capture", gapped));
    // At a budget just below the whole reply, and at half of it, the three real shots still end
    // the reply. The missing files take no share of the budget.
    for (size_t budget : {gappedWhole - 1, gappedWhole / 2}) {
        auto result = tools.call("get_capture", gapped, ReplyBudget(budget));
        EXPECT_LE(bytes(result), budget);
        EXPECT_TRUE(shape(result).ends_with("tititi")) << budget;
    }
}
