// Opens every page and dialog of the game at each phone shape and fails when the screen is not
// clean (tools/layout_check.h says what counts); writes one contact sheet per shape. Exit 0:
// every screen clean; 1: problems (listed on stdout); 2: bad arguments, content that cannot be
// read, a moment that cannot be reached, or no off-screen GL for the sheets.
//   drelk-layout-check [--content DIR] [--sheets DIR] [--shape 9:16] [--moment NAME]
//     --content DIR   the content folder (default: the shipped one)
//     --sheets DIR    write layout_9x16.png ... there (default: no pictures)
//     --frames DIR    also each moment's full-size picture there (with --sheets)
//     --shape S       only that shape (repeatable): 9:16, 9:19.5, 9:21, 3:4
//     --moment NAME   only that moment (repeatable); --list prints the names
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/engine/log.h"
#include "tools/layout_check.h"

int main(int argc, char** argv) {
    using namespace drelk;
    LayoutCheckOptions options;
    const char* usage = "usage: drelk-layout-check [--content DIR] [--sheets DIR] [--frames DIR] [--shape S] [--moment NAME] [--list]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--list") {
            for (const std::string& m : LayoutMoments()) std::printf("%s\n", m.c_str());
            return 0;
        } else if (a == "--content" && hasValue) {
            options.contentDir = argv[++i];
        } else if (a == "--sheets" && hasValue) {
            options.sheetDir = argv[++i];
        } else if (a == "--frames" && hasValue) {
            options.frameDir = argv[++i];
        } else if (a == "--shape" && hasValue) {
            options.shapes.push_back(argv[++i]);
        } else if (a == "--moment" && hasValue) {
            options.moments.push_back(argv[++i]);
        } else {
            std::fprintf(stderr, "drelk-layout-check: bad argument %s\n%s", a.c_str(), usage);
            return 2;
        }
    }
    if (options.contentDir.empty()) options.contentDir = DefaultContentDir(argv[0]);
    for (const std::string& dir : {options.sheetDir, options.frameDir}) {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
    }
    // The game's own log lines would drown the report.
    LogRing::SetEchoToStderr(false);
    std::vector<LayoutProblem> problems;
    std::string error;
    if (!RunLayoutCheck(options, problems, error)) {
        std::fprintf(stderr, "drelk-layout-check: %s\n", error.c_str());
        return 2;
    }
    for (const LayoutProblem& p : problems) std::printf("%s @ %s: %s\n", p.moment.c_str(), p.shape.c_str(), p.text.c_str());
    if (!options.sheetDir.empty()) std::printf("contact sheets in %s\n", options.sheetDir.c_str());
    std::printf("%zu layout problem(s)\n", problems.size());
    return problems.empty() ? 0 : 1;
}
