#pragma once
// Reading a JSON document without exceptions (they are off on the web), keeping the parser's
// message, which names the line and column of the fault.
#include <string>

#include <nlohmann/json.hpp>

namespace drelk {

/// Parses `text` into `out`. On a fault returns false with `error` = "malformed JSON: ..." (the
/// parser's text without its internal error code).
[[nodiscard]] bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error);

}  // namespace drelk
