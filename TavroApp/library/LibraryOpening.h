#pragma once

#include <functional>
#include <memory>

namespace tavro {

class CaptureStore;
class Library;
class StoreChangeListener;
class ThumbnailLoader;
namespace LibrarySweep {
struct Result;
}

// Opens the library's database (creating its folders, moving a legacy library first), builds the
// facade over it, has it store the captures kept when the app last ended, and starts the sweep
// of files left by captures never saved and by interrupted writes. Throws what the store throws
// when the database cannot be opened, a busy DatabaseError once an older library has waited a
// few seconds for another program's write lock to bring it up to date.
std::unique_ptr<Library> openLibrary(ThumbnailLoader& thumbnails,
                                     std::unique_ptr<StoreChangeListener> listener);

// The start's sweep of the library's files (LibrarySweep::run(), `listed` passed on), sparing
// those of the captures kept at an end for a start to store; the log says what it did. Slow for
// a large library: never on the GUI thread.
LibrarySweep::Result sweepLibrary(CaptureStore& store, const std::function<void()>& listed = {});

} // namespace tavro
