/*
 * Checks a request before fetch gets it, and afterwards turns fetch's report into the game's
 * response. Timeouts, redirects and oversized bodies are tested before the status, so a report
 * with status 200 that timed out still ends as a connection error. Neither function keeps state.
 */
#include "app/fetch_answer.h"

#include <cstring>
#include <utility>

namespace drelk {

namespace {
HttpResponse ConnectionError(std::string why) {
    HttpResponse r;
    r.result = HttpResponse::Result::ConnectionError;
    r.error = std::move(why);
    return r;
}
}  // namespace

std::string FetchRequestProblem(const HttpRequest& r) {
    if (r.method != "GET" && r.method != "POST") return "method '" + r.method + "' is not GET or POST";
    if (r.url.rfind("http://", 0) != 0 && r.url.rfind("https://", 0) != 0) return "'" + r.url + "' is not an http or https URL";
    return HttpHeaderProblem(r);
}

HttpResponse AnswerFromFetch(FetchReport report) {
    if (report.timedOut) return ConnectionError("timed out");
    if (report.redirected) return ConnectionError("the server answered with a redirect (not followed)");
    if (report.tooLarge) return ConnectionError("the response is larger than " + std::to_string(kMaxFetchBodyBytes) + " bytes");
    // No status arrived, or one beyond HTTP's range: 599 still passes as a ProtocolError, 600 does
    // not.
    if (report.status <= 0 || report.status > 599)
        return ConnectionError(report.failure.empty() ? "no answer" : report.failure);
    HttpResponse r;
    r.responseCode = report.status;
    // Moved in before the status splits success from error, so a 404 keeps its body too.
    r.body = std::move(report.body);
    if (report.status < 400) {
        r.result = HttpResponse::Result::Success;
        return r;
    }
    r.result = HttpResponse::Result::ProtocolError;
    r.error = "HTTP " + std::to_string(report.status);
    if (!report.statusText.empty()) r.error += " " + report.statusText;
    return r;
}

}  // namespace drelk
