/*
 * Implements HttpTransport with libcurl. perform checks the request, leases this thread's easy and
 * multi handles (or fresh ones when they are in use), and fills a Transfer that the header, write
 * and progress callbacks share. It then configures the handle and drives it through run's multi
 * loop, which a stop request wakes. The outcome becomes an HttpResponse, including a refused
 * cross-origin redirect, or a TransportError of a chosen kind. send buffers the body up to a size
 * limit; stream hands each piece of a 2xx body to a callback.
 */
#include "sync/HttpTransport.h"

#include "sync/WebOrigin.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace tavro {

namespace {

using Clock = std::chrono::steady_clock;

// Replies larger than this are refused rather than held in memory.
constexpr size_t maxBody = size_t(512) << 20;
// What is kept of the body of a stream that did not open.
constexpr size_t maxRefusedStreamBody = size_t(1) << 20;

void initialiseOnce() {
    // A function-local static is initialised once even when threads race, so curl_global_init runs
    // a single time per process.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// These deleters let unique_ptr release easy handles, multi handles and header lists with
// libcurl's own calls.
struct HandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Handle = std::unique_ptr<CURL, HandleDeleter>;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;

struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// The handles of this thread, kept for the connections they hold open. A request made while
// they are busy (from inside a stream's callback) takes handles of its own.
struct ThreadHandle {
    Handle handle;
    // Runs this thread's easy handle in run.
    Multi multi;
    // Set while a Lease holds the two handles above.
    bool busy = false;
};

// Each thread has its own handles, released when the thread ends.
thread_local ThreadHandle threadHandle;

// Scoped use of a handle pair: the thread's own when free, else a fresh pair owned by the lease
// and cleaned up with it. Copying is deleted so two leases never both clear the busy flag.
class Lease {
public:
    Lease() {
        if (!threadHandle.busy) {
            // A reused easy handle is reset so no option of the last request carries over. libcurl
            // keeps its connections across the reset.
            if (!threadHandle.handle)
                threadHandle.handle.reset(curl_easy_init());
            else
                curl_easy_reset(threadHandle.handle.get());
            if (!threadHandle.multi)
                threadHandle.multi.reset(curl_multi_init());
            threadHandle.busy = true;
            shared_ = true;
            handle_ = threadHandle.handle.get();
            multi_ = threadHandle.multi.get();
        } else {
            own_.reset(curl_easy_init());
            ownMulti_.reset(curl_multi_init());
            handle_ = own_.get();
            multi_ = ownMulti_.get();
        }
        if (!handle_ || !multi_)
            throw TransportError(TransportError::Kind::failed, "The HTTP library failed to start.");
    }
    // Only a lease that took the thread's handles frees them for the next request.
    ~Lease() {
        if (shared_)
            threadHandle.busy = false;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    CURL* get() const { return handle_; }
    CURLM* multi() const { return multi_; }

private:
    Handle own_;
    Multi ownMulti_;
    CURL* handle_ = nullptr;
    CURLM* multi_ = nullptr;
    bool shared_ = false;
};

bool equalsCaseless(std::string_view a, std::string_view b) {
    // Compares byte by byte with ASCII case folding. The unsigned char cast keeps std::tolower
    // defined for bytes above 127.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool holdsLineBreak(std::string_view text) {
    // The length 3 is spelled out so the view includes the NUL; a plain literal would end before
    // it. A CR, LF or NUL would let a value start a new header line or cut it short.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// The state a transfer's callbacks share.
struct Transfer {
    CURL* handle = nullptr;
    std::stop_token stop;
    // How long the transfer may go without a byte moving before onProgress ends it.
    std::chrono::milliseconds idle{};
    Clock::time_point lastMovement = Clock::now();
    // Bytes down plus bytes up at the last progress call that saw a change.
    curl_off_t moved = 0;
    bool timedOut = false;
    bool stopped = false;
    bool tooLarge = false;
    // At most maxBody; perform lowers it to the request's own limit.
    size_t bodyLimit = maxBody;

    const std::function<void(std::string_view)>* onBody = nullptr; // a stream
    // Decided from the status at the first body piece, true for 2xx, and never rechecked.
    std::optional<bool> streaming;                                 // known once data arrive
    // The buffered reply, or, for a stream that did not open, its first bytes.
    std::string body;

    // The origin redirects must stay in, when they must.
    std::optional<std::string> origin;
    // Where a redirect out of it would have led: its origin.
    std::optional<std::string> refusedRedirect;
};

bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsCaseless(text.substr(0, prefix.size()), prefix);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Ends the transfer at a redirect out of the request's origin, before libcurl follows it: the
// reply's headers arrive here before anything is sent on.
size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    // libcurl treats a return of anything but this length as a failure, which is how returning 0
    // below ends the transfer.
    const size_t length = size * count;
    constexpr std::string_view location = "location:";
    const std::string_view line(data, length);
    // Without a same-origin rule, and on any other header line, the line passes untouched.
    if (!transfer.origin || !startsWithCaseless(line, location))
        return length;
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    const std::string_view target = trimmed(line.substr(location.size()));
    // A Location on a reply outside 300 to 399, or with no target, is left alone.
    if (status < 300 || status > 399 || target.empty())
        return length;
    const char* current = nullptr;
    curl_easy_getinfo(transfer.handle, CURLINFO_EFFECTIVE_URL, &current);
    // A relative target is resolved against the URL reached so far, since earlier redirects may
    // have moved it.
    const auto next = WebOrigin::resolved(current ? current : "", target);
    const auto nextOrigin = next ? WebOrigin::of(*next) : std::nullopt;
    // transfer.origin is set here, so an unparseable target (nullopt) never compares equal and is
    // refused.
    if (nextOrigin == transfer.origin)
        return length;
    transfer.refusedRedirect = nextOrigin.value_or("an address that is not a URL");
    // Returning 0 aborts the transfer. perform checks refusedRedirect first and returns a response
    // rather than throwing the write error.
    return 0;
}

size_t onWrite(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (transfer.onBody) {
        // The status is read once, at the first piece, when the headers are complete.
        if (!transfer.streaming) {
            long status = 0;
            curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
            transfer.streaming = status >= 200 && status <= 299;
        }
        if (*transfer.streaming) {
            // A stop between pieces ends the stream through the write error; perform still treats
            // it as a finished stream.
            if (transfer.stop.stop_requested()) {
                transfer.stopped = true;
                return 0;
            }
            (*transfer.onBody)(std::string_view(data, length));
            return length;
        }
        // A refused stream keeps at most maxRefusedStreamBody bytes yet accepts every piece, so
        // the error reply is read to its end. Example: with 10 bytes of room left, a 100-byte
        // piece adds 10.
        transfer.body.append(
            data, std::min(length, maxRefusedStreamBody -
                                       std::min(maxRefusedStreamBody, transfer.body.size())));
        return length;
    }
    // At the first piece only, a Content-Length above the limit ends the transfer before any byte
    // is kept. An unknown length reads as -1 and is not checked here.
    if (transfer.body.empty()) {
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && size_t(announced) > transfer.bodyLimit) {
            transfer.tooLarge = true;
            return 0;
        }
        // Read into one piece of its final size: growing by doubling would hold the old piece
        // and the new, twice as large, at each step. Pages a short body never fills are never
        // touched.
        if (announced > 0)
            transfer.body.reserve(size_t(announced));
    }
    // Checked on each piece too, for replies without a Content-Length or longer than announced.
    if (transfer.body.size() + length > transfer.bodyLimit) {
        transfer.tooLarge = true;
        return 0;
    }
    transfer.body.append(data, length);
    return length;
}

// A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK; the flags set here tell
// perform which cause it was.
int onProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.stop.stop_requested()) {
        transfer.stopped = true;
        return 1;
    }
    const auto now = Clock::now();
    // Any change in bytes moved resets the idle clock; only a total unchanged for longer than idle
    // times out. With idle at 30 s and the last movement at 0 s, the first call after 30 s ends
    // the transfer.
    if (downloaded + uploaded != transfer.moved) {
        transfer.moved = downloaded + uploaded;
        transfer.lastMovement = now;
    } else if (now - transfer.lastMovement > transfer.idle) {
        transfer.timedOut = true;
        return 1;
    }
    return 0;
}

