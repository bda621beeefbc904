/*
 * Carries HTTP requests to the browser's fetch and brings the answers back on a later turn of the
 * event loop. Send files an operation under a fresh id and starts the script, which later calls a
 * C function that forwards through gClient to Answered, where the operation is completed and
 * forgotten. Probes take the same route but are keyed by URL, and their last result stays for
 * Probe to return without waiting. An answer that finds no client or no matching entry is dropped.
 */
#include "app/web/web_http.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/fetch_answer.h"

namespace drelk {
namespace {
FetchHttpClient* gClient = nullptr;  // the one installed, for the page's answers

// The script writes these bits as the bare numbers 1, 2 and 4, so both sides must change together.
enum AnswerFlags { kRedirected = 1, kTimedOut = 2, kTooLarge = 4 };

extern "C" void drelk_fetch_answered(int id, int status, const char* statusText, const char* body, int bodyLength,
                                     const char* failure, int flags) {
    if (gClient) gClient->Answered(id, status, statusText, body, bodyLength, failure, flags);
}
extern "C" void drelk_fetch_probed(const char* url, int open) {
    if (gClient) gClient->Probed(url, open != 0);
}

using Answered = void (*)(int, int, const char*, const char*, int, const char*, int);
using ProbedFn = void (*)(const char*, int);
}  // namespace
}  // namespace drelk

// One fetch. The answer comes back through `answered` with every text in the module's memory
// (freed by the page once the call returns).
EM_JS(void, drelk_fetch_start, (drelk::Answered answered, int id, const char* method, const char* url, const char* headersJson,
                                const char* body, int bodyLength, int connectMs, int totalMs, int maxBytes), {
    var m = UTF8ToString(method), u = UTF8ToString(url), headers = JSON.parse(UTF8ToString(headersJson));
    var payload = bodyLength > 0 ? HEAPU8.slice(body, body + bodyLength) : undefined;
    var abort = new AbortController();
    var timedOut = false, done = false;
    var stop = function() { timedOut = true; abort.abort(); };
    var connectTimer = setTimeout(stop, connectMs);
    var totalTimer = setTimeout(stop, totalMs);
    var strings = [];
    var put = function(s) {
        // lengthBytesUTF8 leaves out the closing zero, hence the extra byte: "abc" takes 4.
        var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
        stringToUTF8(s, p, n);
        strings.push(p);
        return p;
    };
    var answer = function(status, text, bytes, failure, flags) {
        // If the call into C++ throws, the catch at the end of the fetch chain calls answer again;
        // this turns that second call away.
        if (done) return;
        done = true;
        clearTimeout(connectTimer);
        clearTimeout(totalTimer);
        // An abort rejects the fetch much as a network failure does, so the flag is what tells a
        // timeout apart.
        if (timedOut) flags |= 2;
        var p = 0, n = 0;
        if (bytes && bytes.length) {
            n = bytes.length;
            // The added zero ends the body as a C string, while n stays the true length, so a body
            // may hold zeros itself. An empty body goes over as a null pointer with length 0.
            p = _malloc(n + 1);
            HEAPU8.set(bytes, p);
            HEAPU8[p + n] = 0;
            strings.push(p);
        }
        // The texts are allocated inside the try, so they are freed even when the callback throws.
        // Answered therefore has to copy what it keeps before it returns.
        try {
            wasmTable.get(answered)(id, status, put(text), p, n, put(failure), flags);
        } finally {
            strings.forEach(function(s) { _free(s); });
        }
    };
    var init = { method: m, headers: headers, body: payload, signal: abort.signal, credentials: "omit",
                 cache: "no-store", redirect: "manual", referrerPolicy: "no-referrer" };
    fetch(u, init).then(function(r) {
        // The headers are here, so the connect limit is met; the total timer runs on while the
        // body is read.
        clearTimeout(connectTimer);
        // With redirect "manual" the browser hides the real status and headers, so status 0 and
        // the redirect flag are all there is to report.
        if (r.type === "opaqueredirect") return answer(0, "", null, "", 1);
        // A missing header counts as 0 and passes this check; the size is tested again once the
        // body has been read.
        var length = Number(r.headers.get("Content-Length") || 0);
        if (length > maxBytes) { abort.abort(); return answer(r.status, r.statusText, null, "", 4); }
        return r.arrayBuffer().then(function(b) {
            if (b.byteLength > maxBytes) return answer(r.status, r.statusText, null, "", 4);
            answer(r.status, r.statusText, new Uint8Array(b), "", 0);
        });
    }).catch(function(e) { answer(0, "", null, String(e && e.message || e), 0); });
});

