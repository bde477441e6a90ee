#include "library/LibraryOpening.h"

#include "desktop/StoreChangeListener.h"
#include "library/Library.h"
#include "library/UnsavedCaptures.h"
#include "model/Paths.h"
#include "model/Time.h"
#include "store/CaptureStore.h"
#include "store/LibrarySweep.h"

#include <QThreadPool>
#include <QtGlobal>

namespace tavro {

LibrarySweep::Result sweepLibrary(CaptureStore& store, const std::function<void()>& listed) {
    // The files of captures kept at an end are named by no row until they are stored, nor are
    // those of a record refused or of one a write left in its room; a Tavro composing a capture
    // holds its screenshots, and names them in its room, for as long as its box is open, and
    // until the capture is stored or kept: the sweep leaves them all.
    const auto swept = LibrarySweep::run(
        store, now(),
        [] {
            auto kept = UnsavedCaptures::sparedFiles();
            return LibrarySweep::Spared{std::move(kept.captures), std::move(kept.thumbs)};
        },
        listed);
    if (swept.newerLibrary)
        qInfo("[tavro] the library is newer than this version of Tavro and was not swept: a "
              "newer version's rows may name files that this one cannot see");
    if (swept.files > 0)
        qInfo("[tavro] the start's sweep removed %lld file(s) no capture names, untouched "
              "for over 15 minutes (%lld bytes)",
              static_cast<long long>(swept.files), static_cast<long long>(swept.bytes));
    if (swept.held > 0)
        qInfo("[tavro] the start's sweep left %lld file(s) no capture names yet: a capture "
              "being composed or saved holds them",
              static_cast<long long>(swept.held));
    if (swept.busy > 0)
        qInfo("[tavro] the start's sweep left %lld file(s) that another start's sweep was "
              "deciding at the same time",
              static_cast<long long>(swept.busy));
    return swept;
}

std::unique_ptr<Library> openLibrary(ThumbnailLoader& thumbnails,
                                     std::unique_ptr<StoreChangeListener> listener) {
    TavroPaths::ensureDirectories();
    // Nothing shows while this runs: a library held by another program is soon said to be busy.
    auto store = std::make_shared<CaptureStore>(
        TavroPaths::databasePath(), defaultStoreChangeNotifier(), Database::briefLockWait);
    if (store->legacyMove() == TavroPaths::LegacyMove::leftInPlace)
        qWarning("%s", TavroPaths::legacyLibraryLeftNotice().c_str());
    auto library = std::make_unique<Library>(store->db().file(), thumbnails, std::move(listener));
    library->storeUnsavedCaptures();
    // Once per start, through the connection that opened the library: the sweep's own from here
    // on, which closes with it.
    QThreadPool::globalInstance()->start([store = std::move(store)] { sweepLibrary(*store); });
    return library;
}

} // namespace tavro
