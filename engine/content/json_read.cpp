/*
 * Collects JSON texts from a folder, parses single texts into documents and words the faults. Both
 * ParseJson overloads go through the Parse template, which feeds the library's event parser into
 * KeepErrorSax. That handler builds the document while counting depth and keeping the error text,
 * so Parse can tell input nested too deep from malformed input. FormatFault stands apart and only
 * joins and escapes strings. No state outlives a call.
 */
#include "engine/content/json_read.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/file_read.h"

namespace drelk {

namespace {
// The base's methods are not virtual. The ones here hide them, and are called because sax_parse is
// given a pointer to this type.
template <class Json>
struct KeepErrorSax : nlohmann::detail::json_sax_dom_parser<Json> {
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    explicit KeepErrorSax(Json& out) : Dom(out, false) {}
    // Depth is counted as the parser goes: stopping here keeps every later walk over the
    // document (all recursive) within the stack.
    bool start_object(std::size_t n) { return Deeper() && Dom::start_object(n); }
    bool start_array(std::size_t n) { return Deeper() && Dom::start_array(n); }
    bool end_object() {
        --depth;
        return Dom::end_object();
    }
    bool end_array() {
        --depth;
        return Dom::end_array();
    }
    // Counts the container just opened. At a limit of 256 the 257th open level returns false,
    // which stops the parser without a parse_error call, so tooDeep is the only trace of the
    // reason.
    bool Deeper() {
        if (++depth <= kMaxJsonDepth) return true;
        tooDeep = true;
        return false;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        error = ex.what();
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        if (const auto close = error.find("] "); error.rfind("[json.", 0) == 0 && close != std::string::npos)
            error = error.substr(close + 2);
        return false;
    }
    std::string error;
    int depth = 0;
    bool tooDeep = false;
};

template <class Json>
bool Parse(const std::string& text, Json& out, std::string& error) {
    KeepErrorSax<Json> sax(out);
    // The last two flags refuse text after the document's end and skip comments.
    if (Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, true)) return true;
    // A stopped parse leaves a partly built document, so it is replaced with null.
    out = Json();
    if (sax.tooDeep) {
        error = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
        return false;
    }
    error = sax.error.empty() ? "malformed JSON" : "malformed JSON: " + sax.error;
    return false;
}
}  // namespace

std::string FormatFault(const std::string& file, const std::string& objectPath, const std::string& field,
                        const std::string& message) {
    std::string s = file;
    const auto add = [&s](const std::string& part) { s += s.empty() ? part : ": " + part; };
    if (!objectPath.empty()) add("object '" + objectPath + "'");
    if (!field.empty()) add("field '" + field + "'");
    add(message);
    // Control characters (a NUL in a name above all) would cut the line short or garble it where
    // it is printed: they are shown as \u escapes.
    std::string shown;
    for (const char c : s) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be escaped as if below 0x20.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
            shown += buf;
        } else {
            shown += c;
        }
    }
    return shown;
}

bool ReadJsonFolder(const std::string& dir, bool missingIsEmpty, std::map<std::string, std::string>& files,
                    std::vector<JsonFolderProblem>& problems) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(dir);
    std::string label = root.filename().string();
    if (label.empty()) label = root.parent_path().filename().string();  // "dir/" ends in a separator
    if (!fs::exists(root, ec) && missingIsEmpty) return true;
    if (!fs::is_directory(root, ec)) {
        problems.push_back({label, "no such folder: " + dir});
        return false;
    }
    bool ok = true;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".json") continue;
        const std::string name = label + "/" + p.filename().string();
        std::string text, problem;
        if (ReadRegularFile(p.string(), kMaxJsonFileBytes, text, problem) != FileReadResult::Ok) {
            // One bad file does not end the walk: the texts read before and after it stay in
            // files, even though the result is false.
            problems.push_back({name, problem});
            ok = false;
            continue;
        }
        files[name] = std::move(text);
    }
    // A failed step ends the loop just as a full listing does; only ec tells them apart.
    if (ec) {
        problems.push_back({label, "cannot list the folder " + dir + ": " + ec.message()});
        ok = false;
    }
    return ok;
}

bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error) { return Parse(text, out, error); }

bool ParseJson(const std::string& text, nlohmann::ordered_json& out, std::string& error) {
    return Parse(text, out, error);
}

}  // namespace drelk
