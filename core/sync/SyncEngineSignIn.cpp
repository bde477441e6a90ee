#include "sync/SyncEngine.h"

#include "model/Uuid.h"
#include "sync/ErrorText.h"

namespace tavro {

namespace {

// The device platform sent at registration.
constexpr const char* devicePlatform = "linux";

} // namespace

void SyncEngine::beginSignIn(
    std::function<void(std::optional<DeviceCode>, std::exception_ptr)> done) {
    executor_.post([this, done = std::move(done)] {
        std::optional<DeviceCode> code;
        std::exception_ptr error;
        try {
            code = client_.requestDeviceCode(sessionToken());
        } catch (...) {
            error = std::current_exception();
        }
        done(std::move(code), error);
        // The service answers again: a good time to end what an earlier sign-out could not.
        if (!error)
            revokeLeftTokens();
    });
}

void SyncEngine::completeSignIn(DeviceCode code, SignedIn done) {
    signIn_.wait(
        std::move(code),
        [this, done](const std::string& token) {
            // Told in the same task that publishes the new status, so the two arrive together.
            executor_.call([&] { done(finishSignIn(token), nullptr); });
        },
        [done](std::exception_ptr error) { done(std::nullopt, error); });
}

void SyncEngine::confirmAccountSwitch(SignedIn done) {
    executor_.post([this, done = std::move(done)] {
        std::optional<AccountInfo> info;
        std::exception_ptr error;
        try {
            if (!heldSignIn_ || closing_)
                throw SignInCancelled();
            const HeldSignIn held = std::move(*heldSignIn_);
            heldSignIn_.reset();
            info = openSession(held.token, held.info, true);
        } catch (...) {
            error = std::current_exception();
        }
        done(std::move(info), error);
    });
}

void SyncEngine::declineAccountSwitch() {
    executor_.post([this] { discardHeldSignIn(); });
}

void SyncEngine::cancelSignIn() {
    signIn_.cancel();
    executor_.post([this] { discardHeldSignIn(); });
}

void SyncEngine::discardHeldSignIn() {
    if (!heldSignIn_)
        return;
    revocations_.add({heldSignIn_->token, origin_});
    heldSignIn_.reset();
    executor_.post([this] { revokeLeftTokens(); });
}

void SyncEngine::revokeLeftTokens() {
    if (closing_ || revocations_.empty())
        return;
    revocations_.revoke(client_, origin_, sessionToken());
}

AccountInfo SyncEngine::finishSignIn(const std::string& token) {
    // Whatever waited for confirmation gives way to the newer sign-in.
    discardHeldSignIn();
    AccountInfo info;
    try {
        client_.setToken(token);
        info = client_.me(sessionToken());
        // No pass may use the token before the account it belongs to is settled here.
        client_.setToken(std::nullopt);
    } catch (...) {
        forgetToken(token);
        throw;
    }
    return openSession(token, info, false);
}

AccountInfo SyncEngine::openSession(const std::string& token, const AccountInfo& info,
                                    bool switchConfirmed) {
    try {
        const auto previous = store_.currentUserID();
        // An account this library syncs with another service is another account, whoever it is.
        const auto libraryOrigin = store_.syncMeta(SyncLedger::originKey);
        const bool anotherService = libraryOrigin && *libraryOrigin != origin_;
        const bool anotherPerson = previous && (*previous != info.user.id || anotherService);
        const std::string previousName = store_.currentUserName().value_or("You");
        if (anotherPerson && !switchConfirmed) {
            if (const auto lost = store_.unsentChangeCount(); lost > 0) {
                heldSignIn_ = HeldSignIn{token, info};
                throw AccountSwitchAsked(previousName, info.user.name, lost);
            }
        }
        if (anotherPerson) {
            // Nothing of the other account may reach the service under this one's name. Ended
            // before the new token is kept, so a run cut short in between never finds the new
            // token beside the old account's unsent changes.
            ledger_.purgeAccountData();
            ledger_.log("info", "Signed " + previousName + " out of this computer for " +
                                    info.user.name +
                                    (anotherService ? " at " + shownOrigin(origin_) : ""));
        }
        // The session kept for another service, or another library, gives way; it is ended
        // there, never sent here.
        if (elsewhere_) {
            revocations_.add(*elsewhere_);
            elsewhere_.reset();
        }
        // A session the keyring does not keep would end, unannounced, with this run.
        if (!storedSession_.write({token, origin_}))
            throw SignInError(SignInError::Code::notStored);
        client_.setToken(token);
        activate(info);
        startOnWorker();
        return info;
    } catch (const AccountSwitchAsked&) {
        throw;
    } catch (...) {
        // Signed out in the app means no token anywhere: the next start must not find one.
        forgetToken(token);
        throw;
    }
}

void SyncEngine::forgetToken(const std::string& token) {
    client_.setToken(std::nullopt);
    // A session kept for another service is still that service's to end.
    if (!elsewhere_)
        storedSession_.remove();
    // The service still takes the token; ended once the caller has heard how the sign-in went.
    revocations_.add({token, origin_});
    executor_.post([this] { revokeLeftTokens(); });
}

void SyncEngine::activate(const AccountInfo& info) {
    store_.setSyncMeta(SyncLedger::originKey, origin_);
    store_.setSyncMeta("user_id", info.user.id);
    store_.setSyncMeta("user_name", info.user.name);
    store_.setSyncMeta("user_email", info.user.email);
    if (!store_.syncMeta("device_id"))
        store_.setSyncMeta("device_id", makeUUID());
    ledger_.upsertPerson(info.user);
    ledger_.replaceWorkspaces(info.workspaces);
    if (!store_.syncMeta("default_workspace_id") && !info.workspaces.empty())
        store_.setSyncMeta("default_workspace_id", info.workspaces.front().id);
    lastAccountRefresh_ = config_.timings.clock();
    publish({.kind = SyncStatus::Kind::idle, .lastSync = lastSync()});
    executor_.post([this, session = sessionToken()] { registerDevice(session); });
}

void SyncEngine::registerDevice(std::stop_token session) {
    if (closing_)
        return;
    try {
        if (auto id = store_.syncMeta("device_id"))
            client_.registerDevice(*id, config_.deviceName, devicePlatform, config_.appVersion,
                                   session);
    } catch (const std::exception&) {
        // The service learns of the device at the next sign-in.
    }
}

void SyncEngine::signOut(Completion done) {
    // The session ends here, on the caller's thread: a pass in flight has its requests stopped
    // now and drops whatever still comes back, so it never holds up what follows.
    cancelSignIn();
    endSession();
    callWithCompletion([this] { signOutOnWorker(); }, std::move(done));
}

void SyncEngine::signOutOnWorker() {
    stopOnWorker();
    try {
        // The user waits on this answer: one wait for another program's lock, not the retries
        // ordinary writes make.
        const Database::BusyLimit once(store_.db(), Database::briefLockWait);
        ledger_.purgeAccountData();
    } catch (...) {
        // Nothing was forgotten: the token stays, so signing out again can finish the job.
        const ErrorText reason = ErrorText::of(std::current_exception());
        // Logged before the report, so that whoever reads the log on hearing it finds the line.
        logWithoutWaiting("error", "Couldn't sign out: " + reason.logged);
        publish(
            {.kind = SyncStatus::Kind::failed, .message = "Couldn't sign out: " + reason.shown});
        // Still signed in: the account syncs on as before, its next pass at the usual time.
        startOnWorker(false);
        throw;
    }
    if (const auto token = client_.token(); token && !client_.signOut(sessionToken()))
        revocations_.add({*token, origin_}); // not heard: the service ends it at the next chance
    if (elsewhere_) {
        revocations_.add(*elsewhere_); // ended on its own service, never sent here
        elsewhere_.reset();
    }
    client_.setToken(std::nullopt);
    storedSession_.remove();
    {
        std::lock_guard lock(stateMutex_);
        lastSync_.reset();
    }
    publish({.kind = SyncStatus::Kind::signedOut});
}

void SyncEngine::setDefaultWorkspace(const std::optional<std::string>& workspaceID,
                                     Completion done) {
    callWithCompletion(
        [this, workspaceID] {
            try {
                store_.setSyncMeta("default_workspace_id", workspaceID);
            } catch (const std::exception& error) {
                ledger_.log("error",
                            std::string("Couldn't change the default workspace: ") + error.what());
                throw;
            }
        },
        std::move(done));
}

void SyncEngine::adoptLocalCaptures(const std::string& workspaceID,
                                    const std::optional<std::vector<std::string>>& ids,
                                    Completion done) {
    callWithCompletion(
        [this, workspaceID, ids] {
            std::vector<std::string> chosen;
            if (ids) {
                chosen = *ids;
            } else {
                try {
                    for (const auto& capture : store_.localCaptures())
                        chosen.push_back(capture.id);
                } catch (const std::exception& error) {
                    ledger_.log("error",
                                std::string("Couldn't list the local captures: ") + error.what());
                    throw;
                }
            }
            size_t unmoved = 0;
            std::string reason;
            for (const auto& id : chosen) {
                try {
                    store_.adopt(id, workspaceID);
                } catch (const std::exception& error) {
                    // One capture that cannot move does not keep the others here.
                    ++unmoved;
                    reason = error.what();
                }
            }
            if (unmoved > 0)
                ledger_.log("warn", "Couldn't move " + std::to_string(unmoved) +
                                        " captures into the workspace: " + reason);
            scheduler_.request();
        },
        std::move(done));
}

} // namespace tavro
