/*
 * Runs the sync service as a child interpreter process and drives it over HTTP. The constructor
 * forks and execs the script with its standard input and output on pipes, reads the port it
 * announces, and keeps the input pipe open; stop() closes that pipe and reaps the child, killing
 * it after three seconds. Every control and inspection goes through call(), which sends a request
 * to /_control/<name> over one shared curl transport and parses the JSON reply. The remaining
 * methods only build a control's body or pick fields from its reply.
 */
#include "SyncService.h"

#include "sync/HttpTransport.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavro::test {

using json = nlohmann::json;

namespace {

// Base64 with '=' padding, so that raw bytes can travel inside a JSON string; e.g. "abcd" gives
// "YWJj" for "abc", then "ZA==" for the leftover "d".
std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    size_t i = 0;
    // The condition needs three bytes left, so the loop ends with zero, one or two bytes still to
    // encode.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = unsigned((unsigned char)bytes[i]) << 16 |
                           unsigned((unsigned char)bytes[i + 1]) << 8 |
                           unsigned((unsigned char)bytes[i + 2]);
        for (int shift : {18, 12, 6, 0})
            encoded += alphabet[(n >> shift) & 63];
    }
    // One leftover byte gives two characters and two '='; two leftover bytes give three characters
    // and one '='.
    if (i < bytes.size()) {
        unsigned n = unsigned((unsigned char)bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= unsigned((unsigned char)bytes[i + 1]) << 8;
        encoded += alphabet[(n >> 18) & 63];
        encoded += alphabet[(n >> 12) & 63];
        encoded += i + 1 < bytes.size() ? alphabet[(n >> 6) & 63] : '=';
        encoded += '=';
    }
    return encoded;
}

HttpTransport& controlTransport() {
    // Built on first use and then shared by every SyncService in the process.
    static const auto transport = makeCurlTransport();
    return *transport;
}

// The first line the service writes: "port <N>".
int readPort(int fd) {
    std::string line;
    // The 20-second deadline covers all the reads together, so a service that writes slowly still
    // fails in time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        // A poll timeout or error, or a deadline already passed, means the service never announced
        // itself.
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0)
            throw std::runtime_error("the sync service did not start");
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // End of file means the child closed its output, as when exec failed and it exited.
        if (got <= 0)
            throw std::runtime_error("the sync service ended while starting");
        line.append(buffer, size_t(got));
    }
    if (!line.starts_with("port "))
        throw std::runtime_error("the sync service said: " + line);
    // stoi stops at the newline, so "port 41234\n" gives 41234.
    return std::stoi(line.substr(5));
}

} // namespace

SyncService::SyncService() {
    int in[2], out[2];
    // With close-on-exec, no pipe end leaks into the service; dup2 clears that flag on descriptors
    // 0 and 1, so only those survive exec.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl(TAVRO_PYTHON, TAVRO_PYTHON, TAVRO_SYNC_SERVICE, static_cast<char*>(nullptr));
        // _exit keeps the forked copy from running the test process's exit handlers and flushing
        // its stdio buffers.
        _exit(127);
    }
    // The parent drops the child's ends, so that the child's exit shows up as end of file on
    // out[0] instead of a read that never returns.
    close(in[0]);
    close(out[1]);
    // Held open while the service lives; closing it is what makes the service exit.
    input_ = in[1];
    try {
        port_ = readPort(out[0]);
    } catch (...) {
        close(out[0]);
        // The child is reaped before the error propagates, since a throwing constructor never
        // reaches the destructor.
        stop();
        throw;
    }
    // Only the port line is read from the service's output.
    close(out[0]);
}

SyncService::~SyncService() {
    stop();
}

void SyncService::stop() {
    if (input_ >= 0)
        close(input_);
    // Resetting both descriptors makes a second call do nothing.
    input_ = -1;
    if (pid_ <= 0)
        return;
    // Closing its input ends the service; a service that does not go is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls every 10 ms; a return of the pid, or -1, ends the wait.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            // SIGKILL cannot be caught or ignored, so the blocking waitpid that follows returns.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string SyncService::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

json SyncService::call(std::string_view method, std::string_view name,
                       const std::optional<json>& body) {
    HttpRequest request;
    request.method = std::string(method);
    request.url = baseURL() + "/_control/" + std::string(name);
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        request.body = body->dump();
    }
    request.idleTimeout = std::chrono::seconds(10);
    const HttpResponse response = controlTransport().send(request);
    // Any other status, with its error body, becomes an exception naming the control.
    if (response.status != 200)
        throw std::runtime_error("control " + std::string(name) + " answered " +
                                 std::to_string(response.status) + ": " + response.body);
    // nlohmann's parse throws when the reply is not JSON.
    return json::parse(response.body);
}

