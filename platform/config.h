#pragma once
/// Configuration: ids, keys, links and endpoints, never literals in code.
///
/// Values come from `content/config.json` (a JSON object; nested objects give dotted keys, so
/// {"links": {"store": "..."}} is "links.store") and then from an optional user override file
/// `config.json` in the data dir, whose keys win. The app loads both before scene 0 starts;
/// tests set values directly. Main thread only.
#include <string>
#include <string_view>

namespace drelk::Config {

/// The string under `key`, or `fallback` when absent (numbers and bools read as their JSON text).
std::string GetString(std::string_view key, std::string_view fallback = "");
/// The number under `key` (truncated toward zero), or `fallback` when absent or not a number.
int GetInt(std::string_view key, int fallback = 0);
/// The number under `key`, or `fallback` when absent or not a number.
double GetNumber(std::string_view key, double fallback = 0);
/// The bool under `key`, or `fallback` when absent or not a bool.
bool GetBool(std::string_view key, bool fallback = false);
bool Has(std::string_view key);

/// Merges a JSON object's text into the configuration (later calls win per key). Returns false
/// with `error` set (and changes nothing) when the text is not a JSON object; for text that is
/// not JSON at all the error names the line and column where it breaks.
[[nodiscard]] bool Merge(std::string_view jsonText, std::string* error = nullptr);
/// Sets one value (tests, command-line switches).
void Set(std::string_view key, std::string_view value);
void SetNumber(std::string_view key, double value);
void SetBool(std::string_view key, bool value);
/// Forgets everything.
void Clear();

}  // namespace drelk::Config
