/*
 * A Google Test fixture that gives each test a fresh library, a capture store whose notifications
 * are counted, and a tool registry over that store whose clock reads T. Helpers insert and edit
 * captures, write PNG files under the library's image paths, attach screenshots, and call tools
 * and gather the text of their results. Members are built in declaration order, so the library
 * exists before the store opens its database, and the store exists before the registry.
 */
#pragma once

#include "CountingNotifier.h"
#include "TavroMCPServer.h"
#include "TempLibrary.h"
#include "ToolRegistry.h"
#include "model/Image.h"
#include "model/Paths.h"
#include "store/CaptureStore.h"

#include <gtest/gtest.h>

#include <map>

namespace tavro::test {

// A throw-away library with a store, the tool registry and a server over it. Relative times
// are measured from the fixed moment T; the agent's default name is "claude".
struct AgentBoard : ::testing::Test {
    static constexpr Seconds T = 1750000000; // 2025-06-15T15:06:40Z

    TempLibrary library;
    std::shared_ptr<CountingNotifier> notifier = std::make_shared<CountingNotifier>();
    std::shared_ptr<CaptureStore> store =
        std::make_shared<CaptureStore>(library.database(), notifier);
    ToolRegistry tools{store, "claude", [] {
                           return T;
                       }};

    // Ids differ in their first 8 characters: "c0000001-…", "c0000002-…".
    static std::string idOf(int n) {
        char buffer[64];
        // For n = 1 this gives "c0000001-0000-4000-8000-000000000001".
        std::snprintf(buffer, sizeof buffer, "c%07d-0000-4000-8000-%012d", n, n);
        return buffer;
    }

    // Returns the store's copy after the insert, so a test sees what the store keeps. The default
    // time is one hour before T.
    Capture add(int n, std::string note, Seconds createdAt = T - 3600, std::string imagePath = "") {
        Capture capture{.id = idOf(n),
                        .createdAt = createdAt,
                        .updatedAt = createdAt,
                        .note = std::move(note),
                        .imagePath = std::move(imagePath),
                        .captureMode = CaptureMode::text};
        store->insert(capture);
        return *store->capture(capture.id);
    }

    Capture change(const std::string& id, const std::function<void(Capture&)>& edit) {
        // Requires a capture with this id in the store.
        auto capture = *store->capture(id);
        edit(capture);
        store->update(capture);
        return *store->capture(id);
    }

    // Writes an opaque PNG of the given size under "captures" and returns its relative path.
    static std::string writePNG(const std::string& relative, int width, int height) {
        auto image = Image::create({width, height});
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; x += 3)
                image->setPixel(x, y, 0xFF000000u | uint32_t(x * 31 + y));
        auto png = image->encodePNG();
        writeFile(*TavroPaths::imageFilePath(relative), std::string(png->begin(), png->end()));
        return relative;
    }

    // A photo-like PNG: noise, which compresses no better when scaled down (made once a size).
    static std::string writePhoto(const std::string& relative, int width, int height) {
        // Shared by every test in the process. An empty entry means that size has not been made
        // yet.
        static std::map<std::pair<int, int>, std::string> made;
        if (auto& bytes = made[{width, height}]; bytes.empty()) {
            auto image = Image::create({width, height});
            std::uint32_t seed = 1;
            // A fixed sequence from seed 1 gives every pixel its colour from the top 24 bits, so
            // each run writes the same bytes.
            for (int at = 0; at < width * height; ++at, seed = seed * 1664525u + 1013904223u)
                image->setPixel(at % width, at / width, 0xFF000000u | (seed >> 8));
            const auto png = image->encodePNG();
            bytes.assign(png->begin(), png->end());
        }
        writeFile(*TavroPaths::imageFilePath(relative), made[{width, height}]);
        return relative;
    }

    CaptureImage addScreenshot(const std::string& captureID, int width, int height,
                               bool marked = false) {
        // The number of images the capture already has numbers the new one. That number goes into
        // the file name and the id, and adds one second to createdAt for each image.
        auto count = store->images(captureID).size();
        std::string name = captureID.substr(0, 8) + "-" + std::to_string(count);
        CaptureImage image{.id = makeShotID(captureID, count),
                           .captureID = captureID,
                           .position = -1,
                           .imagePath = writePNG("2025/06/" + name + ".png", width, height),
                           .width = width,
                           .height = height,
                           .bytes = 1000,
                           .createdAt = T - 3600 + double(count)};
        if (marked) {
            // A marked shot also gets a second PNG of the same size and an annotation holding one
            // arrow.
            image.annotatedPath = writePNG("2025/06/" + name + "-marked.png", width, height);
            image.annotationJSON =
                R"({"shapes":[{"id":"s1","tool":"arrow","colorHex":"#FF3B30","lineWidth":0.005,)"
                R"("points":[{"x":0.1,"y":0.1},{"x":0.4,"y":0.4}]}]})";
        }
        return store->addImage(image);
    }

    static std::string makeShotID(const std::string& captureID, size_t n) {
        // For "c0000001-…" and n = 0 this gives "c0000001-shot-0".
        return captureID.substr(0, 8) + "-shot-" + std::to_string(n);
    }

    // One user-perceived character of 25 bytes, and `text` `count` times over.
    static constexpr std::string_view family =
        "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    static std::string repeated(std::string_view text, size_t count) {
        std::string out;
        while (count-- > 0)
            out += text;
        return out;
    }

    ToolResult call(std::string_view name, const JSON& arguments = JSON::object()) {
        // Goes to the registry directly, not through the server.
        return tools.call(name, arguments);
    }

    // The texts of a reply's result, joined.
    static std::string texts(const JSON& reply) {
        const auto result = reply.value("result", JSON::object());
        std::string out;
        // Reads "content", or "contents" when "content" is missing. Each block's text is followed
        // by a newline, and a block without text adds only the newline.
        for (const auto& block : result.value("content", result.value("contents", JSON::array())))
            out += block.value("text", "") + "\n";
        return out;
    }

    // The text of a result that holds one text block.
    std::string text(std::string_view name, const JSON& arguments = JSON::object()) {
        auto result = call(name, arguments);
        // A failed expectation does not stop the test: an empty result then gives "", and more
        // than one block gives the first one's text.
        EXPECT_EQ(result.content.size(), 1u);
        return result.content.empty() ? "" : result.content.front().value("text", "");
    }
};

} // namespace tavro::test
