#pragma once
// Reading a JSON document without exceptions (they are off on the web), keeping the parser's
// message, which names the line and column of the fault.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace drelk {

/// The one form of a content fault, as every loader reports it:
/// "file: object '/Path': field 'Type.field': message" (parts that are empty are left out).
std::string FormatFault(const std::string& file, const std::string& objectPath, const std::string& field,
                        const std::string& message);

/// A file that could not be read, or a folder problem, for the caller's own error type.
struct JsonFolderProblem {
    std::string file;  ///< "<label>/<file name>", or the label for folder-level problems
    std::string message;
};

/// Reads the text of every .json file directly in `dir` into `files`, keyed
/// "<last folder name>/<file name>" (the name the content's error messages use). A missing
/// folder reads as empty when `missingIsEmpty`, else it is a problem. Returns false with the
/// problems when any file or the folder cannot be read.
[[nodiscard]] bool ReadJsonFolder(const std::string& dir, bool missingIsEmpty, std::map<std::string, std::string>& files,
                                  std::vector<JsonFolderProblem>& problems);

/// Parses `text` into `out`. On a fault returns false with `error` = "malformed JSON: ..." (the
/// parser's text without its internal error code).
[[nodiscard]] bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error);

}  // namespace drelk
