#pragma once
// The desktop HTTP provider: platform/http.h over libcurl.
//
// One background thread runs every transfer at once (curl's multi interface), so a slow server
// never holds up another request and the main thread never waits on the network; finished
// operations are simply marked done and the waiting sequence sees that on its next frame.
// TLS peers and host names are verified against the system's certificate store; only the
// request's own headers go out (curl's default "Accept" and "Expect" are suppressed; "Host" and
// "Content-Length" are part of the protocol); no cookies, netrc or redirects; http and https
// only. A request whose header name is not a token or whose value holds CR, LF or NUL is not
// sent (it ends at once as a connection error "bad request: ..."), and a response body larger
// than kMaxHttpResponseBytes ends the transfer as a connection error with an empty body.
// `Probe` runs on the calling thread and blocks it.
//
// The app installs it for the whole run:
//   CurlHttpClient http;
//   Http::SetClient(&http);
//   ... run ...
//   Http::SetClient(nullptr);   // before `http` goes away
// Destroying the client stops the thread; transfers still running end as connection errors
// ("cancelled").
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/http.h"

namespace drelk {

/// The largest response body taken (the game's endpoints answer with a few bytes).
constexpr std::size_t kMaxHttpResponseBytes = 8u << 20;

class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    /// Uninstalls itself when still installed, then cancels and joins.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    HttpOperationPtr Send(HttpRequest request) override;
    bool Probe(std::string_view url, double connectTimeoutSeconds) override;

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace drelk
