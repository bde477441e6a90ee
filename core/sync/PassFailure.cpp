/*
 * Turns the exception that ended a sync pass into a PassFailure. An offline SyncError becomes an
 * offline status carrying its detail, with the logged words kept as a diagnostic and no log line.
 * An unauthorized one becomes a session-expired status, a warning line and the sign-out flag.
 * Every other error is described by ErrorText and published as failed with an error line.
 */
#include "sync/PassFailure.h"

#include "sync/ErrorText.h"
#include "sync/SyncError.h"

namespace tavro {

namespace {

PassFailure failed(ErrorText text) {
    return {.status = {.kind = SyncStatus::Kind::failed, .message = std::move(text.shown)},
            .log = PassFailure::LogLine{"error", std::move(text.logged)}};
}

} // namespace

PassFailure PassFailure::from(std::exception_ptr error) {
    try {
        // Rethrowing lets the catch clauses sort the error by type; anything that is not a
        // SyncError falls through to catch (...).
        std::rethrow_exception(error);
    } catch (const SyncError& e) {
        switch (e.code()) {
        case SyncError::Code::offline:
            return {.status = {.kind = SyncStatus::Kind::offline, .message = e.detail()},
                    .diagnostic = ErrorText::of(error).logged};
        case SyncError::Code::unauthorized:
            return {.status = {.kind = SyncStatus::Kind::sessionExpired},
                    .log = LogLine{"warn", sessionRejectedLine},
                    .sessionRejected = true};
        default:
            break;
        }
    } catch (...) {
        // Every other error, described below.
    }
    return failed(ErrorText::of(error));
}

} // namespace tavro
