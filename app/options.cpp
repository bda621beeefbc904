/*
 * Turns command-line text into Options, and filters the arguments a web address may carry.
 * ParseOptions walks argv once, pulling in each flag's value and checking it where it has a range
 * or a fixed set of words, and stops at the first bad argument. VisitorArguments sorts by flag
 * name alone and leaves the values unchecked. Both must agree on which flags take a value, or a
 * value would be read as a flag.
 */
#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace drelk {

const char* UsageText() {
    return "usage: drelk [--headless] [--content DIR] [--data-dir DIR] [--level N] [--seed N] [--fps N]\n"
           "             [--seconds T | --frames N] [--size WxH] [--script FILE] [--autoplay] [--trace]\n"
           "             [--screenshot FILE] [--ads ready|none|fail] [--store accept|decline|offline]\n";
}

namespace {
// Takes the whole text or nothing: strtol stops at the x of "12x", so end falls short of the
// string's end and the call fails. out is written only on success.
bool ParseLong(std::string_view s, long min, long max, long& out) {
    if (s.empty()) return false;
    const std::string str(s);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise fail a
    // good number.
    errno = 0;
    const long v = std::strtol(str.c_str(), &end, 10);
    if (errno != 0 || end != str.c_str() + str.size() || v < min || v > max) return false;
    out = v;
    return true;
}
bool ParseDouble(std::string_view s, double min, double& out) {
    if (s.empty()) return false;
    const std::string str(s);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(str.c_str(), &end);
    // Written as !(v >= min) so that NaN is refused, for which v < min would be false; the upper
    // bound refuses infinity.
    if (errno != 0 || end != str.c_str() + str.size() || !(v >= min) || v > 1e9) return false;
    out = v;
    return true;
}
}  // namespace

// Moves each flag together with its value: --seed 7 --level 5 gives kept {"--seed", "7"} and
// dropped {"--level 5"}.
std::vector<std::string> VisitorArguments(const std::vector<std::string>& args, std::vector<std::string>& dropped) {
    static const std::string_view kPlain[] = {"--autoplay", "--trace"};
    static const std::string_view kValued[] = {"--seed", "--fps", "--frames", "--seconds", "--size", "--ads"};
    // Refused flags that take a value: the value goes with them.
    static const std::string_view kRefusedValued[] = {"--content", "--data-dir", "--level", "--script", "--screenshot", "--store"};
    const auto in = [](std::string_view a, const auto& list) {
        for (std::string_view f : list)
            if (a == f) return true;
        return false;
    };
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (in(a, kPlain)) {
            kept.push_back(a);
        } else if (in(a, kValued)) {
            kept.push_back(a);
            // The next argument is the value whatever it looks like, just as ParseOptions reads
            // it; a flag at the very end is kept alone, and ParseOptions would then report the
            // missing value.
            if (i + 1 < args.size()) kept.push_back(args[++i]);
        } else if (in(a, kRefusedValued) && i + 1 < args.size()) {
            dropped.push_back(a + " " + args[i + 1]);
            ++i;
        } else {
            // --headless, unknown names, stray values and a refused flag with no value after it
            // end here.
            dropped.push_back(a);
        }
    }
    return kept;
}

// After an error o still holds what was parsed before it, so its contents count only when the
// result is true. A repeated flag overwrites the earlier value.
bool ParseOptions(int argc, const char* const* argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Advances the loop's own i, so the value is not read as a flag in the next round.
        auto value = [&](std::string_view& v) {
            if (i + 1 >= argc) {
                error = std::string(a) + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string_view v;
        long n = 0;
        if (a == "--headless") o.headless = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--trace") o.trace = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--content") { if (!value(v)) return false; o.contentDir = v; }
        else if (a == "--data-dir") { if (!value(v)) return false; o.dataDir = v; }
        else if (a == "--script") { if (!value(v)) return false; o.script = v; }
        else if (a == "--screenshot") { if (!value(v)) return false; o.screenshot = v; }
        else if (a == "--level") {
            if (!value(v)) return false;
            if (!ParseLong(v, 1, 1000000, n)) { error = "--level needs a level number of 1 or more, not '" + std::string(v) + "'"; return false; }
            o.level = static_cast<int>(n);
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!ParseLong(v, 0, 2147483647L, n)) { error = "--seed needs a whole number 0-2147483647, not '" + std::string(v) + "'"; return false; }
            o.seed = static_cast<std::uint64_t>(n);
        } else if (a == "--fps") {
            if (!value(v)) return false;
            if (!ParseLong(v, 1, 1000, n)) { error = "--fps needs a frame rate 1-1000, not '" + std::string(v) + "'"; return false; }
            o.fps = static_cast<int>(n);
        } else if (a == "--seconds") {
            if (!value(v)) return false;
            double d = 0;
            if (!ParseDouble(v, 0, d)) { error = "--seconds needs a number of seconds, not '" + std::string(v) + "'"; return false; }
            o.seconds = d;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!ParseLong(v, 0, 1000000000L, n)) { error = "--frames needs a frame count, not '" + std::string(v) + "'"; return false; }
            o.frames = n;
        } else if (a == "--size") {
            if (!value(v)) return false;
            const std::size_t x = v.find('x');
            long w = 0, h = 0;
            // For "1080x1920" x is 4, giving 1080 and 1920. A missing side is an empty string and
            // a second x stays in the height's text; ParseLong refuses both.
            if (x == std::string_view::npos || !ParseLong(v.substr(0, x), 16, 8192, w) || !ParseLong(v.substr(x + 1), 16, 8192, h)) {
                error = "--size needs WIDTHxHEIGHT in pixels (16-8192), not '" + std::string(v) + "'";
                return false;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
            o.sizeGiven = true;
        } else if (a == "--ads") {
            if (!value(v)) return false;
            if (v != "ready" && v != "none" && v != "fail") { error = "--ads takes ready, none or fail, not '" + std::string(v) + "'"; return false; }
            o.ads = v;
        } else if (a == "--store") {
            if (!value(v)) return false;
            if (v != "accept" && v != "decline" && v != "offline") { error = "--store takes accept, decline or offline, not '" + std::string(v) + "'"; return false; }
            o.store = v;
        } else {
            error = "unknown argument '" + std::string(a) + "'";
            return false;
        }
    }
    // Tests whether each was given, not its value: --seconds 0 with --frames 0 is refused too.
    if (o.seconds && o.frames) {
        error = "--seconds and --frames cannot be given together";
        return false;
    }
    return true;
}

}  // namespace drelk
