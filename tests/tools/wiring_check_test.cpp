// The content checker's wiring check: the shipped content passes; a copy with one link or one
// binding taken away, or one allow-list entry dropped, fails and names the file, object,
// component and field (or operation); and the allow-list reads as written.
#include "tools/wiring_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace drelk {
namespace {

namespace fs = std::filesystem;

// Adjacent string literals join at compile time, so DRELK_SOURCE_DIR must be defined as a quoted
// string. The test reads from this folder and edits copies of it.
const fs::path kContent = DRELK_SOURCE_DIR "/content";

// Binary mode keeps line ends as they are, so Edit can write back what it read with one span
// changed. A file that cannot be opened reads as an empty string, which Edit then reports as a
// missing anchor.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct CheckRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the built checker through the shell with its two streams sent to files. `scratch` must
// exist already, because the shell opens both redirect targets before the checker starts.
CheckRun ContentCheck(const fs::path& content, const fs::path& scratch) {
    const fs::path out = scratch / "out.txt", err = scratch / "err.txt";
    const std::string cmd = std::string(DRELK_BIN_DIR) + "/drelk-content-check " + content.string() + " >" +
                            out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    CheckRun r;
    // std::system returns a wait status, not the exit code itself. A run ended by a signal becomes
    // -1, which matches neither the 0 nor the 1 the cases expect.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Read(out);
    r.err = Read(err);
    return r;
}

// Replaces the first `from` after `anchor` in `file` (the text must be there); an empty `from`
// stands for the JSON object that follows the anchor, braces and all.
bool Edit(const fs::path& file, const std::string& anchor, const std::string& from, const std::string& to) {
    std::string text = Read(file);
    const std::size_t a = text.find(anchor);
    if (a == std::string::npos) return false;
    // The search starts at the anchor itself, so `from` may lie inside it: the achievements case
    // anchors on the whole "op" pair and replaces its value alone. With an empty `from` this finds
    // the anchor's own position, and the block below overwrites it.
    std::size_t at = text.find(from, a), length = from.size();
    if (from.empty()) {
        at = text.find('{', a);
        const std::size_t end = text.find('}', at);  // a reference: no nested braces
        if (at == std::string::npos || end == std::string::npos) return false;
        length = end + 1 - at;
    }
    if (at == std::string::npos) return false;
    text.replace(at, length, to);
    // The temporary stream is flushed and closed at the end of this statement, before the
    // checker's process opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return true;
}

TEST(WiringCheck, PassesOnTheShippedContentAndNamesWhatACopyLosesOtherwise) {
    struct Case {
        const char* what;
        const char* file;  // in the content copy ("" for none)
        const char* anchor;
        const char* from;
        const char* to;
        const char* named;  // what the failure must say ("" for a pass)
    } cases[] = {
        {"the shipped content", "", "", "", "", ""},
        {"the game-over menu loses its character-gift button", "templates/pages.json", "\"unlockItem\"", "", "null",
         "templates/pages.json: object '/GameOverPage': field 'UIGameOver.unlockItem': left unlinked"},
        {"the boss loses its health bar (its copies in the levels with it)", "templates/enemies.json", "\"healthBar\"",
         "", "null", "templates/enemies.json: object '/EnemyBoss': field 'EnemyView.healthBar': left unlinked"},
        {"the achievements button binds nothing", "templates/pages.json", "\"op\": \"Achievements\"",
         "\"Achievements\"", "\"PlayButtonSound\"",
         "component 'UIButton': operation 'Achievements': no content binds it"},
        {"an allow-list entry is dropped", "wiring_allow.txt", "unused CoinView.onTaken@/Coin",
         "unused CoinView.onTaken@/Coin", "# gone",
         "templates/effects.json: object '/Coin': field 'CoinView.onTaken': no handler"},
    };
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("drelk-wiring-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting each case from a fresh copy keeps one case's edit out of the next, which the
        // count of one unconnected part relies on. It also clears the way for fs::copy, which
        // refuses to overwrite existing files by default.
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        const fs::path copy = scratch / "content";
        fs::copy(kContent, copy, fs::copy_options::recursive);
        // ASSERT rather than EXPECT: if the edit finds nothing to change, the copy is still whole
        // and running the checker on it would prove nothing about the loss.
        if (*c.file) { ASSERT_TRUE(Edit(copy / c.file, c.anchor, c.from, c.to)) << "the shipped content has changed"; }
        const CheckRun r = ContentCheck(copy, scratch);
        if (!*c.named) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_NE(r.out.find("wiring check: every link and operation is wired or allowed"), std::string::npos)
                << r.out;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("1 unconnected part of the content"), std::string::npos) << "only the one loss: " << r.err;
    }
    fs::remove_all(scratch);
}

TEST(WiringCheck, TheAllowListCoversWhatItNamesAndSaysWhatItNoLongerNeeds) {
    const std::string list =
        "# a comment\n"
        "\n"
        "unused A.x,y@/Root/One,/Root/Two* left open\n"
        "code A.op,B.op,other called by code\n"
        "to-be-bound C.link a change binds it\n";
    std::vector<WiringAllowEntry> allow;
    std::string error;
    ASSERT_TRUE(ParseWiringAllowList(list, "allow.txt", allow, error)) << error;
    ASSERT_EQ(allow.size(), 8u);  // 2 members x 2 objects, 3 operations, 1 link
    EXPECT_EQ(allow[4].component, "A");
    EXPECT_EQ(allow[5].component, "B");
    EXPECT_EQ(allow[6].component, "B") << "a member after Other.member belongs to Other";
    EXPECT_EQ(allow[6].member, "other");
    EXPECT_EQ(allow[7].line, 5);

    auto field = [](std::string component, std::string member, std::string object) {
        WiringFinding f;
        f.file = "templates/t.json";
        f.component = std::move(component);
        f.member = std::move(member);
        f.object = std::move(object);
        f.problem = "left unlinked";
        return f;
    };
    WiringFinding op;
    op.isOperation = true;
    op.component = "B";
    op.member = "op";
    const std::vector<WiringFinding> found = {
        field("A", "x", "/Root/One"),         // the exact object
        field("A", "y", "/Root/Two/Deeper"),  // under the prefix
        field("A", "x", "/Root/Three"),       // not listed there
        field("C", "link", "/Anywhere"),      // no object: every object
        op,
    };
    const WiringReport r = CompareWithAllowList(found, allow);
    ASSERT_EQ(r.unlisted.size(), 1u);
    EXPECT_EQ(r.unlisted[0].Format(), "templates/t.json: object '/Root/Three': field 'A.x': left unlinked");
    std::vector<std::string> unneeded;
    for (const WiringAllowEntry& e : r.unneeded) unneeded.push_back(e.component + "." + e.member + "@" + e.object);
    // Of the eight entries four match a finding: A.x on One, A.y under Two, B.op and C.link. The
    // other four come back here, so a pair made by combining members with objects is judged by
    // itself.
    EXPECT_EQ(unneeded, (std::vector<std::string>{"A.x@/Root/Two*", "A.y@/Root/One", "A.op@", "B.other@"}));

    struct Bad {
        const char* line;
        const char* says;
    } bad[] = {
        {"maybe A.x why", "allow.txt:1: status 'maybe'"},
        {"unused A why", "is not Component.member"},
        {"unused A.x", "no reason given"},
        {"code A.x,,y why", "an empty member"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.line);
        std::vector<WiringAllowEntry> none;
        std::string why;
        EXPECT_FALSE(ParseWiringAllowList(b.line, "allow.txt", none, why));
        EXPECT_NE(why.find(b.says), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace drelk
