#pragma once

namespace tavro {

class Database;

// Brings a library file to the current layout (user_version 5) through five fixed steps.
namespace Schema {

inline constexpr int currentVersion = 5;

// The version the file says it is at (0 for none). Throws DatabaseError.
int storedVersion(Database& db);

// Waits its turn for another program's write lock, as every reader needs the steps. Throws the
// DatabaseError of the first statement that fails; a failure leaves the file at its old version
// with nothing of this run applied. A file at the current version also gains the indexes added
// since, as addLateAdditions() tries them; a file of a later version is left as it is.
void migrate(Database& db);

// What came after the fifth step, without a version of its own: the board's index, the sync
// engine's record of screenshot files that failed to move ("blob_failures") and the service's
// values of fields that a pull found an edit waiting on ("service_values"). No reader needs
// them, so none waits for another program's write lock: each missing one is tried at once, and
// one that cannot be added now (the library busy, read-only or full) is left for a later try.
// Says whether all are in place; never throws DatabaseError.
bool addLateAdditions(Database& db);

// Whether the late tables are there. Throws DatabaseError.
bool hasLateTables(Database& db);
// Adds the late tables where they are missing, waiting for the write lock as any write does: for
// the writer that needs them now. Throws the DatabaseError of a failed statement.
void addLateTables(Database& db);

} // namespace Schema

} // namespace tavro
