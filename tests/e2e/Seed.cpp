// Fills the library that TAVRO_HOME names with a small fixed board for the SDK-client test and
// prints the capture ids as JSON: {"checkout": …, "typo": …, "resolved": …}. With the argument
// "photos" it adds only one capture, of ten photo-like screenshots that compress poorly, and
// prints {"photos": …}.
#include "model/Image.h"
#include "model/Paths.h"
#include "model/Uuid.h"
#include "store/CaptureStore.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

using namespace tavro;

namespace {

// Writes a PNG of the given size under "captures" and returns its record: a sparse pattern, or
// noise that no encoder can shrink.
CaptureImage screenshot(const Capture& capture, int position, int width, int height, bool marked,
                        bool noise = false) {
    // Each call makes a fresh image of the requested size and returns one record for it. When
    // marked is set, the marked copy is the same PNG bytes written under a second name.
    auto image = Image::create({width, height});
    // The xorshift state is seeded from the position, so screenshots of one capture get different
    // noise.
    std::uint32_t state = 2463534242u + std::uint32_t(position);
    // In sparse mode only every seventh row and every fifth column are set, so most of the image
    // keeps what Image::create gave it and encodes small. In noise mode every pixel is set.
    for (int y = 0; y < height; y += noise ? 1 : 7)
        for (int x = 0; x < width; x += noise ? 1 : 5) {
            // This is one xorshift32 step. It runs in both modes, but only noise mode uses the
            // result.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The top byte is forced to 0xFF in both modes. In sparse mode the low bits come from
            // x*13+y*7: for example x=5, y=7 gives 65+49=114, so the pixel is 0xFF000072.
            image->setPixel(x, y, 0xFF000000u | (noise ? state : uint32_t(x * 13 + y * 7)));
        }
    auto png = image->encodePNG();
    // The file stem is the capture id, a dash and the position, such as "<id>-3". The marked copy
    // adds "-marked" before ".png".
    std::string name = capture.id + "-" + std::to_string(position);
    // The lambda writes the encoded PNG to the absolute file for a relative path, creating its
    // folder first, and returns the relative path, so the record keeps only relative paths.
    auto write = [&](const std::string& relative) {
        auto file = *TavroPaths::imageFilePath(relative);
        TavroPaths::ensureParentDirectory(file);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
        return relative;
    };
    // createdAt is the capture's time plus the position, so the ten photos of one capture are one
    // unit apart in creation order.
    CaptureImage record{.id = makeUUID(),
                        .captureID = capture.id,
                        .position = -1,
                        .imagePath = write("2025/06/" + name + ".png"),
                        .width = width,
                        .height = height,
                        .bytes = std::int64_t(png->size()),
                        .createdAt = capture.createdAt + position};
    // Only marked records get a second file and an annotation, which holds one arrow shape.
    if (marked) {
        record.annotatedPath = write("2025/06/" + name + "-marked.png");
        record.annotationJSON =
            R"({"shapes":[{"id":"s1","tool":"arrow","colorHex":"#FF3B30","lineWidth":0.005,)"
            R"("points":[{"x":0.1,"y":0.1},{"x":0.4,"y":0.4}]}]})";
    }
    return record;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // The store opens the database at TavroPaths::databasePath(), and screenshots go under
        // TavroPaths::imageFilePath(), so both land in the same library.
        CaptureStore store(TavroPaths::databasePath(), defaultStoreChangeNotifier());
        // The board is dated three hours back. The typo capture comes one minute later, and the
        // resolved capture was created a day earlier.
        Seconds t = now() - 3 * 3600;
        // Photos mode adds its one capture and returns before any board capture is made.
        if (argc > 1 && std::string(argv[1]) == "photos") {
            Capture photos{.id = makeUUID(),
                           .createdAt = t,
                           .updatedAt = t,
                           .note = "Ten photos of the gallery",
                           .captureMode = CaptureMode::region};
            for (int i = 0; i < 10; ++i) {
                auto shot = screenshot(photos, i, 1400, 900, false, true);
                // The capture row is inserted only once the first shot exists, so its cover path
                // is set before the insert. Every image, including the first, is added after the
                // row exists.
                if (i == 0) {
                    photos.imagePath = shot.imagePath;
                    store.insert(photos);
                }
                store.addImage(shot);
            }
            // The JSON object holds only the "photos" key with the new capture's id.
            std::printf("%s\n", nlohmann::json{{"photos", photos.id}}.dump().c_str());
            return 0;
        }

        Capture checkout{.id = makeUUID(),
                         .createdAt = t,
                         .updatedAt = t,
                         .note = "Checkout button overlaps the total\nOnly on narrow windows.",
                         .priority = CapturePriority::high,
                         .captureMode = CaptureMode::region,
                         .appName = "Firefox",
                         .appBundleID = "firefox",
                         .windowTitle = "Checkout \u2014 Shop",
                         .url = "https://shop.example/checkout"};
        // The group id is taken from what upsertGroup returns.
        auto group = store.upsertGroup(CaptureGroup{.id = makeUUID(),
                                                    .name = "checkout flow",
                                                    .colorHex = "#6E7BF2",
                                                    .createdAt = t,
                                                    .updatedAt = t});
        checkout.groupID = group.id;
        // As the app files one: the first screenshot is the cover from the start.
        auto first = screenshot(checkout, 0, 3024, 1964, false);
        // The cover's path, size and byte count are copied from the first screenshot before the
        // insert, so the row is whole from the start.
        checkout.imagePath = first.imagePath;
        checkout.imageWidth = first.width;
        checkout.imageHeight = first.height;
        checkout.imageBytes = first.bytes;
        store.insert(checkout);
        // Tags and images are attached only after the insert, because they refer to the capture's
        // id.
        store.setTags({"layout", "mobile"}, checkout.id);
        store.addImage(first);
        // This second screenshot is small and marked, so the checkout capture has one plain shot
        // and one marked shot.
        store.addImage(screenshot(checkout, 1, 800, 600, true));

        Capture typo{.id = makeUUID(),
                     .createdAt = t + 60,
                     .updatedAt = t + 60,
                     .note = "Typo in the footer",
                     .captureMode = CaptureMode::text,
                     .appName = "Mail"};
        store.insert(typo);

        Capture resolved{.id = makeUUID(),
                         .createdAt = t - 86400,
                         .updatedAt = t,
                         .note = "Old layout bug",
                         .captureMode = CaptureMode::text};
        store.insert(resolved);
        // The capture is resolved against "v1.0" by "you" after it is inserted.
        store.resolve(resolved.id, std::string("v1.0"), "you");

        // The printed keys are the ones the header promises, each with a freshly made UUID.
        nlohmann::json ids{{"checkout", checkout.id}, {"typo", typo.id}, {"resolved", resolved.id}};
        std::printf("%s\n", ids.dump().c_str());
    } catch (const std::exception& error) {
        // Any exception ends the run with its message on stderr and exit status 1. Only the normal
        // paths print the ids.
        std::fprintf(stderr, "tavro-e2e-seed: %s\n", error.what());
        return 1;
    }
    return 0;
}
