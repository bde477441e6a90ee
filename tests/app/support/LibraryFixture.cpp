/*
 * Builds a throw-away library the way the app does: the directories, the test's own CaptureStore,
 * the Library facade and a signed-out Account wired to each other, then waits for them to settle.
 * It also wraps the facade's callback-based reads and addScreenshot, so a test gets their answers
 * at once by spinning the event loop. Every wait gives up after ten seconds, records a gtest
 * failure and returns a fallback value instead.
 */
#include "LibraryFixture.h"

#include "model/Paths.h"
#include "model/Uuid.h"

#include "MemorySecrets.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavro::test {

LibraryFixture::LibraryFixture(std::unique_ptr<StoreChangeListener> listener) {
    // The directories come first, because the store and the facade both open the database path
    // inside them.
    TavroPaths::ensureDirectories();
    store_ =
        std::make_shared<CaptureStore>(TavroPaths::databasePath(), defaultStoreChangeNotifier());
    library =
        std::make_unique<Library>(TavroPaths::databasePath(), thumbnails, std::move(listener));
    // Never the desktop's keyring nor the real service: signed out, and no request leaves.
    account =
        std::make_unique<Account>(*library,
                                  SyncEngineConfig{.database = TavroPaths::databasePath(),
                                                   .baseURL = "http://127.0.0.1:9",
                                                   .deviceName = "test computer",
                                                   .secrets = std::make_shared<MemorySecrets>()},
                                  [](const QUrl&) { return false; });
    // As the app wires them.
    QObject::connect(library.get(), &Library::localChangeCommitted, account.get(),
                     &Account::noteLocalChange);
    // The two connections close the loop: local commits reach the account, and rows the account
    // applies make the facade check for changes.
    QObject::connect(account.get(), &Account::rowsApplied, library.get(),
                     &Library::checkForChanges);
    // Settling here lets every test start with the first board already published.
    settle();
}

void LibraryFixture::settle() {
    // Reloads are a short timer and a read on a worker away; a loaded machine may need longer.
    const bool settled = QTest::qWaitFor(
        [this] {
            // All three must hold at once; a write answered but a reload still pending does not
            // count as settled.
            return library->writesPending() == 0 && !library->reloadPending() &&
                   !library->viewReadsPending();
        },
        10000);
    // EXPECT rather than ASSERT, so a slow reload is reported but the test still runs on.
    EXPECT_TRUE(settled) << "the library never finished reloading";
}

void LibraryFixture::reloadAndWait() {
    library->reload();
    settle();
}

namespace {

// Runs the event loop until `read` answers through the callback it is handed.
template <class T, class Read> T awaitRead(Read read, T otherwise) {
    // The context lives only for this call, so the read is bound to an object that is gone once
    // awaitRead returns.
    QObject context;
    std::optional<T> answer;
    // The callback only stores the value; the loop below is what lets it arrive.
    read(&context, [&answer](T value) { answer.emplace(std::move(value)); });
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000)) {
        ADD_FAILURE() << "the read never answered";
        return otherwise;
    }
    return std::move(*answer);
}

} // namespace

CaptureDetail LibraryFixture::readDetail(const std::string& captureID, DetailParts parts) {
    // A read that never answers yields a failed detail with the reason "no answer".
    return awaitRead<CaptureDetail>(
        [&](QObject* context, auto done) { library->readDetail(captureID, parts, context, done); },
        CaptureDetail::failed(captureID, parts, "no answer"));
}

std::optional<CaptureImage> LibraryFixture::readImage(const std::string& id) {
    return awaitRead<std::optional<CaptureImage>>(
        [&](QObject* context, auto done) { library->readImage(id, context, done); }, std::nullopt);
}

bool LibraryFixture::readDeleted(const std::string& captureID) {
    return awaitRead<bool>(
        [&](QObject* context, auto done) { library->readDeleted(captureID, context, done); },
        false);
}

WriteResult<> addScreenshot(Library& library, const QImage& image, const std::string& captureID,
                            CaptureMode mode) {
    QObject context;
    bool answered = false;
    std::optional<RefusedScreenshot> refused;
    // Each call adds the image as a new screenshot with a fresh UUID under the given capture.
    library.addScreenshot({makeUUID(), image, captureID, mode}, &context,
                          [&](std::optional<RefusedScreenshot> answer) {
                              answered = true;
                              refused = std::move(answer);
                          });
    if (!QTest::qWaitFor([&] { return answered; }, 10000)) {
        ADD_FAILURE() << "the screenshot was never answered for";
        return WriteResult<>::failure("no answer");
    }
    // No refusal means success; a refusal becomes a failure carrying its `why`.
    return refused ? WriteResult<>::failure(refused->why) : WriteResult<>::success();
}

Capture LibraryFixture::makeCapture(const std::string& note, CapturePriority priority,
                                    CaptureMode mode, Seconds createdAt) {
    Capture capture;
    capture.id = makeUUID();
    // A createdAt of zero or less means now, and updatedAt starts equal to it.
    capture.createdAt = createdAt > 0 ? createdAt : now();
    capture.updatedAt = capture.createdAt;
    capture.note = note;
    capture.priority = priority;
    capture.captureMode = mode;
    return capture;
}

QImage LibraryFixture::makeImage(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

} // namespace tavro::test
