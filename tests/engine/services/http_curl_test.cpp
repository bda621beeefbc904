// HTTP over libcurl against a real server on 127.0.0.1: what the endpoint POST puts on the wire,
// how statuses and dead connections end the caller's sequence, the blocking probe, and the
// compact JSON of plain records.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/http_curl.h"
#include "game/services/CNetwork.h"
#include "game/services/PushNotification.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/http.h"

namespace drelk {
namespace {

// A server on an ephemeral port of 127.0.0.1, serving on its own thread until destroyed.
class LocalServer {
public:
    // Routes are registered before the server listens. Binding comes before the thread starts, so
    // the port is already known when the constructor returns, and the wait for is_running ensures
    // that a request or a Stop cannot come too early.
    explicit LocalServer(const std::function<void(httplib::Server&)>& routes) {
        routes(server_);
        server_.set_keep_alive_max_count(1);  // close after each answer: stopping never waits on an idle client
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() { Stop(); }
    // May be called more than once: after the join the thread is no longer joinable, so the
    // destructor's call does nothing. The join matters, since destroying a joinable std::thread
    // terminates the program.
    void Stop() {
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }
    // The port is kept after Stop, so the address of a stopped server can still be built. The
    // scheme can be chosen to send TLS to this plain HTTP server.
    std::string Url(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Has no behaviour of its own; it exists because a sequence needs a component to run on.
class Runner : public Component {
    DRELK_COMPONENT(Runner, Component)
};

class HttpTest : public ::testing::Test {
protected:
    HttpTest() {
        world.MakeCurrent();
        LogRing::Clear();
        LogRing::SetEchoToStderr(false);
        // This value comes back as buildId in the posted JSON.
        Config::Set("app.identifier", "com.morvanta.stavel.drelk");
        GameObject* g = world.NewObject("Runner");
        runner = g->AddComponent<Runner>();
        world.Activate(*g);
        Http::SetClient(&http);
    }
    ~HttpTest() override { LogRing::SetEchoToStderr(true); }

    // Posts through the game's endpoint sequence and runs frames until it answers (a few more
    // after, so a second answer would show), within a generous real-time guard.
    std::vector<bool> Post(const std::string& host) {
        Config::Set("push.endpoint", host);
        // The vector tells apart no answer (empty, after the guard runs out), one answer and
        // repeated answers, so comparing it with a single-element vector checks the count as well
        // as the result.
        std::vector<bool> answers;
        runner->StartSequence(PushNotification::SendNotification("friend-7", "gift", "50", "A gift \"for\" you",
                                                                 [&](bool ok) { answers.push_back(ok); }));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The exchange takes real time on other threads while the sequence advances only with
        // frames. Short sleeps between frames give it that time without spinning, and the guard
        // keeps a lost answer from hanging the test.
        while (answers.empty() && std::chrono::steady_clock::now() < deadline) {
            world.Frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 5; ++i) world.Frame(1.0f / 60);
        return answers;
    }

    static std::vector<std::string> Log() {
        std::vector<std::string> out;
        for (const LogLine& l : LogRing::Lines()) out.push_back(l.text);
        return out;
    }

    World world;
    CurlHttpClient http;
    Runner* runner = nullptr;
};

TEST_F(HttpTest, TheEndpointGetsCompactJsonInFieldOrderWithOnlyItsContentType) {
    std::string body, contentType, path, method;
    std::set<std::string> headers;
    // The handler runs on the server's thread and writes to the locals above, which are read only
    // after Post has returned. Declaring the server after them means its thread is joined before
    // they are destroyed.
    LocalServer server([&](httplib::Server& s) {
        s.Post("/PushNotification/send", [&](const httplib::Request& req, httplib::Response& res) {
            body = req.body;
            method = req.method;
            path = req.path;
            contentType = req.get_header_value("Content-Type");
            // The httplib server adds REMOTE_ and LOCAL_ entries describing the connection to the
            // request's headers. They were never sent by the client, so they are left out.
            for (const auto& [name, value] : req.headers)
                if (name.rfind("REMOTE_", 0) != 0 && name.rfind("LOCAL_", 0) != 0) headers.insert(name);
            res.set_content("{}", "application/json");
        });
    });

    // The host is given with a trailing slash here and without one in the other tests; the path
    // must come out with a single slash either way.
    EXPECT_EQ(Post(server.Url() + "/"), std::vector<bool>{true});
    EXPECT_EQ(method, "POST");
    EXPECT_EQ(path, "/PushNotification/send");
    EXPECT_EQ(body, R"({"buildId":"com.morvanta.stavel.drelk","userId":"friend-7","key":"gift","value":"50",)"
                    R"("message":"A gift \"for\" you"})");
    EXPECT_EQ(contentType, "application/json");
    // Nothing beyond what HTTP itself needs: no credentials, cookies, agent or accept lists.
    EXPECT_EQ(headers, (std::set<std::string>{"Content-Length", "Content-Type", "Host"}));
}

TEST_F(HttpTest, TheStatusDecidesTheAnswerAndAnErrorStatusIsLogged) {
    // The status alone decides: an empty 200 and a 204 succeed, and a 500 fails whatever its body
    // says. The log holds just the status line, so "boom" does not appear in it.
    struct Case {
        int status;
        const char* body;
        bool answer;
        std::vector<std::string> log;
    } cases[] = {
        {200, "any text at all", true, {}},
        {200, "", true, {}},
        {204, "", true, {}},
        {500, "boom", false, {"HTTP/1.1 500 Internal Server Error"}},
        {404, "", false, {"HTTP/1.1 404 Not Found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        LogRing::Clear();
        LocalServer server([&](httplib::Server& s) {
            s.Post("/PushNotification/send", [&](const httplib::Request&, httplib::Response& res) {
                res.status = c.status;
                // An empty body sets no content at all, so those answers also go out without a
                // content type.
                if (*c.body) res.set_content(c.body, "text/plain");
            });
        });
        EXPECT_EQ(Post(server.Url()), std::vector<bool>{c.answer});
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(HttpTest, WithoutAServerTheAnswerIsFalseOnceAndTheReasonIsLogged) {
    struct Case {
        const char* label;
        const char* scheme;
        bool stopFirst;
    } cases[] = {
        {"connection refused", "http", true},
        {"TLS to a plain server", "https", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogRing::Clear();
        LocalServer server([](httplib::Server& s) {
            s.Post("/PushNotification/send", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        });
        // The address is taken while the server is up. Stopping it afterwards leaves a port on
        // which nothing listens, so the connection is refused.
        const std::string url = server.Url(c.scheme);
        if (c.stopFirst) server.Stop();
        EXPECT_EQ(Post(url), std::vector<bool>{false});
        const auto log = Log();
        // Exactly one line is required, but its wording is left open.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_FALSE(log[0].empty());
    }
}

TEST_F(HttpTest, TheProbeAnswersWhetherTheAddressOpens) {
    LocalServer server([](httplib::Server& s) {
        s.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("<html></html>", "text/html"); });
        s.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    });
    // Started and stopped only to obtain a port that was free a moment ago and now has no
    // listener.
    LocalServer stopped([](httplib::Server&) {});
    const std::string deadUrl = stopped.Url() + "/";
    stopped.Stop();

    // An address counts as open only if it answers with success: the 404 comes from a live server
    // and still reads as closed. An empty address is simply closed.
    struct Case {
        std::string url;
        bool open;
    } cases[] = {{server.Url() + "/", true}, {server.Url() + "/gone", false}, {deadUrl, false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Config::Set("network.probeUrl", c.url);
        // The call blocks and no frame runs meanwhile, which works because the server answers from
        // its own thread.
        EXPECT_EQ(CNetwork::HasInternet(), c.open);
    }
}

TEST(JsonWriterTest, RecordsAreCompactInFieldOrderWithJsonEscapes) {
    struct Case {
        std::string value;
        std::string json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"quote \" and \\ backslash", R"("quote \" and \\ backslash")"},
        {"line\nbreak\ttab", R"("line\nbreak\ttab")"},
        {std::string("nul\x01", 4), R"("nul\u0001")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        JsonWriter w;
        // The names are deliberately out of alphabetical order, so a writer that sorted them would
        // fail. For "plain" the result is {"z":"plain","a":3,"m":true}, with the number and the
        // bool unquoted.
        w.Field("z", c.value).Field("a", 3).Field("m", true);
        EXPECT_EQ(w.str(), "{\"z\":" + c.json + ",\"a\":3,\"m\":true}");
    }
    // A writer without fields still gives a valid, empty object.
    EXPECT_EQ(JsonWriter().str(), "{}");
}

}  // namespace
}  // namespace drelk
