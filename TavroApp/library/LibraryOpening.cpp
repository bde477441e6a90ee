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
    // on, which closes with it. The files of captures kept at the last end are named by no row
    // until they are stored: their names are read first, and a capture stored meanwhile has its
    // rows read by the sweep.
    QThreadPool::globalInstance()->start([store = std::move(store)] {
        // Another Tavro on this library composing a capture holds its screenshots under no row
        // for as long as its box is open: the files wait for a start when none does.
        if (UnsavedCaptures::roomHeldByALiveProcess()) {
            qInfo("[tavro] another Tavro is saving a capture to this library: files no capture "
                  "names are left for a later start to remove");
            return;
        }
        auto kept = UnsavedCaptures::namedFiles(UnsavedCaptures::find());
        LibrarySweep::run(*store, now(), {std::move(kept.captures), std::move(kept.thumbs)});
    });
    return library;
}

} // namespace tavro
