#pragma once
// The command line (a contract that tests and tools rely on):
//   drelk [--headless] [--content DIR] [--data-dir DIR] [--level N] [--seed N] [--fps N]
//         [--seconds T | --frames N] [--size WxH] [--script FILE] [--autoplay] [--trace]
//         [--screenshot FILE] [--ads ready|none|fail] [--store accept|decline|offline]
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace drelk {

struct Options {
    bool headless = false;
    std::string contentDir;  // empty: the shipped content
    std::string dataDir;     // empty: the user data folder
    std::optional<int> level;
    std::optional<std::uint64_t> seed;
    int fps = 60;
    std::optional<double> seconds;
    std::optional<long> frames;
    int width = 1080, height = 1920;
    bool sizeGiven = false;
    std::string script;
    bool autoplay = false;
    bool trace = false;
    std::string screenshot;
    std::string ads = "ready";
    std::string store;  // empty: the sandbox store asks with its confirm dialog
    bool help = false;
};

/// Parses argv. On a bad argument returns false with a one-line reason in `error`.
[[nodiscard]] bool ParseOptions(int argc, const char* const* argv, Options& out, std::string& error);
const char* UsageText();

/// The web page's address can carry arguments (?arg=...), and anyone can send a visitor a
/// link, so the page keeps only the flags that cannot change the visitor's saved progress:
/// --autoplay, --trace, --seed N, --fps N, --frames N, --seconds T, --size WxH, --ads MODE.
/// Every other argument (--level, --content, --data-dir, --script, --store, ...) is dropped with
/// its value and listed in `dropped` ("--level 5").
std::vector<std::string> VisitorArguments(const std::vector<std::string>& args, std::vector<std::string>& dropped);

}  // namespace drelk
