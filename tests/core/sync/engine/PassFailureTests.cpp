/*
 * Checks that PassFailure::from turns each kind of error a sync pass can throw into four things:
 * the status a person sees, an optional log line with level and detail, a flag for a rejected
 * session, and a diagnostic for an offline pass. Each case is an exception_ptr paired with the
 * whole PassFailure expected. One loop compares the four fields separately, so a failure names the
 * field that differs, and SCOPED_TRACE names the case.
 */
#include "sync/PassFailure.h"

#include "store/DatabaseError.h"
#include "sync/SyncError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

using namespace tavro;
using Kind = SyncStatus::Kind;

// The status is what a person reads, in plain words; the sync log (or standard error, for an
// offline pass) keeps what lies behind it: the statement, the transport's words, the address.
TEST(PassFailure, EachErrorBecomesAStatusInPlainWordsAndALogLineWithItsDetail) {
    // Fields a case leaves out of its designated initialisers keep whatever PassFailure holds by
    // default, and the loop compares those defaults too.
    struct Case {
        const char* name;
        std::exception_ptr error;
        PassFailure expected;
    };
    // Builds the expectation most cases share: kind failed, the shown message, and one error-level
    // log line. Shown and logged text differ only where the detail stays out of the status, as in
    // the redirect, certificate, cut-short, lock and filesystem cases.
    const auto failed = [](std::string shown, std::string logged) {
        return PassFailure{.status = {.kind = Kind::failed, .message = std::move(shown)},
                           .log = PassFailure::LogLine{"error", std::move(logged)}};
    };
    // The lock case expects this wording in the status, while its log line keeps the SQL message
    // and the statement.
    const std::string busy =
        "The library is busy: another program is writing to it. Try again in a moment.";
    // Taken from the error's own text with an empty detail, so the test follows whatever wording
    // SyncError gives. It checks only that the detail is appended in parentheses in the log.
    const std::string certificate = SyncError::certificate({}).what();
    const std::string redirect =
        "The server tried to send the request to another site; nothing was sent there.";
    // The two offline cases differ only in the transport's words: those go into the diagnostic
    // alone, in parentheses, never into the status. The last case throws an int, which is no
    // std::exception and so has no text of its own.
    const std::vector<Case> cases = {
        {"offline: the reason, nothing logged",
         std::make_exception_ptr(SyncError::offline("Could not connect")),
         {.status = {.kind = Kind::offline, .message = "Could not connect"},
          .diagnostic = "Can't reach tavro.dev \u2014 Could not connect"}},
        {"offline: libcurl's words only for standard error",
         std::make_exception_ptr(SyncError::offline(
             SyncError::noConnection, "Failed to connect to 127.0.0.1 port 39831 after 0 ms: "
                                      "Couldn't connect to server")),
         {.status = {.kind = Kind::offline, .message = "No connection to the service."},
          .diagnostic = "Can't reach tavro.dev \u2014 No connection to the service. (Failed to "
                        "connect to 127.0.0.1 port 39831 after 0 ms: Couldn't connect to "
                        "server)"}},
        {"unauthorized: signed out with one warning",
         std::make_exception_ptr(SyncError::unauthorized()),
         {.status = {.kind = Kind::sessionExpired},
          .log = PassFailure::LogLine{"warn", "Session rejected by the server; signed out"},
          .sessionRejected = true}},
        {"server error", std::make_exception_ptr(SyncError::server(503, "Service Unavailable")),
         failed("Server error 503: Service Unavailable", "Server error 503: Service Unavailable")},
        {"decode", std::make_exception_ptr(SyncError::decode()),
         failed("Unexpected reply from the server.", "Unexpected reply from the server.")},
        {"uploads disabled", std::make_exception_ptr(SyncError::uploadsDisabled()),
         failed("Screenshot uploads are switched off on this server.",
                "Screenshot uploads are switched off on this server.")},
        {"a reply too large: not offline", std::make_exception_ptr(SyncError::tooLarge()),
         failed("The reply from the server is too large.",
                "The reply from the server is too large.")},
        {"a redirect elsewhere: where it led only in the log",
         std::make_exception_ptr(SyncError::redirected(307, "http://localhost:39831")),
         failed(redirect, redirect + " (HTTP 307 to http://localhost:39831)")},
        {"a certificate refused: not offline, and logged",
         std::make_exception_ptr(SyncError::certificate("SSL certificate problem")),
         failed(certificate, certificate + " (SSL certificate problem)")},
        {"a reply cut short",
         std::make_exception_ptr(
             SyncError::cutShort("transfer closed with 100 bytes remaining to read")),
         failed("The reply from the server was cut short.",
                "The reply from the server was cut short. (transfer closed with 100 bytes "
                "remaining to read)")},
        {"a held lock: the statement only in the log",
         std::make_exception_ptr(
             DatabaseError::stepFailed("database is locked", "BEGIN IMMEDIATE TRANSACTION;", 5)),
         failed(busy, "SQL execution failed: database is locked\nBEGIN IMMEDIATE TRANSACTION;")},
        {"a file the system refused",
         std::make_exception_ptr(
             std::filesystem::filesystem_error("cannot create directories", "/lib/x",
                                               std::make_error_code(std::errc::permission_denied))),
         failed("A file in the library could not be read or written.",
                "filesystem error: cannot create directories: Permission denied [/lib/x]")},
        {"any other error by its text", std::make_exception_ptr(std::runtime_error("disk full")),
         failed("disk full", "disk full")},
        {"not an exception", std::make_exception_ptr(17),
         failed("Unexpected error.", "Unexpected error.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // from takes the error as an exception_ptr, which is how a caller holds whatever the pass
        // threw.
        const PassFailure failure = PassFailure::from(c.error);
        EXPECT_EQ(failure.status, c.expected.status);
        EXPECT_EQ(failure.log, c.expected.log);
        EXPECT_EQ(failure.sessionRejected, c.expected.sessionRejected);
        EXPECT_EQ(failure.diagnostic, c.expected.diagnostic);
    }
}
