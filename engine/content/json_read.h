#pragma once
// Reading a JSON document without exceptions (they are off on the web), keeping the parser's
// message, which names the line and column of the fault.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace drelk {

/// The one form of a content fault, as every loader reports it:
/// "file: object '/Path': field 'Type.field': message" (parts that are empty are left out).
std::string FormatFault(const std::string& file, const std::string& objectPath, const std::string& field,
                        const std::string& message);

/// Limits on what a content file may be: larger or deeper files are refused by name before any
/// walk over them (the walks are recursive, and a file of 12,000 nested objects would overflow the
/// stack).
constexpr std::size_t kMaxJsonFileBytes = 16u << 20;
constexpr int kMaxJsonDepth = 256;

/// A file that could not be read, or a folder problem, for the caller's own error type.
struct JsonFolderProblem {
    std::string file;  ///< "<label>/<file name>", or the label for folder-level problems
    std::string message;
};

/// Reads the text of every .json file directly in `dir` into `files`, keyed
/// "<last folder name>/<file name>" (the name the content's error messages use). Only regular
/// files (or links to them) of at most kMaxJsonFileBytes are read; a FIFO, a dangling or looping
/// link, or a larger file named .json is a problem. A missing
/// folder reads as empty when `missingIsEmpty`, else it is a problem. Returns false with the
/// problems when any file or the folder cannot be read.
[[nodiscard]] bool ReadJsonFolder(const std::string& dir, bool missingIsEmpty, std::map<std::string, std::string>& files,
                                  std::vector<JsonFolderProblem>& problems);

/// Parses `text` into `out`. On a fault returns false with `error` = "malformed JSON: ..." (the
/// parser's text without its internal error code), or a note that the document is nested more
/// than kMaxJsonDepth levels deep.
[[nodiscard]] bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error);
/// The same into a document that keeps each object's keys in file order, in one block per
/// object (the content loader's: a few keys an object, parsed and freed with far fewer
/// allocations than one tree node a key).
[[nodiscard]] bool ParseJson(const std::string& text, nlohmann::ordered_json& out, std::string& error);

}  // namespace drelk
