#include "agents/AgentConfigFile.h"

#include "agents/ClientFileLock.h"
#include "agents/ConfigReplacement.h"
#include "agents/FileAttributes.h"

#include "model/LibraryOpen.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace fs = std::filesystem;

namespace tavro::AgentConfigFile {

namespace {

using State = Contents::State;

// Attempts at a file that other writers keep changing under us, before giving up.
constexpr int updateAttempts = 20;

Contents unreadable(const fs::path& file, std::string reason) {
    return {State::unreadable, nlohmann::json::object(), file.string() + " " + reason,
            std::move(reason)};
}

// The whole file, or the errno that stopped reading it.
using Bytes = std::variant<std::string, int>;

Bytes readFrom(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return bytes;
        bytes.append(buffer, std::size_t(n));
    }
}

Bytes readAll(const fs::path& file) {
    const TavroPaths::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return errno;
    return readFrom(fd.get());
}

// What tells one state of the file from another without reading it: a file replaced by a rename
// is another inode, one written in place has another size or time, and a change of its mode or
// access list another change time.
struct Stamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    bool operator==(const Stamp& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

Stamp stampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

std::optional<Stamp> stampOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

// The file as read, held open: while it is, its inode cannot be another file's, and replacing it
// does not free its blocks (which takes long for a large file) until it is closed.
struct Snapshot {
    TavroPaths::FileDescriptor fd;
    Bytes bytes;
    std::optional<Stamp> stamp;
    // Whether its last change was long enough ago that any later one changes the stamp: the
    // clock has moved on past the file system's tick.
    bool settled = false;
};

Snapshot take(const fs::path& file) {
    Snapshot snapshot{TavroPaths::FileDescriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC)), 0,
                      std::nullopt, false};
    if (!snapshot.fd) {
        snapshot.bytes = errno;
        return snapshot;
    }
    struct stat info {};
    if (::fstat(snapshot.fd.get(), &info) != 0) {
        snapshot.bytes = errno;
        return snapshot;
    }
    snapshot.stamp = stampOf(info);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    snapshot.settled = now.tv_sec - info.st_ctim.tv_sec > 1;
    snapshot.bytes = readFrom(snapshot.fd.get());
    return snapshot;
}

// Whether the file holds `bytes` (or is missing as it was), read a piece at a time: two writes
// within one tick of the file system's clock may leave the same stamp.
bool holds(const fs::path& file, const Bytes& bytes) {
    const std::string* expected = std::get_if<std::string>(&bytes);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return !expected && errno == std::get<int>(bytes);
    if (!expected) {
        ::close(fd);
        return false;
    }
    char buffer[65536];
    std::size_t at = 0;
    bool same = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = same && n == 0 && at == expected->size();
            break;
        }
        if (at + std::size_t(n) > expected->size() ||
            std::memcmp(buffer, expected->data() + at, std::size_t(n)) != 0) {
            same = false;
            break;
        }
        at += std::size_t(n);
    }
    ::close(fd);
    return same;
}

// A failure to write, saying that nothing changed where it does not say so already.
std::string leftAsItIs(std::string failure) {
    if (failure.find("left as it is") == std::string::npos)
        failure += ", so the file was left as it is.";
    return failure;
}

bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Builds the value as nlohmann::json::parse() does, and keeps why it failed, and whether a number
// was read only approximately: an integer past 64 bits becomes a double, and writing the file
// back would change it.
class ExactReader {
public:
    using Json = nlohmann::json;
    explicit ExactReader(Json& root)
        : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool value) { return dom_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        if (text.find_first_of(".eE") == std::string::npos) {
            reason_ = "holds a number too large to keep exactly (" + text.substr(0, 40) + ")";
            return false;
        }
        return dom_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return dom_.string(value); }
    bool binary(Json::binary_t& value) { return dom_.binary(value); }
    bool start_object(std::size_t size) { return dom_.start_object(size); }
    bool key(Json::string_t& value) { return dom_.key(value); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t size) { return dom_.start_array(size); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        reason_ = whyNot(position, error);
        return false;
    }

    const std::optional<std::string>& reason() const { return reason_; }

private:
    static std::string whyNot(std::size_t position, const nlohmann::detail::exception& error) {
        // The parser's own words name the fault, not only where it stopped.
        const std::string_view what = error.what();
        const auto says = [&](std::string_view words) {
            return what.find(words) != std::string_view::npos;
        };
        if (error.id == 406)
            return "holds a number too large to keep exactly";
        if (says("surrogate"))
            return "holds text that isn't valid Unicode (half of a \\u surrogate pair)";
        if (says("UTF-8"))
            return "holds bytes that aren't UTF-8 text";
        if (says("expected end of input"))
            return "has something after the end of its JSON (at byte " + std::to_string(position) +
                   ")";
        return "isn't plain JSON (it may hold comments or a trailing comma)";
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::optional<std::string> reason_;
};

