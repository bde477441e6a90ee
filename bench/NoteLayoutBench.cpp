// A note as long as a note may be, in three shapes side by side: one unbroken run of letters and
// digits where no line may break (a pasted key or hash, a minified line), one paragraph of words,
// and the same length in lines of 80 characters. Measured in the detail pane's note editor and in
// the note box's: one key typed into the note (its event, the layout it brings and the editor
// painted again), and opening the note (the pane on the capture, or the box on a draft holding
// the note) until it is painted. Goals: a key under 50 ms, whatever the note's shape; opening
// under 300 ms.
#include "NoActions.h"
#include "OffscreenApplication.h"
#include "compose/ComposeView.h"
#include "desktop/StoreChangeListener.h"
#include "detail/CaptureDetailView.h"
#include "detail/NoteSection.h"
#include "library/Library.h"
#include "library/ThumbnailLoader.h"
#include "model/Paths.h"
#include "model/TextLimits.h"
#include "model/Uuid.h"
#include "store/CaptureStore.h"
#include "ui/NoteDocument.h"
#include "ui/NoteEditors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace tavro;

namespace {

QApplication& application() {
    static char name[] = "tavro_note_layout_bench";
    return bench::offscreenApplication(name);
}

enum class Shape { unbroken, words, lines };

// One character short of the limit, so that each key is taken.
std::string noteOf(Shape shape) {
    const std::size_t length = TextLimits::noteCharacters - 1;
    std::string note;
    note.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        if (shape == Shape::lines && i % 81 == 80)
            note += '\n';
        else if (shape == Shape::words && i % 7 == 6)
            note += ' ';
        else
            note += char("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[i % 62]);
    }
    return note;
}

const char* nameOf(Shape shape) {
    switch (shape) {
    case Shape::unbroken:
        return "unbroken";
    case Shape::words:
        return "words";
    case Shape::lines:
        return "lines";
    }
    return "";
}

// A library with one capture holding the note; removed at the end.
struct Seeded {
    explicit Seeded(const std::string& note)
        : home(fs::temp_directory_path() / ("tavro-bench-" + makeUUID())) {
        application();
        setenv("TAVRO_HOME", home.c_str(), 1);
        TavroPaths::ensureDirectories();
        CaptureStore store(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
        Capture capture;
        capture.id = id = makeUUID();
        capture.createdAt = capture.updatedAt = now() - 3600;
        capture.note = note;
        capture.captureMode = CaptureMode::text;
        store.insert(capture);
    }
    ~Seeded() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    fs::path home;
    std::string id;
};

// Whatever the last input brought: the events it posted, the layout, and what it left to paint
// painted.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void typeKey(QWidget& editor, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&editor, &press);
    QApplication::sendEvent(&editor, &release);
}

// Types a letter in the middle of the note, and takes it back with Backspace at the next
// iteration: an iteration is one key.
template <class Editor> void typeInto(benchmark::State& state, Editor& editor) {
    editor.setFocus();
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(editor.document()->characterCount() / 2);
    editor.setTextCursor(cursor);
    settle();
    const QString before = editor.note().stored();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            typeKey(editor, Qt::Key_Backspace, QString());
        else
            typeKey(editor, Qt::Key_X, QStringLiteral("x"));
        typed = !typed;
        settle();
    }
    if (typed) {
        typeKey(editor, Qt::Key_Backspace, QString());
        settle();
    }
    if (editor.note().stored() != before)
        state.SkipWithError("the keys changed the note");
}

struct Pane {
    explicit Pane(const std::string& note)
        : seeded(note)
        , library(TavroPaths::databasePath(), thumbnails, std::make_unique<StoreChangeListener>()) {
        while (library.reloadPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    std::unique_ptr<CaptureDetailView> open() {
        auto pane = std::make_unique<CaptureDetailView>(library, actions, seeded.id, [] {});
        pane->resize(1180, 760);
        pane->show();
        while (library.viewReadsPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        return pane;
    }

    Seeded seeded;
    ThumbnailLoader thumbnails;
    Library library;
    bench::NoActions actions;
};

struct Box {
    explicit Box(const std::string& note) {
        pending.id = "capture-1";
        pending.mode = CaptureMode::text;
        pending.draft.note = note;
    }

    std::unique_ptr<ComposeView> open() {
        auto box = std::make_unique<ComposeView>(pending, std::vector<CaptureGroup>{}, std::nullopt,
                                                 thumbnails, ComposeCallbacks{});
        box->show();
        settle();
        return box;
    }

    ThumbnailLoader thumbnails;
    PendingCapture pending;
};

void BM_PaneKey(benchmark::State& state) {
    const auto shape = Shape(state.range(0));
    state.SetLabel(nameOf(shape));
    Pane pane(noteOf(shape));
    auto view = pane.open();
    typeInto(state, static_cast<NoteTextEdit&>(*view->note()->editor()));
}

void BM_BoxKey(benchmark::State& state) {
    const auto shape = Shape(state.range(0));
    state.SetLabel(nameOf(shape));
    application();
    Box box(noteOf(shape));
    auto view = box.open();
    typeInto(state, static_cast<NotePlainTextEdit&>(*view->noteEditor()));
}

void BM_PaneOpen(benchmark::State& state) {
    const auto shape = Shape(state.range(0));
    state.SetLabel(nameOf(shape));
    Pane pane(noteOf(shape));
    for (auto _ : state)
        pane.open();
}

void BM_BoxOpen(benchmark::State& state) {
    const auto shape = Shape(state.range(0));
    state.SetLabel(nameOf(shape));
    application();
    Box box(noteOf(shape));
    for (auto _ : state)
        box.open();
}

BENCHMARK(BM_PaneKey)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxKey)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaneOpen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxOpen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
