#pragma once
/// HTTP: asynchronous requests that a timed sequence waits for, a blocking reachability probe,
/// and a compact JSON writer for plain records.
///
/// Requests. `Http::client().Send(request)` returns at once with an operation; the transfer runs
/// in the background and the operation reads done once it has ended. A sequence waits for it on
/// the main thread and then reads the result there:
///
///   const HttpOperationPtr op = Http::client().Send(std::move(request));
///   WaitUntil done{[op] { return op->isDone(); }};  // a named wait, not a temporary
///   co_await std::move(done);
///   if (!op->response().succeeded()) Debug::Log(op->response().error);
///
/// Promises: TLS peers are verified (no insecure fallback); only the headers in the request are
/// sent (no cookies, no credentials, no authentication); a request ends by its connect timeout
/// or its total timeout at the latest; redirects are not followed. Dropping the operation does
/// not cancel the transfer, its result is just not read. An operation is done exactly once.
///
/// The app installs a provider (`Http::SetClient`); until then the accessor gives one whose
/// requests end at once with a connection error and whose probe answers false.
///
/// JSON. `JsonWriter` writes one compact object (no spaces) with its fields in the order they are
/// added; a plain record lists its fields in declaration order in a `WriteJson(JsonWriter&)`
/// member and `Json::ToJson(record)` gives the text:
///
///   struct Point { std::string name; int x = 0; void WriteJson(JsonWriter& w) const { w.Field("name", name).Field("x", x); } };
///   Json::ToJson(Point{"a", 3}) == R"({"name":"a","x":3})"
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace drelk {

struct HttpRequest {
    std::string method = "GET";  ///< "GET" or "POST"
    std::string url;             ///< http:// or https://
    /// Sent as given, in this order, and nothing else.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  ///< bytes sent with a POST
    double connectTimeoutSeconds = 10;
    double timeoutSeconds = 30;  ///< the whole transfer
};

/// "" when every header of `request` can go on the wire as given; else what is wrong (a name
/// that is not a token, a value holding CR, LF or NUL). A line break in a name or value would
/// end the header early and let the rest pass as headers of their own, so every client refuses
/// such a request before sending anything.
std::string HttpHeaderProblem(const HttpRequest& request);

struct HttpResponse {
    enum class Result {
        Success,          ///< a 1xx-3xx status
        ConnectionError,  ///< no answer: no network, refused, timed out, TLS failure, bad URL
        ProtocolError,    ///< the server answered with a 4xx or 5xx status
    };
    Result result = Result::ConnectionError;
    int responseCode = 0;  ///< the HTTP status, 0 when none arrived
    std::string body;      ///< the response body (received whatever the status)
    /// Empty on success; else a one-line reason: the status line ("HTTP/1.1 500 Internal Server
    /// Error") for a protocol error, the transport's message for a connection error.
    std::string error;

    bool succeeded() const { return result == Result::Success; }
};

/// One request in flight. Written once by the provider (any thread), read on the main thread
/// after `isDone()` reads true.
class HttpOperation {
public:
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    /// The result; only meaningful once `isDone()`.
    const HttpResponse& response() const { return response_; }

    /// Provider side: stores the result and marks the operation done (call once).
    void Complete(HttpResponse response) {
        response_ = std::move(response);
        done_.store(true, std::memory_order_release);
    }

private:
    HttpResponse response_;
    std::atomic<bool> done_{false};
};
using HttpOperationPtr = std::shared_ptr<HttpOperation>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    /// Starts `request` in the background; never blocks on the network.
    virtual HttpOperationPtr Send(HttpRequest request) = 0;
    /// Blocks the calling thread: true when a GET of `url` opens, that is, a status below 400
    /// arrives, within `connectTimeoutSeconds` for the connection (and a few seconds more for
    /// the answer). The body is not read.
    virtual bool Probe(std::string_view url, double connectTimeoutSeconds) = 0;
};

namespace Http {
/// The installed provider, or the one without a network (see above).
HttpClient& client();
/// Installs `c` (not owned; it must outlive its installation and every transfer it runs;
/// nullptr: the one without a network) and returns the one it replaces (nullptr for that one).
HttpClient* SetClient(HttpClient* c);
}  // namespace Http

/// Writes one compact JSON object, fields in the order given. Strings are escaped as JSON
/// requires (quotes, backslashes, control characters); other UTF-8 text passes through.
class JsonWriter {
public:
    JsonWriter& Field(std::string_view name, std::string_view value);
    JsonWriter& Field(std::string_view name, const std::string& value) { return Field(name, std::string_view(value)); }
    JsonWriter& Field(std::string_view name, const char* value) { return Field(name, std::string_view(value)); }
    JsonWriter& Field(std::string_view name, int value);
    JsonWriter& Field(std::string_view name, long long value);
    JsonWriter& Field(std::string_view name, double value);
    JsonWriter& Field(std::string_view name, bool value);
    /// The object's text ("{}" with no fields).
    std::string str() const { return "{" + body_ + "}"; }

    /// `text` as a quoted JSON string.
    static std::string Quote(std::string_view text);

private:
    void Name(std::string_view name);
    std::string body_;
};

namespace Json {
/// The compact JSON object of a record that lists its fields in `WriteJson(JsonWriter&) const`.
template <class Record>
std::string ToJson(const Record& record) {
    JsonWriter w;
    record.WriteJson(w);
    return w.str();
}
}  // namespace Json

}  // namespace drelk
