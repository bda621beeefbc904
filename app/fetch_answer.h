#pragma once
// The rules of the HTTP interface (platform/http.h) for a provider on the browser's fetch: which
// requests may go out, and the response the game reads for what fetch reported. Kept apart from
// the page's code so they are checked on the desktop too.
//
// A browser adds headers of its own (its user agent, the page's origin) and may refuse a
// cross-site request the server does not allow (CORS); both end as fetch reports them. A
// redirect is not followed, and fetch does not show where it points: it ends as a connection
// error.
#include <string>

#include "platform/http.h"

namespace drelk {

/// "" when `request` can be sent as given; else why not (the request then ends at once as a
/// connection error "bad request: <why>"): a method other than GET or POST, a URL that is not
/// http:// or https://, a header name that is not a token, a header value with CR, LF or NUL.
std::string FetchRequestProblem(const HttpRequest& request);

/// What fetch reported for one request.
struct FetchReport {
    int status = 0;          ///< the HTTP status; 0 when none arrived
    std::string statusText;  ///< the reason phrase (empty over HTTP/2)
    std::string body;
    std::string failure;      ///< fetch's own error ("" when a status arrived)
    bool redirected = false;  ///< the server answered with a redirect (not followed)
    bool timedOut = false;    ///< the request's connect or total timeout ended it
    bool tooLarge = false;    ///< the body was over kMaxFetchBodyBytes (not kept)
};

/// The largest response body taken, as on the desktop (the game's endpoints answer with a few
/// bytes).
constexpr std::size_t kMaxFetchBodyBytes = 8u << 20;

/// The response the game reads: Success for 1xx-3xx, ProtocolError with "HTTP <code> <reason>"
/// for 4xx-5xx (the body kept), ConnectionError with a one-line reason otherwise.
HttpResponse AnswerFromFetch(FetchReport report);

}  // namespace drelk
