#include "agents/AgentConfigFile.h"

#include "agents/ClientFileLock.h"
#include "agents/ConfigReplacement.h"

#include <cerrno>
#include <cstring>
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

Bytes readAll(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return error;
        }
        if (n == 0)
            break;
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return bytes;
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

void backup(const fs::path& file) {
    const fs::path copy = backupPath(file);
    std::error_code ignored;
    fs::remove(copy, ignored);
    fs::copy_file(file, copy, ignored);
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
    for (int attempt = 0; attempt < updateAttempts; ++attempt) {
        std::optional<ClientFileLock> lock;
        if (lockWait) {
            lock.emplace(file, *lockWait);
            if (!lock->held())
                return lock->failure();
        }
        const auto resolved = resolve(file);
        if (const auto* failure = std::get_if<std::string>(&resolved))
            return *failure;
        const fs::path& target = std::get<fs::path>(resolved);
        const Bytes before = readAll(target);
        const Contents contents = parse(file, before);
        const std::optional<nlohmann::json> root = change(contents);
        if (!root)
            return std::nullopt;
        if (auto refusal = writeProtection(file))
            return refusal;
        const auto text = serialise(*root);
        if (!text)
            return "The configuration can't be written (the server's path is not UTF-8 text)";
        auto written = ConfigReplacement::write(target, *text, file);
        if (auto* failure = std::get_if<std::string>(&written))
            return *failure;
        if (contents.state == State::object)
            backup(file);
        // Another writer's change since the read, or a lock taken over as stale meanwhile:
        // start again from what the file holds now.
        if (lock && !lock->renew())
            continue;
        if (readAll(target) != before)
            continue;
        return std::get<ConfigReplacement>(written).commit();
    }
    return file.string() + " kept changing while Tavro wrote it, so it was left as it is. Try "
                           "again in a moment.";
}

} // namespace tavro::AgentConfigFile
