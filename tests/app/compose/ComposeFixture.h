/*
 * Builds a pending capture whose screenshots are real PNG files in a temporary library, and
 * records what a note box asks for through its callbacks. pending() writes each screenshot through
 * writeImage. callbacks() hands out lambdas that append to the record fields, and calls() totals
 * them. The lambdas capture this, so the fixture must outlive any box presented with them. The
 * controller is declared after loader and desktop, so both exist before it is built.
 */
#pragma once

#include "compose/ComposePanel.h"
#include "desktop/X11FlowDesktop.h"
#include "library/ThumbnailLoader.h"
#include "model/Paths.h"
#include "values/PendingCapture.h"
#include "values/Utf8.h"

#include "TempLibrary.h"

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>
#include <vector>

namespace tavro::test {

// A pending capture whose screenshots are real PNGs in a temporary library, and a record of
// every callback the note box makes.
struct ComposeFixture {
    // The arguments of one onSave call, kept by value.
    struct Saved {
        std::string note;
        CapturePriority priority;
        std::optional<std::string> groupID;
        std::vector<std::string> tags;
    };

    // Fills the picture, then draws two bars placed by fractions of its size. For 1280 by 720, the
    // white bar is at (160, 120) and 640 by 144, and the second bar is at (160, 360) and 960 by
    // 90. The same QImage is kept in memory beside the file.
    static PendingImage writeImage(const std::string& id, int width, int height, QColor color) {
        PendingImage image;
        image.id = id;
        image.written.relativePath = "2026/12/" + id + ".png";
        image.written.width = width;
        image.written.height = height;
        QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
        picture.fill(color);
        QPainter painter(&picture);
        painter.fillRect(QRect(width / 8, height / 6, width / 2, height / 5), Qt::white);
        painter.fillRect(QRect(width / 8, height / 2, width * 3 / 4, height / 8), QColor(0xE11D48));
        painter.end();
        // The file on disk sits under capturesRoot at the same relativePath the image records, and
        // its folders are made first. The result of save is not checked.
        const auto file = TavroPaths::capturesRoot() / image.written.relativePath;
        std::filesystem::create_directories(file.parent_path());
        picture.save(toQString(file.string()));
        image.image = picture;
        return image;
    }

    // Every capture gets the id "capture-1". Zero images make a text capture and any other count a
    // region one. Widths drop by 200 per screenshot (1280, 1080, 880) and colours cycle through
    // three.
    PendingCapture pending(int imageCount) {
        PendingCapture capture;
        capture.id = "capture-1";
        capture.mode = imageCount ? CaptureMode::region : CaptureMode::text;
        capture.context.appName = "Firefox";
        capture.context.appBundleID = "firefox";
        capture.context.windowTitle = "Sign in — Example";
        capture.context.url = "https://example.com/login?next=%2Fboard";
        const QColor colors[] = {QColor(0x4F5BD5), QColor(0x10B981), QColor(0xF59E0B)};
        for (int i = 0; i < imageCount; ++i)
            capture.images.push_back(
                writeImage("shot-" + std::to_string(i + 1), 1280 - 200 * i, 720, colors[i % 3]));
        return capture;
    }

    ComposeCallbacks callbacks() {
        ComposeCallbacks made;
        made.onSave = [this](const std::string& note, CapturePriority priority,
                             const std::optional<std::string>& groupID,
                             const std::vector<std::string>& tags) {
            saved.push_back({note, priority, groupID, tags});
        };
        made.onDiscard = [this] {
            ++discards;
        };
        made.onAddScreenshot = [this](const ComposeDraft& draft) {
            added.push_back(draft);
        };
        made.onAnnotate = [this](const PendingImage& image, const ComposeDraft&) {
            annotated.push_back(image.id);
        };
        made.onNoteEdited = [this](const std::string& note) {
            edited = note;
        };
        // Answers at once, inside the call. With groupRefusal set it fails with that reason;
        // otherwise it makes a group whose id is "new-" plus the name, so "Login" becomes
        // "new-Login".
        made.onCreateGroup = [this](const std::string& name, ComposeCallbacks::GroupAnswer answer) {
            if (groupRefusal) {
                answer(WriteResult<CaptureGroup>::failure(*groupRefusal));
                return;
            }
            CaptureGroup group;
            group.id = "new-" + name;
            group.name = name;
            group.colorHex = "#10B981";
            answer(WriteResult<CaptureGroup>::success(group));
        };
        return made;
    }

    // Note edits and group creation are left out, so a count of zero means nothing was saved,
    // discarded, added or sent to mark-up.
    size_t calls() const { return saved.size() + discards + added.size() + annotated.size(); }

    TempLibrary library;
    ThumbnailLoader loader;
    X11FlowDesktop desktop;
    // The lambda reads defaultGroup each time the controller calls it, so a value set after the
    // fixture is built still counts.
    ComposePanelController controller{loader, desktop, [this] {
                                          return defaultGroup;
                                      }};
    std::optional<std::string> defaultGroup;
    // Set: every group the box asks for is refused with this reason.
    std::optional<std::string> groupRefusal;
    std::vector<Saved> saved;
    int discards = 0;
    std::vector<ComposeDraft> added;
    std::vector<std::string> annotated;
    std::string edited; // the note as its last edit left it
};

} // namespace tavro::test
