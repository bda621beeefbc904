// HTTP over libcurl (http_curl.h): a worker thread with one multi handle for every transfer.
#include "engine/services/http_curl.h"

#include <curl/curl.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace drelk {

namespace {

// The function-local static makes the call run once per process even when several clients are
// created, and C++ guards its initialisation against concurrent threads.
void GlobalInitOnce() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// Rounds to the nearest millisecond: 2.5 gives 2500 and 0.0004 gives 0. Zero or less gives 0,
// which curl takes as no limit for the whole transfer and as its own default for the connect
// phase.
long Millis(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000.0 + 0.5) : 0; }

// One transfer: the easy handle and everything curl points into while it runs.
struct Transfer {
    HttpRequest request;
    HttpOperationPtr op;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::string statusLine;  // the last "HTTP/..." line seen (after any 1xx)
    bool bodyTooLarge = false;
    // curl writes here while the transfer runs, so the buffer has to live as long as the easy
    // handle. It stays empty when curl has no detailed message.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The easy handle must already be out of the multi handle, which Run sees to before it lets a
    // Transfer go. The header list is freed here because curl only borrows it.
    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A server that sends more than any answer of ours needs ends the transfer (curl reports a
    // write error) instead of taking the memory.
    if (t.body.size() + n > kMaxHttpResponseBytes) {
        // Returning 0 makes curl report a plain write error, so this flag is what lets ResultOf
        // name the real cause.
        t.bodyTooLarge = true;
        return 0;
    }
    t.body.append(data, n);
    return n;
}

// Gets one header line per call, not NUL-terminated, hence the string_view with a length. Any
// return value other than n would abort the transfer. Each later status line replaces the one
// before.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    const size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/") {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        static_cast<Transfer*>(user)->statusLine = std::string(line);
    }
    return n;
}

// The options every request gets; false when curl refuses one (reported as a connection error).
bool Configure(Transfer& t) {
    t.easy = curl_easy_init();
    if (!t.easy) return false;
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    bool ok = curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()) == CURLE_OK;
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps curl from using signals for timeouts, which would not work in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A 3xx answer therefore comes back as it is, and ResultOf counts it as Success because its
    // status is below 400.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, Millis(r.connectTimeoutSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, Millis(r.timeoutSeconds));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    // Lets Run get from a finished easy handle back to its Transfer. The address stays valid while
    // the unique_ptr moves between containers, since only the pointer moves.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // A declared length over the limit is refused before any of the body comes.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxHttpResponseBytes));
    if (r.method == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The size has to be set before COPYPOSTFIELDS, which copies that many bytes at once.
        // Without it curl would measure the body with strlen and cut it at the first NUL.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
    } else if (r.method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    // Only what the caller asked for: an empty "Name:" removes a header curl would add.
    t.headers = curl_slist_append(t.headers, "Accept:");
    // Without this curl may announce a larger POST with "Expect: 100-continue" and wait for the
    // server before it sends the body.
    t.headers = curl_slist_append(t.headers, "Expect:");
    for (const auto& [name, value] : r.headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return ok;
}

// Turns curl's result into a response and moves the body out of the transfer, so it can be called
// once per transfer. The size limit is tested first because an abort by OnBody also arrives as an
// error code. With CURLE_OK the status decides: 404 is a ProtocolError that keeps its body, 204 a
// Success.
HttpResponse ResultOf(Transfer& t, CURLcode code) {
    HttpResponse r;
    long status = 0;
    if (t.easy) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.responseCode = static_cast<int>(status);
    r.body = std::move(t.body);
    if (t.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        r.result = HttpResponse::Result::ConnectionError;
        r.body.clear();
        // The shift by 20 turns bytes into megabytes: 8u << 20 bytes reads as "8 MB".
        r.error = "the response is larger than " + std::to_string(kMaxHttpResponseBytes >> 20) + " MB";
    } else if (code != CURLE_OK) {
        r.result = HttpResponse::Result::ConnectionError;
        r.error = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(code));
    } else if (status >= 400) {
        r.result = HttpResponse::Result::ProtocolError;
        r.error = !t.statusLine.empty() ? t.statusLine : "HTTP " + std::to_string(status);
    } else {
        r.result = HttpResponse::Result::Success;
    }
    return r;
}

HttpResponse Failure(std::string why) {
    HttpResponse r;
    r.result = HttpResponse::Result::ConnectionError;
    r.error = std::move(why);
    return r;
}

}  // namespace

