#pragma once

#include "model/Time.h"
#include "platform/StoreChangeNotifier.h"
#include "store/CaptureStore.h"
#include "store/Database.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tavro::test {

// The library at `database` as the round before left it: the current version with one capture,
// "Left by the round before", but none of the additions made since (the board's index, the
// tables of failed screenshot transfers and of the service's values kept for a conflict).
// Returns the capture's id.
inline std::string makeRoundBeforeLibrary(const std::filesystem::path& database) {
    CaptureStore store(database, std::make_shared<NullStoreChangeNotifier>());
    Capture capture{.id = "0dd0babe-1111-4222-8333-444455556666",
                    .createdAt = now(),
                    .updatedAt = now(),
                    .note = "Left by the round before",
                    .captureMode = CaptureMode::text};
    store.insert(capture);
    store.db().executeRaw("DROP INDEX idx_captures_board; DROP TABLE blob_failures; "
                          "DROP TABLE service_values;");
    return capture.id;
}

// How many of the three additions the library at `database` holds, read through a connection of
// its own (which reads beside another program's write lock).
inline int lateAdditionsIn(const std::filesystem::path& database) {
    Database db(database);
    return int(db.query("SELECT 1 FROM sqlite_master WHERE (type = 'index' AND name = "
                        "'idx_captures_board') OR (type = 'table' AND name IN ('blob_failures', "
                        "'service_values'));")
                   .size());
}

} // namespace tavro::test
