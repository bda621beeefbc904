#include "engine/content/json_read.h"

namespace drelk {

namespace {
struct KeepErrorSax : nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
    explicit KeepErrorSax(nlohmann::json& out) : json_sax_dom_parser(out, false) {}
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        error = ex.what();
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        if (const auto close = error.find("] "); error.rfind("[json.", 0) == 0 && close != std::string::npos)
            error = error.substr(close + 2);
        return false;
    }
    std::string error;
};
}  // namespace

bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error) {
    KeepErrorSax sax(out);
    if (nlohmann::json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, true)) return true;
    error = sax.error.empty() ? "malformed JSON" : "malformed JSON: " + sax.error;
    return false;
}

}  // namespace drelk
