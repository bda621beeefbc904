// The HTTP client with values it must not pass on: a header name or value with CR or LF (which
// would inject headers of its own) is never sent, and a response body past the limit ends the
// transfer instead of taking the memory. Against a real server on 127.0.0.1.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "engine/services/http_curl.h"

namespace drelk {
namespace {

class Server {
public:
    Server() {
        server_.Get("/small", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_content("ok", "text/plain");
        });
        // One byte past the limit, streamed without a length so only counting catches it.
        server_.Get("/huge", [this](const httplib::Request&, httplib::Response& res) {
            ++hits;
            res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
                static const std::string chunk(1 << 16, 'x');
                if (offset > kMaxHttpResponseBytes) {
                    sink.done();
                    return true;
                }
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server() {
        server_.stop();
        thread_.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::atomic<int> hits{0};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

HttpResponse Wait(const HttpOperationPtr& op) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!op->isDone() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(op->isDone());
    return op->response();
}

TEST(HttpLimits, HeadersWithLineBreaksAreNeverSent) {
    Server server;
    CurlHttpClient http;
    struct Case {
        const char* kind;
        std::string name, value;
        const char* says;
    };
    const Case cases[] = {
        {"CR LF in a value", "X-Token", "a\r\nX-Injected: yes", "holds a line break or NUL"},
        {"a lone LF in a value", "X-Token", "a\nb", "holds a line break or NUL"},
        {"CR LF in a name", "X-A\r\nX-Injected", "yes", "is not a token"},
        {"a colon in a name", "X-A: b", "c", "is not a token"},
        {"an empty name", "", "c", "has no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HttpRequest r;
        r.url = server.Url("/small");
        r.headers = {{c.name, c.value}};
        const HttpResponse res = Wait(http.Send(r));
        EXPECT_EQ(res.result, HttpResponse::Result::ConnectionError);
        EXPECT_THAT(res.error, ::testing::HasSubstr(c.says));
    }
    EXPECT_EQ(server.hits.load(), 0) << "no request with a bad header reached the server";
    // Ordinary headers still go.
    HttpRequest ok;
    ok.url = server.Url("/small");
    ok.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    const HttpResponse res = Wait(http.Send(ok));
    EXPECT_TRUE(res.succeeded()) << res.error;
    EXPECT_EQ(res.body, "ok");
}

TEST(HttpLimits, AResponseBodyPastTheLimitEndsTheTransfer) {
    Server server;
    CurlHttpClient http;
    HttpRequest r;
    r.url = server.Url("/huge");
    const HttpResponse res = Wait(http.Send(r));
    EXPECT_EQ(res.result, HttpResponse::Result::ConnectionError);
    EXPECT_THAT(res.error, ::testing::HasSubstr("larger than 8 MB"));
    EXPECT_TRUE(res.body.empty());
}

}  // namespace
}  // namespace drelk
