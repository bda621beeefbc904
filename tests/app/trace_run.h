#pragma once
// Running the real app binary from a test and reading its trace: the JSON lines on stdout,
// searchable by event and name, and the settings it printed at exit.
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace drelk::apptest {

namespace fs = std::filesystem;
using json = nlohmann::json;

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// A fresh folder for one test, unique to this process (several builds may test at once).
inline fs::path Scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / ("drelk-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline fs::path WriteScript(const fs::path& dir, const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
}

struct TraceRun {
    int exitCode = -1;
    std::vector<json> lines;  ///< every stdout line that is JSON
    std::string err;          ///< all of stderr

    /// The lines with this "ev" (and this "name" when given), in order.
    std::vector<json> Events(const std::string& ev, const std::string& name = "") const {
        std::vector<json> out;
        for (const json& j : lines)
            if (j.value("ev", "") == ev && (name.empty() || j.value("name", "") == name)) out.push_back(j);
        return out;
    }
    /// Position of the first line at or after `from` with this ev and name, or -1.
    long IndexOf(const std::string& ev, const std::string& name, long from = 0) const {
        for (std::size_t i = static_cast<std::size_t>(from); i < lines.size(); ++i)
            if (lines[i].value("ev", "") == ev && lines[i].value("name", "") == name) return static_cast<long>(i);
        return -1;
    }
    /// A log line containing `part`.
    bool Logged(const std::string& part) const {
        for (const json& j : lines)
            if (j.value("ev", "") == "log" && j.value("text", "").find(part) != std::string::npos) return true;
        return false;
    }
    /// The coins the run picked up in play (its "Coin taken +N, coins M" lines), which a stored
    /// balance holds besides what was bought or granted.
    int CoinsTakenInPlay() const {
        int coins = 0;
        for (const json& j : lines) {
            const std::string text = j.value("text", "");
            if (j.value("ev", "") == "log" && text.rfind("Coin taken +", 0) == 0) coins += std::atoi(text.c_str() + 12);
        }
        return coins;
    }
    /// The settings printed at exit.
    json Settings() const {
        for (const json& j : lines)
            if (j.value("ev", "") == "settings") return j["values"];
        return json::object();
    }
};

/// Runs `drelk <args>` from the build's bin folder; stdout and stderr go to files in `scratch`.
inline TraceRun RunDrelk(const std::string& args, const fs::path& scratch) {
    const fs::path out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    const std::string cmd = std::string(DRELK_BIN_DIR) + "/drelk " + args + " >" + out.string() + " 2>" + err.string();
    TraceRun r;
    const int status = std::system(cmd.c_str());
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream text(ReadFile(out));
    for (std::string l; std::getline(text, l);) {
        json j = json::parse(l, nullptr, false);
        if (!j.is_discarded()) r.lines.push_back(std::move(j));
    }
    r.err = ReadFile(err);
    return r;
}

}  // namespace drelk::apptest