Contents parse(const fs::path& file, const Bytes& bytes) {
    if (const int* error = std::get_if<int>(&bytes)) {
        if (*error == ENOENT)
            return {};
        return unreadable(file, "can't be read (" + std::string(std::strerror(*error)) + ")");
    }
    const std::string& text = std::get<std::string>(bytes);
    if (blank(text))
        return {State::object, nlohmann::json::object(), {}, {}};
    nlohmann::json root;
    ExactReader reader(root);
    if (!nlohmann::json::sax_parse(text, &reader) || reader.reason())
        return unreadable(file, reader.reason().value_or("isn't plain JSON"));
    if (!root.is_object())
        return unreadable(file, "doesn't hold a JSON object at its top level");
    return {State::object, std::move(root), {}, {}};
}

// The file a configuration kept elsewhere (a dotfiles checkout) lives in, even when it does not
// exist yet: replacing the link would cut it off. Its folder is made when missing.
std::variant<fs::path, std::string> resolve(const fs::path& file) {
    std::error_code error;
    fs::path target = file;
    for (int hops = 0; fs::is_symlink(target, error); ++hops) {
        const fs::path next = fs::read_symlink(target, error);
        if (error || hops == 40)
            return "Could not follow the link " + file.string() +
                   (error ? ": " + error.message() : std::string(": too many links"));
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    if (!fs::exists(target.parent_path(), error)) {
        fs::create_directories(target.parent_path(), error);
        if (error)
            return "Could not create " + target.parent_path().string() + ": " + error.message();
    }
    return target;
}

} // namespace

Contents read(const fs::path& file) {
    return parse(file, readAll(file));
}

fs::path backupPath(const fs::path& file) {
    fs::path backup = file;
    backup += ".tavro-backup";
    return backup;
}

std::optional<std::string> serialise(const nlohmann::json& value) {
    try {
        return value.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        // Text that is not valid UTF-8: the caller leaves the file as it was.
        return std::nullopt;
    }
}

std::optional<std::string> writeProtection(const fs::path& file) {
    struct stat info {};
    // Through a link, the target's mode is the one that counts.
    if (::stat(file.c_str(), &info) != 0 || (info.st_mode & S_IWUSR) != 0)
        return std::nullopt;
    return file.string() + " is read-only, so it was left as it is. Make it writable, or add the "
                           "server by hand instead.";
}

std::optional<std::string> update(const fs::path& file,
                                  std::optional<std::chrono::milliseconds> lockWait,
                                  const Change& change) {
    const auto resolved = resolve(file);
    if (const auto* failure = std::get_if<std::string>(&resolved))
        return *failure;
    const fs::path& target = std::get<fs::path>(resolved);
    const fs::path backup = backupPath(file);
    ConfigReplacement::removeLeftovers(target);
    ConfigReplacement::removeLeftovers(backup);
    for (int attempt = 0; attempt < updateAttempts; ++attempt) {
        // Everything that takes time happens before the lock: the client waits for us only while
        // we check that the file is as read and rename the copies in.
        const Snapshot snapshot = take(target);
        const Bytes& before = snapshot.bytes;
        std::optional<FileAttributes> attributes;
        if (snapshot.stamp) {
            auto read = FileAttributes::of(target, file);
            if (auto* failure = std::get_if<std::string>(&read))
                return *failure;
            attributes = std::get<FileAttributes>(std::move(read));
        }
        const Contents contents = parse(file, before);
        const std::optional<nlohmann::json> root = change(contents);
        if (!root)
            return std::nullopt;
        if (auto refusal = writeProtection(file))
            return refusal;
        const auto text = serialise(*root);
        if (!text)
            return "The configuration can't be written (the server's path is not UTF-8 text)";
        auto written = ConfigReplacement::write(target, *text, file, attributes);
        if (auto* failure = std::get_if<std::string>(&written))
            return leftAsItIs(*failure);
        // The only copy of the file as it was: without it the file is not replaced, and the
        // backup of an earlier write stays as it was.
        std::optional<ConfigReplacement> previous;
        if (const auto* bytes = std::get_if<std::string>(&before);
            bytes && contents.state == State::object) {
            auto copy = ConfigReplacement::write(backup, *bytes, backup, attributes);
            if (auto* failure = std::get_if<std::string>(&copy))
                return leftAsItIs(*failure);
            previous.emplace(std::get<ConfigReplacement>(std::move(copy)));
        }
        // Held likewise, so that renaming the new one over it costs no time under the lock.
        const TavroPaths::FileDescriptor previousBackup(
            ::open(backup.c_str(), O_RDONLY | O_CLOEXEC));
        std::optional<ClientFileLock> lock;
        if (lockWait) {
            lock.emplace(file, *lockWait);
            if (!lock->held())
                return lock->failure();
        }
        // Another writer's change since the read, or a lock taken over as stale meanwhile:
        // start again from what the file holds now.
        if (stampOf(target) != snapshot.stamp || (!snapshot.settled && !holds(target, before)) ||
            (lock && !lock->renew()))
            continue;
        if (previous)
            if (auto failure = previous->commit())
                return leftAsItIs(*failure);
        auto failure = std::get<ConfigReplacement>(written).commit();
        lock.reset();
        return failure ? std::optional(leftAsItIs(*failure)) : std::nullopt;
    }
    return file.string() + " kept changing while Tavro wrote it, so it was left as it is. Try "
                           "again in a moment.";
}

} // namespace tavro::AgentConfigFile
