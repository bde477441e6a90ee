/*
 * Turns a caught exception into a pair of texts: a plain one for reading and one with technical
 * detail, which may be the same text.
 */
#include "sync/ErrorText.h"

#include "store/DatabaseError.h"
#include "sync/HttpTransport.h"
#include "sync/SyncError.h"

#include <filesystem>

namespace tavro {

namespace {

ErrorText same(std::string text) {
    return {text, text};
}

} // namespace

// Rethrowing lets the catch clauses pick by type. The specific clauses come first, so
// std::exception gets only what they leave.
ErrorText ErrorText::of(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SyncError& e) {
        // With no technical part, both texts are the message itself.
        if (e.technical().empty())
            return same(e.what());
        return {e.what(), std::string(e.what()) + " (" + e.technical() + ")"};
    } catch (const DatabaseError& e) {
        return {e.plainMessage(), e.what()};
    } catch (const std::filesystem::filesystem_error& e) {
        return {"A file in the library could not be read or written.", e.what()};
    } catch (const TransportError& e) {
        // A storage transfer's own failure: only these two are in libcurl's words.
        if (e.kind() == TransportError::Kind::failed)
            return {SyncError::noConnection, e.what()};
        // Cut-short and certificate failures take SyncError's plain wording, with libcurl's as the
        // detail.
        if (e.kind() == TransportError::Kind::cutShort)
            return {SyncError::cutShort({}).what(), e.what()};
        if (e.kind() == TransportError::Kind::certificate)
            return {SyncError::certificate({}).what(), e.what()};
        // Stopped, timed-out and too-large errors already carry plain texts.
        return same(e.what());
    } catch (const std::exception& e) {
        return same(e.what());
    } catch (...) {
        return same("Unexpected error.");
    }
}

} // namespace tavro
