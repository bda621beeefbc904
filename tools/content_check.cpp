// Loads every content file the way the game does and reports each fault with its file, object
// path and field, then checks what the content leaves unconnected (tools/wiring_check.h, against
// CONTENT_DIR/wiring_allow.txt; skipped for a folder without one, which is not the game's). Exit 0: all good; 1: content refused or a link or binding
// missing; 2: bad arguments.
//   drelk-content-check [CONTENT_DIR]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "tools/wiring_check.h"
#include "platform/engine/log.h"

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: drelk-content-check [CONTENT_DIR]\n");
        return 2;
    }
    const std::string dir = argc == 2 ? argv[1] : drelk::DefaultContentDir(argv[0]);
    drelk::Session session;
    session.SetSoundsRenderedAtLoad(true);  // a sound too loud or silent is a content fault
    session.SetTemplatesBuiltAtLoad(true);  // a faulty field in any level is a content fault
    std::vector<std::string> errors;
    // The game's own load path: what the game refuses, the check refuses.
    if (!session.LoadGameContent(dir, errors)) {
        std::fprintf(stderr, "content check: %s refused (%zu fault%s):\n", dir.c_str(), errors.size(), errors.size() == 1 ? "" : "s");
        for (const std::string& e : errors) std::fprintf(stderr, "  %s\n", e.c_str());
        return 1;
    }
    // Build scene 0 for real and run a few frames, so faults that only show when the scene's
    // components start are caught too.
    const std::size_t errorsBefore = [] {
        std::size_t n = 0;
        for (const drelk::LogLine& l : drelk::LogRing::Lines()) n += l.level == drelk::LogLevel::Error;
        return n;
    }();
    {
        session.StartScene();
        const std::vector<std::string> missing = session.CheckSceneReferences();
        if (!missing.empty()) {
            std::fprintf(stderr, "content check: scene 0 names what the content lacks:\n");
            for (const std::string& m : missing) std::fprintf(stderr, "  %s\n", m.c_str());
            return 1;
        }
        // What the content leaves unconnected, before play changes anything. The check belongs to a
        // game's content, which names what it leaves open on purpose; a folder without that list
        // (a test scene) is not the game, and says so.
        if (std::filesystem::exists(std::filesystem::path(dir) / "wiring_allow.txt")) {
            if (RunWiringCheck(session.world(), dir, stdout, stderr) != 0) return 1;
        } else {
            std::printf("wiring check: skipped, %s has no wiring_allow.txt (not the game's content)\n", dir.c_str());
        }
        for (int i = 0; i < 30; ++i) session.Frame(1.0f / 60);
    }
    std::size_t errorsAfter = 0;
    for (const drelk::LogLine& l : drelk::LogRing::Lines()) errorsAfter += l.level == drelk::LogLevel::Error;
    if (errorsAfter > errorsBefore) {
        std::fprintf(stderr, "content check: scene 0 logged %zu error line(s) in its first frames\n", errorsAfter - errorsBefore);
        return 1;
    }
    const auto files = session.content().files();
    std::printf("content check: %zu file%s in %s loaded cleanly\n", files.size(), files.size() == 1 ? "" : "s", dir.c_str());
    return 0;
}
