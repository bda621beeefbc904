#pragma once
// The web HTTP provider: platform/http.h over the browser's fetch (app/fetch_answer.h has its
// rules). A request runs in the page's event loop and its operation reads done on a later frame;
// no cookies or credentials go out (credentials "omit"), nothing is cached, redirects are not
// followed. The connect timeout ends a request that has no answer by then, the total timeout one
// that has not finished.
//
// `Probe` cannot block a page on the network: it answers from the last probe of that URL that
// finished (a GET in the background, started by each call when none runs) and, before any has,
// from whether the browser says it is online.
#include <map>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace drelk {

class FetchHttpClient final : public HttpClient {
public:
    FetchHttpClient();
    /// Requests still running end as connection errors ("cancelled"); their answers are dropped.
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    HttpOperationPtr Send(HttpRequest request) override;
    bool Probe(std::string_view url, double connectTimeoutSeconds) override;

    /// The page's answer to request `id` (called from the page's script).
    void Answered(int id, int status, const char* statusText, const char* body, int bodyLength, const char* failure,
                  int flags);
    /// The page's answer to a probe of `url`.
    void Probed(const char* url, bool open);

private:
    int nextId_ = 1;
    std::map<int, HttpOperationPtr> running_;
    struct ProbeState {
        bool running = false;
        int answer = -1;  // -1: none finished yet
    };
    std::map<std::string, ProbeState, std::less<>> probes_;
};

}  // namespace drelk
