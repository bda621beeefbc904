// The rules the browser's services follow, checked here where they live: which HTTP requests
// go out and what the game reads back from fetch, and which of the services' files need saving.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fetch_answer.h"
#include "app/kept_files.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;
using Result = HttpResponse::Result;

// Each row passes one request to FetchRequestProblem, which returns the reason for refusing it, or
// an empty string when the request may go out. Rows for refused requests match only a fragment of
// the reason, so the rest of the wording can change without breaking the test.
TEST(FetchRules, OnlyRequestsTheInterfaceAllowsGoOut) {
    struct Case {
        const char* what;
        HttpRequest request;
        std::string problem;  // a part of the reason; "" for none
    };
    const auto req = [](std::string method, std::string url, std::vector<std::pair<std::string, std::string>> headers = {}) {
        HttpRequest r;
        r.method = std::move(method);
        r.url = std::move(url);
        r.headers = std::move(headers);
        return r;
    };
    // The NUL row passes the length 3 explicitly, because building the string from the literal
    // alone would stop at the NUL and leave just "a", a harmless value.
    const std::vector<Case> cases = {
        {"a plain post", req("POST", "https://push.example.com/x", {{"Content-Type", "application/json"}}), ""},
        {"a plain get", req("GET", "http://127.0.0.1:8080/"), ""},
        {"another method", req("DELETE", "https://a.example/"), "method 'DELETE'"},
        {"another scheme", req("GET", "file:///etc/passwd"), "not an http or https URL"},
        {"a relative URL", req("GET", "/push"), "not an http or https URL"},
        {"a name with a space", req("GET", "https://a.example/", {{"X Y", "1"}}), "not a token"},
        {"a name with a colon", req("GET", "https://a.example/", {{"X:", "1"}}), "not a token"},
        {"an empty name", req("GET", "https://a.example/", {{"", "1"}}), "no name"},
        {"a value that would start a header of its own",
         req("GET", "https://a.example/", {{"X-A", "1\r\nCookie: stolen"}}), "line break"},
        {"a NUL in a value", req("GET", "https://a.example/", {{"X-A", std::string("a\0b", 3)}}), "NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string why = FetchRequestProblem(c.request);
        // Allowed requests need the exact comparison: searching for an empty string succeeds at
        // position 0 of any text, so find() would accept a refusal too.
        if (c.problem.empty()) EXPECT_EQ(why, "");
        else EXPECT_NE(why.find(c.problem), std::string::npos) << why;
    }
}

// Each row turns one FetchReport into an HttpResponse through AnswerFromFetch and compares every
// field the row lists, including the exact error text.
TEST(FetchRules, WhatFetchReportedBecomesTheResponseTheGameReads) {
    struct Case {
        const char* what;
        FetchReport report;
        Result result;
        int code;
        std::string error;  // exact
        std::string body;
    };
    const auto status = [](int s, std::string text, std::string body = "") {
        FetchReport r;
        r.status = s;
        r.statusText = std::move(text);
        r.body = std::move(body);
        return r;
    };
    FetchReport failed;
    failed.failure = "Failed to fetch";
    // Status and body are filled in on purpose: the row expects code 0 and an empty body, so the
    // timeout flag must outrank the 200 and "late" must be dropped.
    FetchReport timedOut = status(200, "OK", "late");
    timedOut.timedOut = true;
    FetchReport redirect;
    redirect.redirected = true;
    // This also carries a 200 that must not show through. The limit in the expected message,
    // 8388608, is 8 * 1024 * 1024 bytes.
    FetchReport large = status(200, "OK");
    large.tooLarge = true;
    // A response with a status keeps its code and body even when it is an error, while a
    // connection error reports code 0 and no body. The error text joins "HTTP", the code and the
    // reason phrase; with an empty phrase it ends at the code, "HTTP 404", without a trailing
    // space.
    const std::vector<Case> cases = {
        {"ok", status(200, "OK", "{\"id\":1}"), Result::Success, 200, "", "{\"id\":1}"},
        {"no content", status(204, ""), Result::Success, 204, "", ""},
        {"not modified", status(304, "Not Modified"), Result::Success, 304, "", ""},
        {"server error keeps its body", status(500, "Internal Server Error", "oops"), Result::ProtocolError, 500,
         "HTTP 500 Internal Server Error", "oops"},
        {"not found over HTTP/2 (no reason phrase)", status(404, ""), Result::ProtocolError, 404, "HTTP 404", ""},
        {"no answer", failed, Result::ConnectionError, 0, "Failed to fetch", ""},
        {"no answer and no word why", FetchReport{}, Result::ConnectionError, 0, "no answer", ""},
        {"a timeout wins over a late status", timedOut, Result::ConnectionError, 0, "timed out", ""},
        {"a redirect is not followed", redirect, Result::ConnectionError, 0, "the server answered with a redirect (not followed)", ""},
        {"a body too large", large, Result::ConnectionError, 0, "the response is larger than 8388608 bytes", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpResponse r = AnswerFromFetch(c.report);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.responseCode, c.code);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.succeeded(), c.result == Result::Success);
    }
}

class KeptFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        // Clearing it first removes what an earlier process with the same id may have left.
        dir_ = fs::temp_directory_path() / ("drelk-kept-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string At(const char* name) const { return (dir_ / name).string(); }
    // The stream is a temporary, so it is flushed and closed when the statement ends and the bytes
    // are in the file before the next TakeChanges call.
    void Write(const char* name, const std::string& bytes, bool append = false) const {
        std::ofstream(At(name), std::ios::binary | (append ? std::ios::app : std::ios::trunc)) << bytes;
    }
    // Keeps the order of the changes, so comparing against a list checks order as well as content.
    static std::vector<std::string> Names(const std::vector<KeptFiles::Change>& changes) {
        std::vector<std::string> out;
        for (const auto& c : changes) out.push_back(fs::path(c.path).filename().string() + (c.removed ? " removed" : ""));
        return out;
    }
    fs::path dir_;
};

TEST_F(KeptFilesTest, ChangesAreFoundByTheirBytesAndEachIsReportedOnce) {
    Write("games.json", R"({"a":0})");
    // Neither .jsonl file exists yet, and push.jsonl is never written: a listed file that is
    // missing from the start must not be reported as removed.
    KeptFiles kept({At("analytics.jsonl"), At("games.json"), At("push.jsonl")});
    // What storage gave back at start-up counts as kept: nothing to save yet.
    kept.TakeAsKept();
    EXPECT_TRUE(kept.TakeChanges().empty());

    Write("analytics.jsonl", "{\"n\":1}\n", true);
    // Both versions are 7 bytes long and the writes follow closely, so neither size nor a coarse
    // timestamp would reliably reveal the change.
    Write("games.json", R"({"a":1})");  // the same size, rewritten at once
    auto changes = kept.TakeChanges();
    EXPECT_EQ(Names(changes), (std::vector<std::string>{"analytics.jsonl", "games.json"}));
    // Stops the test here on a wrong count, since the next check indexes the second element.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].bytes, R"({"a":1})");
    EXPECT_TRUE(kept.TakeChanges().empty()) << "a change is reported once";

    Write("games.json", R"({"a":1})");  // written again with the same bytes
    Write("analytics.jsonl", "{\"n\":2}\n", true);
    fs::remove(At("games.json"));
    // Only the state at the call counts: games.json was written and then deleted since the last
    // call, which yields a single removal.
    changes = kept.TakeChanges();
    EXPECT_EQ(Names(changes), (std::vector<std::string>{"analytics.jsonl", "games.json removed"}));
    // A change carries the whole file, including the line already reported, not just the appended
    // part.
    EXPECT_EQ(changes[0].bytes, "{\"n\":1}\n{\"n\":2}\n");
    EXPECT_TRUE(kept.TakeChanges().empty()) << "a file that stays gone is not removed again";

    // An empty file is distinct from a missing one, so its return is a change without the removed
    // mark.
    Write("games.json", "");  // back, empty
    EXPECT_EQ(Names(kept.TakeChanges()), (std::vector<std::string>{"games.json"}));
}

}  // namespace
}  // namespace drelk