// A probe: a GET whose status below 400 says the URL opens (the body is not read).
EM_JS(void, drelk_fetch_probe, (drelk::ProbedFn probed, const char* url, int timeoutMs), {
    var u = UTF8ToString(url);
    var abort = new AbortController();
    var timer = setTimeout(function() { abort.abort(); }, timeoutMs);
    var report = function(open) {
        clearTimeout(timer);
        // Probed finds its entry by the URL text, so the same text goes back.
        var n = lengthBytesUTF8(u) + 1, p = _malloc(n);
        stringToUTF8(u, p, n);
        try { wasmTable.get(probed)(p, open ? 1 : 0); } finally { _free(p); }
    };
    fetch(u, { method: "GET", signal: abort.signal, credentials: "omit", cache: "no-store", redirect: "manual",
               referrerPolicy: "no-referrer" })
        .then(function(r) { report(r.type === "opaqueredirect" || r.status < 400); if (r.body) r.body.cancel(); },
              function() { report(false); });
});

// Only an explicit false counts as offline.
EM_JS(int, drelk_browser_online, (), { return navigator.onLine === false ? 0 : 1; });

namespace drelk {

namespace {
int Millis(double seconds) {
    // Written as a negation so that NaN also lands here, along with zero and negatives. Otherwise
    // 2.5 gives 2500, and anything over an hour is held at 3600000, which keeps the cast within
    // int.
    if (!(seconds > 0)) return 1;
    return seconds > 3600 ? 3600000 : static_cast<int>(seconds * 1000.0 + 0.5);
}
HttpOperationPtr Ended(HttpResponse r) {
    auto op = std::make_shared<HttpOperation>();
    op->Complete(std::move(r));
    return op;
}
}  // namespace

FetchHttpClient::FetchHttpClient() { gClient = this; }

FetchHttpClient::~FetchHttpClient() {
    // Each global is cleared only if it still points here, so a client installed later keeps its
    // place.
    if (&Http::client() == this) Http::SetClient(nullptr);
    if (gClient == this) gClient = nullptr;
    // Whoever still holds one of these operations would otherwise never see it done.
    for (auto& [id, op] : running_) {
        FetchReport cancelled;
        cancelled.failure = "cancelled";
        op->Complete(AnswerFromFetch(cancelled));
    }
}

HttpOperationPtr FetchHttpClient::Send(HttpRequest request) {
    // A refused request takes no id and never reaches the browser; the caller gets an operation
    // that has already ended.
    if (const std::string why = FetchRequestProblem(request); !why.empty()) {
        FetchReport bad;
        bad.failure = "bad request: " + why;
        return Ended(AnswerFromFetch(bad));
    }
    // An array of pairs keeps the order and lets a name occur twice, which an object would not.
    nlohmann::ordered_json headers = nlohmann::ordered_json::array();
    for (const auto& [name, value] : request.headers) headers.push_back({name, value});
    const int id = nextId_++;
    auto op = std::make_shared<HttpOperation>();
    running_[id] = op;
    const std::string method = request.method, url = request.url, headerText = headers.dump();
    // The pointers need to hold only during this call: the script copies the texts and the body
    // before it returns.
    drelk_fetch_start(&drelk_fetch_answered, id, method.c_str(), url.c_str(), headerText.c_str(), request.body.data(),
                      static_cast<int>(request.body.size()), Millis(request.connectTimeoutSeconds),
                      Millis(request.timeoutSeconds), static_cast<int>(kMaxFetchBodyBytes));
    return op;
}

void FetchHttpClient::Answered(int id, int status, const char* statusText, const char* body, int bodyLength,
                               const char* failure, int flags) {
    const auto it = running_.find(id);
    if (it == running_.end()) return;
    const HttpOperationPtr op = it->second;
    // The entry goes before Complete runs, so a second answer for this id finds nothing.
    running_.erase(it);
    FetchReport report;
    report.status = status;
    report.statusText = statusText ? statusText : "";
    if (body && bodyLength > 0) report.body.assign(body, static_cast<std::size_t>(bodyLength));
    report.failure = failure ? failure : "";
    report.redirected = (flags & kRedirected) != 0;
    report.timedOut = (flags & kTimedOut) != 0;
    report.tooLarge = (flags & kTooLarge) != 0;
    op->Complete(AnswerFromFetch(std::move(report)));
}

bool FetchHttpClient::Probe(std::string_view url, double connectTimeoutSeconds) {
    const std::string u(url);
    if (u.rfind("http://", 0) != 0 && u.rfind("https://", 0) != 0) return false;
    // The first call for a URL creates its entry, with no probe running and answer -1.
    ProbeState& p = probes_[u];
    if (!p.running) {
        p.running = true;
        // A few seconds more than the connection for the answer, as the interface allows.
        drelk_fetch_probe(&drelk_fetch_probed, u.c_str(), Millis(connectTimeoutSeconds + 3));
    }
    // The first call thus returns the online state while its probe runs. Once that probe has
    // reported, say, 1, the next call returns true and starts a fresh probe, whose result serves
    // later calls.
    return p.answer >= 0 ? p.answer == 1 : drelk_browser_online() != 0;
}

void FetchHttpClient::Probed(const char* url, bool open) {
    const auto it = probes_.find(std::string_view(url ? url : ""));
    if (it == probes_.end()) return;
    it->second.running = false;
    it->second.answer = open ? 1 : 0;
}

}  // namespace drelk
