#pragma once

#include "FlowFakes.h"
#include "LibraryFixture.h"
#include "RecordingActions.h"

#include "capture/CaptureController.h"
#include "desktop/PermissionsService.h"
#include "desktop/StoreChangeListener.h"
#include "library/LibraryOpening.h"
#include "model/Paths.h"
#include "values/Preferences.h"

#include <QSettings>
#include <QTest>
#include <QThreadPool>

#include "TempLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace tavro::test {

// Everything one capture flow needs, around a real library.
struct FlowWorld {
    FlowWorld()
        : settingsFolder()
        , legacy(QString::fromStdString((settingsFolder.path() / "legacy.ini").string()),
                 QSettings::IniFormat)
        , preferences(std::make_unique<QSettings>(
                          QString::fromStdString((settingsFolder.path() / "tavro.ini").string()),
                          QSettings::IniFormat),
                      legacy)
        , permissions(probe)
        , flow(*f.library, preferences, permissions, actions,
               {overlay, compose, editor, grabber, context, desktop, timer}) {
        preferences.setFlag(PreferenceKey::playCaptureSound, false);
        desktop.timer = &timer;
        flow.onNeedsScreenRecording = [this] {
            ++needsScreenRecording;
        };
    }

    // A region capture from the request to the open note box.
    void captureRegion(QRectF rect = QRectF(100, 100, 300, 200)) {
        ASSERT_TRUE(flow.request(FlowRequest::region()));
        timer.runAll(); // the overlay waits while windows just hidden leave the screen
        overlay.finish(rect);
        timer.runAll();
        ASSERT_TRUE(compose.open);
        settleFiles();
    }

    // A region large enough that its file is still being written when the note box opens.
    void captureLargeRegion() {
        ASSERT_TRUE(flow.request(FlowRequest::region()));
        timer.runAll();
        overlay.finish(QRectF(0, 0, 5120, 2880));
        timer.runAll();
        ASSERT_TRUE(compose.open);
        ASSERT_TRUE(flow.files().busy());
    }

    // The screenshots' files are written in the background; their answers have come back.
    void settleFiles() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !flow.files().busy(); }));
    }

    LibraryFixture f;
    TempFolder settingsFolder;
    QSettings legacy;
    Preferences preferences;
    FakeProbe probe;
    PermissionsService permissions;
    test::RecordingActions actions;
    FakeOverlay overlay;
    FakeCompose compose;
    FakeEditor editor;
    FakeGrabber grabber;
    FakeContext context;
    FakeDesktop desktop;
    ManualTimer timer;
    CaptureController flow;
    int needsScreenRecording = 0;
};

// The folder the screenshots of this month go to.
inline std::filesystem::path monthFolder() {
    return TavroPaths::capturesRoot() /
           std::filesystem::path(TavroPaths::relativeImagePath("x", now(), "png")).parent_path();
}

// Makes this month's folder a link to a folder outside the library; undone by the answer.
inline std::function<void()> linkMonthFolder(const TempFolder& elsewhere) {
    std::filesystem::create_directories(monthFolder().parent_path());
    std::filesystem::create_directory_symlink(elsewhere.path(), monthFolder());
    return [] {
        std::filesystem::remove(monthFolder());
    };
}

// Starts the app again on the library, twice, and waits for what it stores at start.
inline void startAgainTwice(FlowWorld& w) {
    for (int start = 0; start < 2; ++start) {
        auto library = openLibrary(w.f.thumbnails, std::make_unique<StoreChangeListener>());
        ASSERT_TRUE(QTest::qWaitFor([&] { return library->writesPending() == 0; }, 30000));
        QThreadPool::globalInstance()->waitForDone(); // the sweep
    }
}

} // namespace tavro::test
