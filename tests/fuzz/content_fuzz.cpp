// Fuzzes the content loader with every component type the game registers: the input is one
// content file (a template file when it has a "templates" key, else scene 0), or a template file
// and a scene joined by a line "===", so scenes can copy and point into templates.
//
// The seeds include the shapes that once crashed or hung the game: children nested thousands
// deep, pools that copy their own template, counts of 2000000000, floats beyond the float range
// and a NUL in a name (tests/fuzz/regressions/content/ replays the worst of them).
//
// Besides not crashing, a load must keep its word: refused means at least one error naming one of
// the files and nothing left in the world; accepted means no errors and every template it
// defined can be found by name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/session.h"
#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "platform/engine/log.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "content loader broke its promise: %s (%s)\n", what, detail.c_str());
    std::abort();
}

std::map<std::string, std::string> FilesOf(const std::string& input) {
    static const std::string kSplit = "\n===\n";
    std::map<std::string, std::string> files;
    if (const auto at = input.find(kSplit); at != std::string::npos) {
        files["templates/fuzz.json"] = input.substr(0, at);
        files["scenes/fuzz.json"] = input.substr(at + kSplit.size());
    } else if (input.find("\"templates\"") != std::string::npos) {
        files["templates/fuzz.json"] = input;
    } else {
        files["scenes/fuzz.json"] = input;
    }
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    drelk::LogRing::SetEchoToStderr(false);
    drelk::RegisterAllTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using json = nlohmann::json;
    const std::map<std::string, std::string> files = FilesOf(std::string(reinterpret_cast<const char*>(data), size));

    drelk::World world;
    world.MakeCurrent();
    drelk::Content content;
    const bool loaded = content.LoadFiles(world, files);

    if (!loaded) {
        if (content.errors().empty()) Broken("refused without an error", "");
        for (const drelk::ContentError& e : content.errors()) {
            if (!files.count(e.file)) Broken("an error names no given file", e.Format());
            // Printed with %s: a NUL (from a name, say) would cut the line short.
            if (e.Format().find('\0') != std::string::npos) Broken("an error holds a NUL", e.Format());
        }
        if (!world.templates().empty()) Broken("a refused load left templates behind", "");
        if (content.HasScene(0)) Broken("a refused load kept a scene", "");
        return 0;
    }
    if (!content.errors().empty()) Broken("accepted with errors", content.errors().front().Format());
    for (const auto& [name, text] : files) {
        if (name.rfind("templates/", 0) != 0) continue;
        const json doc = json::parse(text, nullptr, false, /*ignore_comments=*/true);
        if (doc.is_discarded() || !doc.contains("templates")) Broken("accepted a template file it cannot read", name);
        for (const json& t : doc["templates"]) {
            std::string tname;
            if (t.contains("name") && t["name"].is_string()) tname = t["name"].get<std::string>();
            else if (t.contains("template") && t["template"].is_string()) tname = t["template"].get<std::string>();
            if (!content.Template(tname)) Broken("an accepted template cannot be found", tname);
        }
    }
    return 0;
}
