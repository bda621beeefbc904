// The HTTP accessor (platform/http.h) with its no-network default, and the JSON writer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/http.h"

namespace drelk {

namespace {

// No network: every request ends at once as a connection error.
class NoNetworkClient final : public HttpClient {
public:
    // The operation is already complete when it is returned, so a caller must cope with one that
    // is done before its first look at it.
    HttpOperationPtr Send(HttpRequest) override {
        auto op = std::make_shared<HttpOperation>();
        HttpResponse r;
        r.result = HttpResponse::Result::ConnectionError;
        r.error = "no network connection";
        op->Complete(std::move(r));
        return op;
    }
    bool Probe(std::string_view, double) override { return false; }
};

NoNetworkClient gNoNetwork;
// Null means that client() hands out gNoNetwork.
HttpClient* gClient = nullptr;  // not owned

}  // namespace

// Returns the first problem found, or an empty string when every header may be sent.
// CurlHttpClient relies on this before it joins name and value into one raw header line, where a
// line break would start another header.
std::string HttpHeaderProblem(const HttpRequest& r) {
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

namespace Http {
HttpClient& client() { return gClient ? *gClient : gNoNetwork; }
// Hands back the raw previous pointer, null when none was set, so that a temporary provider such
// as FakeHttpClient can put it back later.
HttpClient* SetClient(HttpClient* c) {
    HttpClient* previous = gClient;
    gClient = c;
    return previous;
}
}  // namespace Http

std::string JsonWriter::Quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative without this cast,
        // pass the test for c < 0x20 and come out as a broken escape.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

// Writes the comma, the quoted name and the colon, so each Field overload must append exactly one
// value after it. The comma depends on body_ being non-empty: fields a and b give "a":1,"b":2.
void JsonWriter::Name(std::string_view name) {
    if (!body_.empty()) body_ += ',';
    body_ += Quote(name);
    body_ += ':';
}

JsonWriter& JsonWriter::Field(std::string_view name, std::string_view value) {
    Name(name);
    body_ += Quote(value);
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, int value) { return Field(name, static_cast<long long>(value)); }

JsonWriter& JsonWriter::Field(std::string_view name, long long value) {
    Name(name);
    body_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, double value) {
    Name(name);
    if (!std::isfinite(value)) {
        body_ += "null";  // JSON has no NaN or infinity
    } else {
        char buf[32];
        // 17 significant digits are enough to read back the same double, at the price of longer
        // text: 0.1 is written as 0.10000000000000001.
        std::snprintf(buf, sizeof buf, "%.17g", value);
        body_ += buf;
    }
    return *this;
}

JsonWriter& JsonWriter::Field(std::string_view name, bool value) {
    Name(name);
    body_ += value ? "true" : "false";
    return *this;
}

}  // namespace drelk
