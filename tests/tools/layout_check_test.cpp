// The layout check over the shipped content: every page and dialog is clean at each phone shape;
// and a copy of the content with one fault put in (a button moved onto another, a row moved
// under the banner strip) fails at the moment that shows it, naming what is wrong.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/layout_check.h"

namespace drelk {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Runs the layout check and reads its problem list in two ways. The parameterized test takes one
// screen shape per run and expects an empty list for the content folder. The other test edits
// template JSON through Find and Place in a scratch copy, so each case has to copy, edit and write
// back before the check loads the folder. Both print the list through Lines when an expectation
// fails.
std::string Lines(const std::vector<LayoutProblem>& problems) {
    std::string out;
    for (const LayoutProblem& p : problems) out += p.moment + " @ " + p.shape + ": " + p.text + "\n";
    return out;
}

class ShippedLayout : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedLayout, EveryPageAndDialogIsClean) {
    LayoutCheckOptions o;
    o.contentDir = DRELK_SOURCE_DIR "/content";
    o.shapes = {GetParam()};
    std::vector<LayoutProblem> problems;
    std::string error;
    // Stops here when the check could not run, since a list left empty by a failed run would pass
    // as a clean layout.
    ASSERT_TRUE(RunLayoutCheck(o, problems, error)) << error;
    EXPECT_TRUE(problems.empty()) << Lines(problems);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShippedLayout, ::testing::Values("9:16", "9:19.5", "9:21", "3:4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "9:19.5" becomes Shape_9_19_5.
                             for (const char c : info.param) n += (c == ':' || c == '.') ? '_' : c;
                             return "Shape_" + n;
                         });

// Finds the object at `path` (names from a template's root) in a templates file.
json* Find(json& file, const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    for (std::string p; std::getline(ss, p, '/');) parts.push_back(p);
    json* cur = nullptr;
    for (json& t : file["templates"])
        if (t.value("name", "") == parts[0]) cur = &t;
    // The first part chose the template; each later part steps down one level of children. A name
    // that isn't there sets cur to null, which ends the loop and is what the caller gets.
    for (std::size_t i = 1; cur && i < parts.size(); ++i) {
        json* next = nullptr;
        // On an object without "children", [] adds a null entry; looping over null does nothing,
        // so next stays null.
        for (json& c : (*cur)["children"])
            if (c.value("name", "") == parts[i]) next = &c;
        cur = next;
    }
    return cur;
}

void Place(json& file, const std::string& path, double x, double y) {
    json* o = Find(file, path);
    ASSERT_NE(o, nullptr) << path;
    for (json& c : (*o)["components"])
        if (c["type"] == "RectTransform") c["anchoredPosition"] = {x, y};
}

TEST(LayoutCheck, FailsOnACopyOfTheContentWithOneFaultPutIn) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void(json&)> fault;
        const char* moment;
        std::vector<std::string> want;  // all of these in one problem line
    } const cases[] = {
        {"the results' home button moved onto the shop button", "pages.json",
         [](json& f) { Place(f, "GameOverPage/Menu/HomeButton", 0, 60); }, "won",
         {"buttons", "HomeButton", "ShopButton", "overlap"}},
        {"the shop's bottom row moved down under the banner strip", "shop.json",
         [](json& f) { Place(f, "PurchasePage/BottomRow", 0, 40); }, "shop",
         {"RestoreButton", "cut off by the banner strip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The process id keeps simultaneous runs apart, but the cases here share one path, so it
        // is emptied before each copy.
        const fs::path dir = fs::temp_directory_path() / ("drelk-layout-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::copy(DRELK_SOURCE_DIR "/content", dir, fs::copy_options::recursive);
        const fs::path file = dir / "templates" / c.file;
        json content = json::parse(std::ifstream(file));
        c.fault(content);
        // The temporary stream closes at the end of this statement, so the edited file is fully
        // written before the check reads it.
        std::ofstream(file) << content.dump(1);

        LayoutCheckOptions o;
        o.contentDir = dir.string();
        o.shapes = {"9:16"};
        o.moments = {c.moment};
        std::vector<LayoutProblem> problems;
        std::string error;
        ASSERT_TRUE(RunLayoutCheck(o, problems, error)) << error;
        bool found = false;
        for (const LayoutProblem& p : problems) {
            // Starts from the moment and then requires each wanted word, so words spread over two
            // problems don't count as a match.
            bool all = p.moment == c.moment;
            for (const std::string& w : c.want) all = all && p.text.find(w) != std::string::npos;
            found = found || all;
        }
        EXPECT_TRUE(found) << Lines(problems);
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace drelk