// Owns the thread that drives the multi handle. While that thread runs, others may only push to
// `incoming` under the mutex and call curl_multi_wakeup, which curl allows from any thread.
struct CurlHttpClient::Worker {
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;  // guarded by mutex
    std::atomic<bool> stopping{false};
    std::thread thread;

    Worker() {
        multi = curl_multi_init();
        // Started last, in the constructor body, because Run uses multi and the other members
        // straight away.
        thread = std::thread([this] { Run(); });
    }
    // The order matters: set the flag, wake the poll so the loop sees it, then join. Run cancels
    // its running transfers before it returns; what is left in `incoming` was never started and is
    // completed here, so no operation stays pending. Only then may the multi handle go.
    ~Worker() {
        stopping = true;
        curl_multi_wakeup(multi);
        thread.join();
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& t : incoming) t->op->Complete(Failure("cancelled"));
        curl_multi_cleanup(multi);
    }

    void Add(std::unique_ptr<Transfer> t) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            incoming.push_back(std::move(t));
        }
        curl_multi_wakeup(multi);
    }

    void Run() {
        std::vector<std::unique_ptr<Transfer>> running;
        while (!stopping) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Swapping the queue out keeps the lock short, so Add never waits for Configure or
                // a transfer.
                fresh.swap(incoming);
            }
            for (auto& t : fresh) {
                if (const std::string why = HttpHeaderProblem(t->request); !why.empty()) {
                    t->op->Complete(Failure("bad request: " + why));
                    continue;
                }
                if (!Configure(*t)) {
                    t->op->Complete(Failure("bad request: " + t->request.url));
                    continue;
                }
                curl_multi_add_handle(multi, t->easy);
                running.push_back(std::move(t));
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            int queued = 0;
            // One perform call can finish several transfers, so the messages are read until none
            // is left.
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                Transfer* done = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &done);
                // Copied now because msg is no longer valid once the handle is removed from the
                // multi handle.
                const CURLcode code = msg->data.result;
                curl_multi_remove_handle(multi, msg->easy_handle);
                for (auto it = running.begin(); it != running.end(); ++it) {
                    if (it->get() != done) continue;
                    // Taken out before the erase, which would otherwise destroy the Transfer while
                    // ResultOf still needs its handle and body.
                    std::unique_ptr<Transfer> t = std::move(*it);
                    running.erase(it);
                    t->op->Complete(ResultOf(*t, code));
                    break;
                }
            }
            // Sleeps until a socket is ready, a curl timer is due, a wakeup comes or one second
            // has passed. A wakeup sent before the poll begins makes it return at once, so a
            // request added in between is not delayed.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& t : running) {
            curl_multi_remove_handle(multi, t->easy);
            t->op->Complete(Failure("cancelled"));
        }
    }
};

CurlHttpClient::CurlHttpClient() {
    GlobalInitOnce();
    worker_ = std::make_unique<Worker>();
}

// The body runs before worker_ is destroyed, so the client is uninstalled first and the thread is
// stopped and joined after that.
CurlHttpClient::~CurlHttpClient() {
    if (&Http::client() == this) Http::SetClient(nullptr);
}

HttpOperationPtr CurlHttpClient::Send(HttpRequest request) {
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->op = std::make_shared<HttpOperation>();
    // Copied before the Transfer is handed over: once Add has it, the worker may complete and free
    // it at any moment.
    HttpOperationPtr op = t->op;
    worker_->Add(std::move(t));
    return op;
}

namespace {
// Ends the probe's transfer at the first body bytes: an opened stream is all it asks for.
size_t StopAtBody(char*, size_t, size_t, void*) { return 0; }
}  // namespace

// Uses its own easy handle on the calling thread and leaves the worker alone. The whole attempt
// gets five seconds more than the connect phase: 3 gives a limit of 8.
bool CurlHttpClient::Probe(std::string_view url, double connectTimeoutSeconds) {
    Transfer t;
    t.request.url = std::string(url);
    t.request.connectTimeoutSeconds = connectTimeoutSeconds;
    t.request.timeoutSeconds = connectTimeoutSeconds + 5;
    if (!HttpHeaderProblem(t.request).empty() || !Configure(t)) return false;
    // Replaces the OnBody callback set by Configure, so it has to come after it.
    curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, &StopAtBody);
    const CURLcode code = curl_easy_perform(t.easy);
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    // A write error with a status is StopAtBody ending the transfer, which counts as an answer;
    // CURLE_OK covers answers without a body. A stream that sends headers but no body until the
    // time limit counts as no answer.
    const bool answered = code == CURLE_OK || (code == CURLE_WRITE_ERROR && status > 0);
    return answered && status > 0 && status < 400;
}

}  // namespace drelk
