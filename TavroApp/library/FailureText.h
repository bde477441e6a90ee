#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tavro {

// What a failed write means to the person using the app. The store describes its failures in
// its own terms ("SQL execution failed: database is locked" and the statement); those become a
// sentence about what happened (one the code has no sentence for keeps SQLite's message, never
// the statement), and the description goes to standard error for the log. Any other message is
// already written for the user and passes through.
std::string userFacingFailure(const std::string& description);

// Why a screenshot's original, `relativePath` under the captures folder, could not be written, as
// the capture flow shows it ("Couldn't save the screenshot: " and a sentence): what stood in the
// way (a link in the library's folders, a full disk, a folder or disk that may not be written)
// and what to do. The system's own words go to standard error for the log. A failure that names
// no system error (a screenshot that cannot be encoded) keeps its words.
std::string screenshotWriteFailure(const std::exception& error, const std::string& relativePath);

// Why a screenshot for a capture on the board could not be added, for the alert that offers to
// try again: what stood in the way of its original, `relativePath`, or of its row, in words (a
// sentence that ends in "then choose Try Again." where the user can put it right), the system's
// or the store's own words going to the log.
std::string addScreenshotFailure(const std::exception& error, const std::string& relativePath);

// Why the board cannot be read, from the facade's load error (the store's description), for the
// board to say in its place: what is wrong in plain words, and what the user can do. A damaged
// database is put right by hand; anything else the facade tries again by itself. Logs nothing:
// the facade logs the error as it comes.
std::string boardReadFailure(const std::string& loadError);

// The same for a part of a capture that the pane cannot read: which part (`part`, "comments"),
// then why and what to do.
std::string partReadFailure(std::string_view part, const std::string& readError);

// Why the library could not be opened at the start, from what the store threw: its plain words,
// and what to do about a damaged database.
std::string libraryOpenFailure(const std::string& description);

// What the user does about a damaged database before `then` ("open Tavro again"): a good copy of
// it, or a new library with the old folder moved away whole.
std::string damagedLibraryAdvice(std::string_view then);

} // namespace tavro