HeaderList headerList(const HttpRequest& request) {
    curl_slist* list = nullptr;
    // When curl_slist_append returns null, the list built so far is kept.
    auto add = [&](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(list, line.c_str()))
            list = grown;
    };
    for (const auto& [name, value] : request.headers) {
        // Rejects names that are empty or hold a colon, and any CR, LF or NUL, so no value can add
        // a header line of its own.
        if (name.empty() || holdsLineBreak(name) || holdsLineBreak(value) ||
            name.find(':') != std::string::npos)
            throw TransportError(TransportError::Kind::failed, "A request header is malformed.");
        // "Name:" would remove the header; "Name;" sends it empty.
        add(value.empty() ? name + ";" : name + ": " + value);
    }
    // libcurl adds these on its own; a request carries only the headers it names.
    for (const char* name : {"Accept", "Content-Type", "Expect"}) {
        // Header names match case-insensitively, as HTTP header names do.
        const bool named =
            std::any_of(request.headers.begin(), request.headers.end(),
                        [&](const auto& header) { return equalsCaseless(header.first, name); });
        // An empty "Name:" tells libcurl to leave out its default, such as the form Content-Type
        // it adds for a POST body or Expect: 100-continue.
        if (!named)
            add(std::string(name) + ":");
    }
    return HeaderList(list);
}