json SyncService::control(std::string_view name, const json& body) {
    return call("POST", name, body);
}

json SyncService::inspect(std::string_view name) {
    return call("GET", name, std::nullopt);
}

namespace {

// Keys are left out unless given: codeBody("ABCD", 2) gives {"user_code":"ABCD","after":2}, while
// codeBody(nullopt) gives {}.
json codeBody(const std::optional<std::string>& userCode, int afterPolls = 0) {
    json body = json::object();
    if (userCode)
        body["user_code"] = *userCode;
    if (afterPolls > 0)
        body["after"] = afterPolls;
    return body;
}

} // namespace

std::string SyncService::issueToken() {
    // at() throws when the reply has no "token", and get() throws when it is not a string.
    return control("token").at("token").get<std::string>();
}

void SyncService::approve(const std::optional<std::string>& userCode, int afterPolls) {
    control("approve", codeBody(userCode, afterPolls));
}

void SyncService::deny(const std::optional<std::string>& userCode, int afterPolls) {
    control("deny", codeBody(userCode, afterPolls));
}

void SyncService::expireCode(const std::optional<std::string>& userCode, int afterPolls) {
    control("expire-code", codeBody(userCode, afterPolls));
}

void SyncService::slowDown(int polls, const std::optional<std::string>& userCode) {
    json body = codeBody(userCode);
    // The service is told how many polls to answer with slow-down.
    body["count"] = polls;
    control("slow-down", body);
}

void SyncService::expireToken(const std::optional<std::string>& token) {
    json body = json::object();
    if (token)
        body["token"] = *token;
    control("expire-token", body);
}

json SyncService::writeAsOtherDevice(std::string_view table, const json& row) {
    return control("write", {{"table", table}, {"row", row}});
}

void SyncService::announceChange() {
    control("event");
}

void SyncService::endStreams() {
    control("end-streams");
}

int SyncService::openStreams() {
    return inspect("streams").at("open").get<int>();
}

std::string SyncService::storeBlob(std::string_view bytes, std::string_view workspace) {
    // The bytes are sent base64-encoded, and the sha256 of the reply is returned.
    return control("blob", {{"workspace_id", workspace}, {"base64", base64(bytes)}})
        .at("sha256")
        .get<std::string>();
}

void SyncService::configure(const json& settings) {
    control("config", settings);
}

void SyncService::inject(const Fault& fault) {
    // Keys with defaults are always sent; optional ones are added only when set, so the service
    // can tell an absent status or method from a given one.
    json body = {{"route", fault.route},
                 {"body", fault.body},
                 {"headers", fault.headers},
                 {"hang", fault.hang},
                 {"count", fault.count}};
    if (fault.method)
        body["method"] = *fault.method;
    if (fault.status)
        body["status"] = *fault.status;
    if (fault.trickle)
        body["trickle"] = *fault.trickle;
    if (fault.rawBody)
        body["body_base64"] = base64(*fault.rawBody);
    if (fault.hold)
        body["hold"] = true;
    if (fault.hangUp)
        body["hang_up"] = true;
    // Zero, the default, sends no cut_short, so replies go out whole.
    if (fault.cutShort > 0)
        body["cut_short"] = fault.cutShort;
    control("fault", body);
}

void SyncService::release(const std::optional<std::string>& route) {
    json body = json::object();
    if (route)
        body["route"] = *route;
    control("release", body);
}

int SyncService::held(std::string_view route) {
    const json routes = inspect("held");
    // Counts the entries of the held list that equal the route exactly.
    return static_cast<int>(std::count(routes.begin(), routes.end(), json(route)));
}

void SyncService::clearFaults() {
    control("clear-faults");
}

std::optional<std::string> SyncService::Request::header(std::string_view name) const {
    // A linear scan, since the keys keep the case they were received in; the first key matching
    // without regard to case wins, e.g. "content-type" finds "Content-Type".
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower((unsigned char)a) == std::tolower((unsigned char)b);
            }))
            return value;
    return std::nullopt;
}

std::vector<SyncService::Request> SyncService::requests() {
    std::vector<Request> out;
    for (const auto& entry : inspect("requests")) {
        Request request;
        // value() fills in defaults for fields that are missing, whereas "headers" is required and
        // at() throws without it.
        request.method = entry.value("method", "");
        request.path = entry.value("path", "");
        request.query = entry.value("query", "");
        for (const auto& [name, value] : entry.at("headers").items())
            request.headers[name] = value.get<std::string>();
        request.body = entry.value("body", "");
        request.bytes = entry.value("bytes", size_t(0));
        request.peer = entry.value("peer", "");
        out.push_back(std::move(request));
    }
    return out;
}

void SyncService::clearRequests() {
    control("requests/clear");
}

} // namespace tavro::test
