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
    // A Tavro composing a capture holds its screenshots, which no row names yet, for as long as
    // its box is open: the sweep leaves them.
    QThreadPool::globalInstance()->start([store = std::move(store)] {
        auto kept = UnsavedCaptures::namedFiles(UnsavedCaptures::find());
        const auto swept =
            LibrarySweep::run(*store, now(), {std::move(kept.captures), std::move(kept.thumbs)});
        if (swept.files > 0)
            qInfo("[tavro] the start's sweep removed %lld file(s) no capture names, untouched "
                  "for over 15 minutes (%lld bytes)",
                  static_cast<long long>(swept.files), static_cast<long long>(swept.bytes));
        if (swept.held > 0)
            qInfo("[tavro] the start's sweep left %lld file(s) no capture names yet: a capture "
                  "being composed holds them",
                  static_cast<long long>(swept.held));
    });
    return library;
}

} // namespace tavro