// libcurl keeps only pointers to errorText, headers, transfer and request.body (CURLOPT_POSTFIELDS
// does not copy), so all must outlive the transfer.
void configure(CURL* handle, const HttpRequest& request, Transfer& transfer, char* errorText,
               curl_slist* headers) {
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    // Only http and https may be used, for the first URL and for any redirect.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
    // Credentials go to the request's own host only, never along a redirect elsewhere.
    curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
    // Keeps libcurl from using signals, as a multithreaded program needs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

    if (request.bearer) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
        curl_easy_setopt(handle, CURLOPT_XOAUTH2_BEARER, request.bearer->c_str());
    }

    if (request.body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body->size()));
        // Setting post fields makes the method POST; any other method with a body is named through
        // CUSTOMREQUEST.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
        if (request.method != "POST")
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        // A method without a body, other than GET, is sent by name.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    // The idle timeout also bounds connecting.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(request.idleTimeout.count()));
    // 0 leaves the whole transfer without a time limit; the idle check in onProgress still
    // applies.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     request.transferLimit ? long(request.transferLimit->count()) : 0L);
    // Progress callbacks are off by default; onProgress needs them for stops and idle checks.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Large replies arrive in fewer, larger pieces than libcurl's default 16 KiB.
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, 256L << 10);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // The header callback is installed only when redirects must stay in the origin.
    if (transfer.origin) {
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    }
    // Transfers with no overall time limit, such as long streams, get TCP keepalive.
    if (!request.transferLimit)
        curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
}

