/*
 * Keeps configuration as one flat map from dotted keys to JSON values. Merge parses a JSON object
 * and flattens its nesting into the map, while the setters write single keys. The getters look a
 * key up through Find and return the caller's fallback when they can't use what is there. A later
 * write to a key replaces the earlier one, so the order of Merge calls decides which value wins.
 */
#include "platform/config.h"

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace drelk::Config {
namespace {

using Json = nlohmann::json;

std::map<std::string, Json, std::less<>>& Values() {
    static std::map<std::string, Json, std::less<>> values;
    return values;
}

// {"a": {"b": 1}} becomes "a.b" = 1. Arrays are stored whole under their key, and an empty object
// leaves no entry.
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

const Json* Find(std::string_view key) {
    const auto& v = Values();
    const auto it = v.find(key);
    return it == v.end() ? nullptr : &it->second;
}

}  // namespace

std::string GetString(std::string_view key, std::string_view fallback) {
    const Json* j = Find(key);
    // A null value yields the fallback, although Has reports the key as present. Other non-strings
    // come back as JSON text, so the number 5 reads "5".
    if (!j || j->is_null()) return std::string(fallback);
    if (j->is_string()) return j->get<std::string>();
    return j->dump();
}

int GetInt(std::string_view key, int fallback) {
    const Json* j = Find(key);
    if (!j || !j->is_number()) return fallback;
    // Fractions are cut off toward zero: 2.9 reads as 2.
    return static_cast<int>(j->get<double>());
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

bool Has(std::string_view key) { return Find(key) != nullptr; }

bool Merge(std::string_view jsonText, std::string* error) {
    // Parsed without exceptions: the web build has them off.
    const Json parsed = Json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (error) *error = parsed.is_discarded() ? "not valid JSON" : "not a JSON object";
        return false;
    }
    std::map<std::string, Json, std::less<>> flat;
    Flatten(parsed, "", flat);
    for (auto& [k, v] : flat) Values()[k] = std::move(v);
    return true;
}

void Set(std::string_view key, std::string_view value) { Values()[std::string(key)] = std::string(value); }
void SetNumber(std::string_view key, double value) { Values()[std::string(key)] = value; }
void SetBool(std::string_view key, bool value) { Values()[std::string(key)] = value; }
void Clear() { Values().clear(); }

}  // namespace drelk::Config
