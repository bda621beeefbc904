/*
 * Gathers the raw text of a folder's JSON files and, as a separate step run by the caller, parses
 * one text into a document. Trouble comes back as a false return plus a message string, and
 * FormatFault gives such messages their common shape.
 */
#include "engine/content/json_read.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace drelk {

namespace {
// The library's sax_parse is templated on its handler, so this parse_error hides the base's
// without being virtual and keeps the message text.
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

std::string FormatFault(const std::string& file, const std::string& objectPath, const std::string& field,
                        const std::string& message) {
    std::string s = file;
    // The separator goes in only after earlier text, so an empty file name gives "field 'x':
    // message" with no leading colon.
    const auto add = [&s](const std::string& part) { s += s.empty() ? part : ": " + part; };
    if (!objectPath.empty()) add("object '" + objectPath + "'");
    if (!field.empty()) add("field '" + field + "'");
    add(message);
    return s;
}

bool ReadJsonFolder(const std::string& dir, bool missingIsEmpty, std::map<std::string, std::string>& files,
                    std::vector<JsonFolderProblem>& problems) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(dir);
    std::string label = root.filename().string();
    if (label.empty()) label = root.parent_path().filename().string();  // "dir/" ends in a separator
    // A path that exists but is not a folder still gets past this and is reported below.
    if (!fs::exists(root, ec) && missingIsEmpty) return true;
    if (!fs::is_directory(root, ec)) {
        problems.push_back({label, "no such folder: " + dir});
        return false;
    }
    bool ok = true;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
        if (!e.is_regular_file(ec) || e.path().extension() != ".json") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream text;
        // An empty file sets the fail flag on `text`, not on `in`, so it is kept as empty text.
        text << in.rdbuf();
        const std::string name = label + "/" + e.path().filename().string();
        if (!in) {
            problems.push_back({name, "cannot be read"});
            ok = false;
            continue;
        }
        files[name] = text.str();
    }
    return ok;
}

bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error) {
    KeepErrorSax sax(out);
    // The last two arguments refuse trailing text after the document and let it contain comments.
    if (nlohmann::json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, true)) return true;
    error = sax.error.empty() ? "malformed JSON" : "malformed JSON: " + sax.error;
    return false;
}

}  // namespace drelk
