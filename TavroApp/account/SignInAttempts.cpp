/*
 * Tracks sign-in attempts under a generation counter. start() and cancel() each advance current_,
 * and a report changes state only while isCurrent() holds, meaning the attempt is running and is
 * still the latest.
 */
#include "account/SignInAttempts.h"

namespace tavro {

SignInAttempts::Attempt SignInAttempts::start() {
    ++current_;
    running_ = true;
    error_.reset();
    code_.reset();
    question_.reset();
    return current_;
}

void SignInAttempts::cancel() {
    ++current_;
    running_ = false;
    code_.reset();
    question_.reset();
}

bool SignInAttempts::codeArrived(Attempt attempt, const DeviceCode& code) {
    if (!isCurrent(attempt))
        return false;
    code_ = code;
    return true;
}

bool SignInAttempts::ended(Attempt attempt, const Outcome& outcome) {
    if (!isCurrent(attempt))
        return false;
    running_ = false;
    // Only a failure sets the error. A cancelled or signed-in outcome leaves error_ as start()
    // cleared it.
    if (outcome.kind == Outcome::Kind::failed)
        error_ = outcome.error;
    code_.reset();
    question_.reset();
    return true;
}

bool SignInAttempts::asked(Attempt attempt, const Question& question) {
    if (!isCurrent(attempt))
        return false;
    code_.reset();
    question_ = question;
    return true;
}

} // namespace tavro
