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
    for (const auto& [name, value] : r.headers) {
        if (name.empty()) return "a header has no name";
        for (const char c : name) {
            const auto u = static_cast<unsigned char>(c);
            // A token: visible characters except separators.
            if (u <= 0x20 || u >= 0x7f || std::strchr("()<>@,;:\\\"/[]?={}", c)) return "header name '" + name + "' is not a token";
        }
        for (const char c : value)
            if (c == '\r' || c == '\n' || c == '\0') return "header '" + name + "' holds a line break or NUL";
    }
    return "";
}

HttpResponse AnswerFromFetch(FetchReport report) {
    if (report.timedOut) return ConnectionError("timed out");
    if (report.redirected) return ConnectionError("the server answered with a redirect (not followed)");
    if (report.tooLarge) return ConnectionError("the response is larger than " + std::to_string(kMaxFetchBodyBytes) + " bytes");
    if (report.status <= 0 || report.status > 599)
        return ConnectionError(report.failure.empty() ? "no answer" : report.failure);
    HttpResponse r;
    r.responseCode = report.status;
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
