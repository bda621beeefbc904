/*
 * Holds the configuration as one flat, process-wide map from dotted keys to JSON values. Merge
 * parses a JSON object, flattens its nested objects into keys such as "app.identifier" and lays
 * them over what is stored, so a later merge wins key by key. The getters look up one key and give
 * back the caller's fallback when it is absent or of another kind; GetString alone converts,
 * turning other kinds into JSON text.
 */
#include "platform/config.h"

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace drelk::Config {
namespace {

using Json = nlohmann::json;

// The transparent std::less<> lets Find search with a string_view without building a string first.
std::map<std::string, Json, std::less<>>& Values() {
    static std::map<std::string, Json, std::less<>> values;
    return values;
}

// Only objects are entered; arrays and nulls are stored whole. {"a":{"b":1,"c":[2]}} gives a.b = 1
// and a.c = [2], and an empty object leaves no key. A literal "a.b" key shares its entry with b
// nested in a.
void Flatten(const Json& node, const std::string& prefix, std::map<std::string, Json, std::less<>>& out) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string key = prefix.empty() ? it.key() : prefix + "." + it.key();
        if (it->is_object()) {
            Flatten(*it, key, out);
        } else {
            out[key] = *it;
        }
    }
}

// Hears only the parser's error: where it stopped and why, so a broken file can be mended.
struct ErrorSpot final : nlohmann::json_sax<Json> {
    std::string text;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ...":
        // the part from the line on.
        const std::string what = ex.what();
        const std::size_t at = what.find("line ");
        text = at == std::string::npos ? what : what.substr(at);
        return false;
    }
};

// "line L, column C: what is wrong" for text that is not valid JSON.
std::string WhereItBreaks(std::string_view jsonText) {
    ErrorSpot spot;
    (void)Json::sax_parse(jsonText.begin(), jsonText.end(), &spot);
    return spot.text.empty() ? "not valid JSON" : "not valid JSON at " + spot.text;
}

// The pointer leads into the map itself, so it must not be kept across Clear; the getters copy
// from it at once.
const Json* Find(std::string_view key) {
    const auto& v = Values();
    const auto it = v.find(key);
    return it == v.end() ? nullptr : &it->second;
}

}  // namespace

std::string GetString(std::string_view key, std::string_view fallback) {
    const Json* j = Find(key);
    if (!j || j->is_null()) return std::string(fallback);
    if (j->is_string()) return j->get<std::string>();
    return j->dump();
}

int GetInt(std::string_view key, int fallback) {
    const Json* j = Find(key);
    if (!j || !j->is_number()) return fallback;
    // A number past the int range would be undefined to convert: it reads as the nearest int.
    const double value = j->get<double>();
    // NaN is the one value unequal to itself. JSON text cannot hold it, but SetNumber can store
    // it.
    if (!(value == value)) return fallback;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    // In range by now, and cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int>(value);
}

double GetNumber(std::string_view key, double fallback) {
    const Json* j = Find(key);
    if (!j || !j->is_number()) return fallback;
    return j->get<double>();
}

bool GetBool(std::string_view key, bool fallback) {
    const Json* j = Find(key);
    if (!j || !j->is_boolean()) return fallback;
    return j->get<bool>();
}

// True for a key stored as null as well, although the getters then return their fallback.
bool Has(std::string_view key) { return Find(key) != nullptr; }

bool Merge(std::string_view jsonText, std::string* error) {
    // Parsed without exceptions: the web build has them off.
    const Json parsed = Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // The text is parsed a second time, just to find the error's position, and only when the
        // caller wants the message.
        if (error) *error = parsed.is_discarded() ? WhereItBreaks(jsonText) : "not a JSON object";
        return false;
    }
    std::map<std::string, Json, std::less<>> flat;
    Flatten(parsed, "", flat);
    // Reached only with a valid object, so a failed Merge changes nothing. Keys absent from the
    // new text keep their old values.
    for (auto& [k, v] : flat) Values()[k] = std::move(v);
    return true;
}

// Stored as a string even when it looks like a number: after Set("a", "60"), GetInt("a", 5)
// returns 5.
void Set(std::string_view key, std::string_view value) { Values()[std::string(key)] = std::string(value); }
void SetNumber(std::string_view key, double value) { Values()[std::string(key)] = value; }
void SetBool(std::string_view key, bool value) { Values()[std::string(key)] = value; }
void Clear() { Values().clear(); }

}  // namespace drelk::Config