// Runs the transfer on its own multi handle, whose wait a stop request wakes at once: a request
// held by a server that sends nothing ends as soon as it is stopped.
CURLcode run(CURLM* multi, CURL* handle, Transfer& transfer) {
    // A failure of the multi interface is reported as CURLE_FAILED_INIT.
    if (curl_multi_add_handle(multi, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Wakes curl_multi_poll from the thread that requests a stop. If a stop was already requested,
    // it runs at once and the check below ends the loop.
    std::stop_callback wake(transfer.stop, [multi] { curl_multi_wakeup(multi); });
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // With nothing running, this handle's done message gives the result; if none is found, the
        // result stays CURLE_OK.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                    result = message->data.result;
            break;
        }
        if (transfer.stop.stop_requested()) {
            transfer.stopped = true;
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Waits up to 1000 ms for socket activity or a wakeup, then loops.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Removing the handle leaves the multi handle empty for the next lease.
    curl_multi_remove_handle(multi, handle);
    return result;
}

HttpResponse perform(const HttpRequest& request, std::stop_token stop,
                     const std::function<void(std::string_view)>* onBody) {
    initialiseOnce();
    // A CR, LF or NUL in the URL, method or token would end the value early or split a header.
    if (holdsLineBreak(request.url) || holdsLineBreak(request.method) ||
        (request.bearer && holdsLineBreak(*request.bearer)))
        throw TransportError(TransportError::Kind::failed, "The request is malformed.");
    if (stop.stop_requested())
        throw TransportError(TransportError::Kind::stopped, "The request was cancelled.");
    // Taken after the checks above, so a malformed or already stopped request never touches a
    // handle.
    Lease lease;
    CURL* handle = lease.get();
    Transfer transfer;
    transfer.handle = handle;
    transfer.stop = stop;
    transfer.idle = request.idleTimeout;
    transfer.onBody = onBody;
    // A request's own limit can lower the cap but never raise it above maxBody.
    if (request.maxBody)
        transfer.bodyLimit = std::min(*request.maxBody, maxBody);
    if (request.redirects == HttpRequest::Redirects::sameOrigin) {
        transfer.origin = WebOrigin::of(request.url);
        if (!transfer.origin)
            throw TransportError(TransportError::Kind::failed, "The request is malformed.");
    }
    // libcurl writes its message here on failure; an empty buffer means it wrote none.
    char errorText[CURL_ERROR_SIZE] = {};
    HeaderList headers = headerList(request);
    configure(handle, request, transfer, errorText, headers.get());

    const CURLcode result = run(lease.multi(), handle, transfer);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // Nothing of this request may linger on the reused handle.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);

    // A refused redirect comes back as a response with its status, not as an error.
    if (transfer.refusedRedirect)
        return {status, {}, std::move(transfer.refusedRedirect)};
    // A stream stopped after it opened counts as a finished reply; its body is empty here because
    // the data went to onBody.
    if (result == CURLE_OK || (onBody && transfer.stopped && transfer.streaming.value_or(false)))
        return {status, std::move(transfer.body)};
    // Causes are checked in this order, so a stop wins over a timeout and both win over size.
    if (transfer.stopped)
        throw TransportError(TransportError::Kind::stopped, "The request was cancelled.");
    if (transfer.timedOut || result == CURLE_OPERATION_TIMEDOUT)
        throw TransportError(TransportError::Kind::timedOut, "The request timed out.");
    if (transfer.tooLarge)
        throw TransportError(TransportError::Kind::tooLarge, "The reply is too large.");
    auto kind = TransportError::Kind::failed;
    // Only these libcurl codes get a kind of their own; every other failure is failed, with
    // libcurl's message.
    if (result == CURLE_PARTIAL_FILE)
        kind = TransportError::Kind::cutShort;
    else if (result == CURLE_PEER_FAILED_VERIFICATION || result == CURLE_SSL_INVALIDCERTSTATUS ||
             result == CURLE_SSL_PINNEDPUBKEYNOTMATCH)
        kind = TransportError::Kind::certificate;
    throw TransportError(kind, errorText[0] ? errorText : curl_easy_strerror(result));
}

class CurlTransport final : public HttpTransport {
public:
    // send buffers the reply. stream passes a pointer to onBody, which lives for the whole call.
    HttpResponse send(const HttpRequest& request, std::stop_token stop) override {
        return perform(request, stop, nullptr);
    }
    HttpResponse stream(const HttpRequest& request,
                        const std::function<void(std::string_view)>& onBody,
                        std::stop_token stop) override {
        return perform(request, stop, &onBody);
    }
};

} // namespace

std::shared_ptr<HttpTransport> makeCurlTransport() {
    return std::make_shared<CurlTransport>();
}

} // namespace tavro
