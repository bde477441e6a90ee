#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tavro {

// Every failure of the web-service client. what() is the text the user reads.
class SyncError : public std::runtime_error {
public:
    enum class Code {
        offline,
        server,
        unauthorized,
        decode,
        uploadsDisabled,
        tooLarge,
        redirected,
        cutShort,
        wrongFile,
        certificate,
        insecure
    };

    // The service's web domain, as the offline text names it.
    static constexpr const char* webDomain = "tavro.dev";
    // The offline reason when the transport got no connection at all.
    static constexpr const char* noConnection = "No connection to the service.";

    // `reason` says in plain words why the service was not reached; `technical` is the
    // transport's own description, when it has more to say.
    static SyncError offline(std::string reason, std::string technical = {});
    static SyncError server(long status, std::string message);
    // The service answered with a redirect to another origin, which was not followed.
    static SyncError redirected(long status, const std::string& origin);
    // The reply ended before the length it announced; `technical` is the transport's text.
    static SyncError cutShort(std::string technical);
    static SyncError unauthorized();
    // `technical` says, for the log, what in the reply could not be used.
    static SyncError decode(std::string technical = {});
    static SyncError uploadsDisabled();
    // A reply larger than the client takes: not a network failure, so never shown as offline.
    static SyncError tooLarge();
    // A downloaded file whose bytes are not those of the hash it was asked for by.
    static SyncError wrongFile();
    // The service's certificate was refused; `technical` is the transport's text.
    static SyncError certificate(std::string technical);
    // The service's address is plain http to another computer than this one, where the session
    // would travel unencrypted: nothing is sent.
    static SyncError insecure(const std::string& host);

    Code code() const { return code_; }
    long status() const { return status_; }
    // The offline reason or the server's message; empty for the other codes.
    const std::string& detail() const { return detail_; }
    // What lies behind the text, for the log only: the transport's own words, the address a
    // redirect led to. Empty when the text says it all.
    const std::string& technical() const { return technical_; }

    bool operator==(const SyncError& other) const {
        return code_ == other.code_ && status_ == other.status_ && detail_ == other.detail_ &&
               technical_ == other.technical_;
    }

private:
    SyncError(Code code, long status, std::string detail, const std::string& description);

    Code code_;
    long status_ = 0;
    std::string detail_;
    std::string technical_;
};

// How a device-code sign-in ends without a session: refused, run out, or approved with a token
// the keyring would not keep.
class SignInError : public std::runtime_error {
public:
    enum class Code { denied, expired, notStored };

    explicit SignInError(Code code);
    Code code() const { return code_; }

private:
    Code code_;
};

// A sign-in approved for another person than the one whose account this library holds, while
// changes of theirs have not reached the service: signing in ends that account first and loses
// them. The engine holds the sign-in until the user confirms or declines it.
class AccountSwitchAsked : public std::runtime_error {
public:
    AccountSwitchAsked(std::string previousName, std::string nextName, std::int64_t changesLost);

    const std::string& previousName() const { return previousName_; }
    const std::string& nextName() const { return nextName_; }
    std::int64_t changesLost() const { return changesLost_; }

private:
    std::string previousName_;
    std::string nextName_;
    std::int64_t changesLost_ = 0;
};

} // namespace tavro
