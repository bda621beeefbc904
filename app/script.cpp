#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace drelk {

bool ParseScript(const std::string& name, const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
    using json = nlohmann::json;
    out.clear();
    std::istringstream in(text);
    std::string lineText;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, lineText)) {
        ++lineNo;
        const auto first = lineText.find_first_not_of(" \t\r");
        if (first == std::string::npos || lineText[first] == '#') continue;
        const json j = json::parse(lineText, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        if (!j.contains("t") || !j["t"].is_number() || !std::isfinite(j["t"].get<double>()) || j["t"].get<double>() < 0)
            return fail("needs \"t\", a time in seconds of 0 or more");
        ScriptEvent e;
        e.t = j["t"].get<double>();
        e.line = lineNo;
        int kinds = 0;
        if (j.contains("pointer")) {
            ++kinds;
            const json& p = j["pointer"];
            const std::string what = p.is_string() ? p.get<std::string>() : "";
            if (what == "down") e.kind = ScriptEvent::Kind::PointerDown;
            else if (what == "move") e.kind = ScriptEvent::Kind::PointerMove;
            else if (what == "up") e.kind = ScriptEvent::Kind::PointerUp;
            else return fail("\"pointer\" is \"down\", \"move\" or \"up\"");
            if (!j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number())
                return fail("a pointer event needs numbers \"x\" and \"y\" (screen pixels)");
            e.x = j["x"].get<float>();
            e.y = j["y"].get<float>();
            if (!std::isfinite(e.x) || !std::isfinite(e.y)) return fail("\"x\" and \"y\" must be finite");
        }
        if (j.contains("key")) {
            ++kinds;
            const json& k = j["key"];
            const std::string what = k.is_string() ? k.get<std::string>() : "";
            if (what == "back") e.kind = ScriptEvent::Kind::KeyBack;
            else if (what == "c") e.kind = ScriptEvent::Kind::KeyC;
            else return fail("\"key\" is \"back\" or \"c\"");
        }
        if (j.contains("click")) {
            ++kinds;
            if (!j["click"].is_string() || j["click"].get<std::string>().empty())
                return fail("\"click\" needs the name of a UI object");
            e.kind = ScriptEvent::Kind::Click;
            e.target = j["click"].get<std::string>();
        }
        if (j.contains("quit")) {
            ++kinds;
            if (!j["quit"].is_boolean() || !j["quit"].get<bool>()) return fail("\"quit\" takes true");
            e.kind = ScriptEvent::Kind::Quit;
        }
        if (kinds != 1) return fail("one of \"pointer\", \"key\", \"click\" or \"quit\" per line");
        out.push_back(std::move(e));
    }
    std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.t < b.t; });
    return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseScript(path, ss.str(), out, error);
}

}  // namespace drelk
