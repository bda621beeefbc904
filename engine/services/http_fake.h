#pragma once
// An HTTP client for tests: keeps every request and lets the test end it when it likes.
// While a FakeHttpClient lives it is the installed provider.
//
//   FakeHttpClient http;
//   ... the game sends ...
//   http.Finish(0, 200, "ok");           // or http.Fail(0, "Couldn't connect to server")
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http.h"

namespace drelk {

class FakeHttpClient final : public HttpClient {
public:
    FakeHttpClient() : previous_(Http::SetClient(this)) {}
    ~FakeHttpClient() override { Http::SetClient(previous_); }
    FakeHttpClient(const FakeHttpClient&) = delete;
    FakeHttpClient& operator=(const FakeHttpClient&) = delete;

    struct Sent {
        HttpRequest request;
        HttpOperationPtr op;
    };
    std::vector<Sent> sent;
    bool probeAnswer = false;
    std::vector<std::string> probes;  ///< every probed address

    /// Ends request `i` with a status (4xx/5xx: a protocol error with `statusLine` as its text).
    void Finish(std::size_t i, int status, std::string body = "", std::string statusLine = "") {
        HttpResponse r;
        r.responseCode = status;
        r.body = std::move(body);
        r.result = status >= 400 ? HttpResponse::Result::ProtocolError : HttpResponse::Result::Success;
        if (status >= 400) r.error = statusLine.empty() ? "HTTP " + std::to_string(status) : std::move(statusLine);
        sent.at(i).op->Complete(std::move(r));
    }
    /// Ends request `i` without an answer.
    void Fail(std::size_t i, std::string error) {
        HttpResponse r;
        r.result = HttpResponse::Result::ConnectionError;
        r.error = std::move(error);
        sent.at(i).op->Complete(std::move(r));
    }

    HttpOperationPtr Send(HttpRequest request) override {
        auto op = std::make_shared<HttpOperation>();
        sent.push_back({std::move(request), op});
        return op;
    }
    bool Probe(std::string_view url, double) override {
        probes.emplace_back(url);
        return probeAnswer;
    }

private:
    HttpClient* previous_;
};

}  // namespace drelk
