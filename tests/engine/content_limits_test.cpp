// Hostile content: shapes and values that once crashed, hung or quietly broke the game are refused
// at load with the file, object path and field named (depth, templates that lead back to
// themselves, counts beyond their range, numbers beyond the float range, control characters in
// names), and the content folder is read without surprises (links, FIFOs, "/", broken images).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <map>
#include <string>

#include "app/session.h"
#include "engine/content/loader.h"
#include "engine/render/image.h"
#include "engine/render/png.h"
#include "engine_fixture.h"

namespace drelk::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// `n` objects, each the only child of the one before, named "N".
std::string Nested(int n) {
    // `open` and `close` grow in step, so the brackets balance: for n = 2 the result is {"name":
    // "N", "children": [{"name": "N", "children": []}]}. A loop builds it, so a depth of 12,000
    // costs no stack here, and n = 0 gives an empty string.
    std::string open, close;
    for (int i = 0; i < n; ++i) {
        open += R"({"name": "N", "children": [)";
        close += "]}";
    }
    return open + close;
}

// The text is spliced in unescaped and unchecked, so a caller can pass one object, several with
// commas between them, or deliberately bad values.
std::string SceneOf(const std::string& objects) { return R"({"index": 0, "objects": [)" + objects + "]}"; }

class ContentLimits : public EngineTest {
protected:
    // The cases name ObjectPool, ParticleSystem and other component types. They must be registered
    // before a load, or the loader would refuse them as unknown types before it reached the fault
    // under test.
    ContentLimits() { RegisterAllTypes(); }
};

// Each row is loaded into a world of its own. The first error is compared piece by piece with the
// row, and then the world is checked to be empty.
TEST_F(ContentLimits, HostileShapesAndValuesAreRefusedByName) {
    struct Case {
        const char* kind;
        std::map<std::string, std::string> files;
        const char* file;
        // A string rather than a literal, because the paths of the deeply nested rows are computed
        // below.
        std::string objectPath;
        const char* field;
        const char* says;
    };
    std::string deepPath, deeperPath;
    // The expected path has 64 names although the scene nests 65: the error is reported on the
    // 64th object, whose "children" would start the 65th level.
    for (int i = 0; i < 64; ++i) deepPath += "/N";
    std::string chain;  // 30 nested objects around a copy of a template 40 deep
    // Neither part breaks the limit alone. 30 objects stand above the copy and the template is 40
    // deep, so the copy would reach level 70, and the fault can be found only by adding the two.
    for (int i = 0; i < 30; ++i) {
        chain += R"({"name": "N", "children": [)";
        deeperPath += "/N";
    }
    // The copy's own name, not the template's, ends the expected path: 30 times "/N", then
    // "/Deep".
    chain += R"({"name": "Deep", "template": "Tall"})";
    for (int i = 0; i < 30; ++i) chain += "]}";
    std::string tall = Nested(40);
    // find() returns the first match, so just the outermost object is renamed and becomes the
    // template's name. The 3 counts the quotes of "N" as well.
    tall.replace(tall.find("\"N\""), 3, "\"Tall\"");
    const std::string pool = R"({"templates": [{"name": "Pool", "components": [{"type": "ObjectPool",
        "prefabs": [{"template": "Pool"}]}]}]})";
    // The second link sits in Gun's child Barrel, so the cycle is found only if the search goes
    // through a template's descendants and not just its root.
    const std::string loop = R"({"templates": [
        {"name": "Bullet", "components": [{"type": "ObjectPool", "prefabs": [{"template": "Gun"}]}]},
        {"name": "Gun", "children": [{"name": "Barrel", "components": [{"type": "ObjectPool",
            "prefabs": [{"template": "Bullet"}]}]}]}]})";
    // The first two rows meet different limits. 12,000 objects put the JSON brackets far beyond
    // 256 levels, and that error has no object path. 65 objects make 2 + 2 * 65 = 132 levels,
    // which passes that limit and reaches the one on objects.
    const Case cases[] = {
        // 12,000 nested children once overflowed the stack of the recursive build.
        {"children nested 12,000 deep", {{"scenes/s.json", SceneOf(Nested(12000))}}, "scenes/s.json", "", "",
         "nested more than 256 levels deep"},
        {"children nested 65 deep", {{"scenes/s.json", SceneOf(Nested(65))}}, "scenes/s.json", deepPath, "children",
         "objects nest more than 64 deep"},
        {"a copy of a tall template placed deep",
         {{"templates/t.json", R"({"templates": [)" + tall + "]}"}, {"scenes/s.json", SceneOf(chain)}},
         "scenes/s.json", deeperPath + "/Deep", "template", "a copy of 'Tall' here nests objects more than 64 deep"},
        // A pool that makes copies of its own template copied itself until the game crashed.
        {"a template's pool names the template", {{"templates/t.json", pool}}, "templates/t.json", "/Pool",
         "ObjectPool.prefabs", "template 'Pool' leads back to itself (Pool -> Pool)"},
        {"two templates name each other", {{"templates/t.json", loop}}, "templates/t.json", "/Bullet",
         "ObjectPool.prefabs", "(Bullet -> Gun -> Bullet)"},
        {"a pool whose prefab holds the pool", {{"scenes/s.json", SceneOf(R"({"name": "Rack", "children": [{"name": "P",
             "components": [{"type": "ObjectPool", "prefabs": [{"ref": "Rack"}]}]}]})")}},
         "scenes/s.json", "/Rack/P", "ObjectPool.prefabs", "names its own object or one that holds it"},
        // 2000000000 preloaded copies once took 7.6 GB before the abort.
        {"a pool's preload count", {{"scenes/s.json", SceneOf(R"({"name": "P", "components": [{"type": "ObjectPool",
             "noOfPreloadObjects": 2000000000}]})")}},
         "scenes/s.json", "/P", "ObjectPool.noOfPreloadObjects", "must be from 0 to 500, not 2000000000"},
        {"a particle count", {{"scenes/s.json", SceneOf(R"({"name": "Fx", "components": [{"type": "ParticleSystem",
             "maxParticles": 100000000}]})")}},
         "scenes/s.json", "/Fx", "ParticleSystem.maxParticles", "must be from 0 to 10000"},
        {"a burst count in a list", {{"scenes/s.json", SceneOf(R"({"name": "Fx", "components": [{"type": "ParticleSystem",
             "bursts": [[0, 5], [0.5, 1e9]]}]})")}},
         "scenes/s.json", "/Fx", "ParticleSystem.bursts", "not 1000000000"},
        {"a mesh's segments", {{"scenes/s.json", SceneOf(R"({"name": "Ball", "components": [{"type": "MeshRenderer",
             "model": "sphere", "segments": -4}]})")}},
         "scenes/s.json", "/Ball", "MeshRenderer.segments", "must be from 3 to 256, not -4"},
        // Floats beyond the float range once loaded as infinity.
        {"a float field beyond the float range", {{"scenes/s.json", SceneOf(R"({"name": "Fx", "components": [{"type": "ParticleSystem",
             "startSpeed": 1e39}]})")}},
         "scenes/s.json", "/Fx", "ParticleSystem.startSpeed", "the number 1e+39 is beyond the float range"},
        {"a scale beyond the float range", {{"scenes/s.json", SceneOf(R"({"name": "Big", "scale": [1, -1e39, 1]})")}},
         "scenes/s.json", "/Big", "scale", "the number -1e+39 is beyond the float range"},
        // A NUL in a name once cut the printed error short.
        {"a NUL in an object name", {{"scenes/s.json", SceneOf(R"({"name": "Ca\u0000t"})")}}, "scenes/s.json", "",
         "name", "a name cannot hold control characters (it holds \\u0000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh world for each row, so the template and object counts at the end of the loop can
        // come from this row alone.
        World w;
        w.MakeCurrent();
        Content loader;
        EXPECT_FALSE(loader.LoadFiles(w, c.files));
        // ASSERT, because front() on an empty list is undefined behaviour.
        ASSERT_FALSE(loader.errors().empty());
        // The number of errors is not checked here, so a row may cause further ones; the first
        // must be the one described.
        const ContentError& e = loader.errors().front();
        EXPECT_EQ(e.file, c.file);
        EXPECT_EQ(e.objectPath, c.objectPath);
        EXPECT_EQ(e.field, c.field);
        EXPECT_THAT(e.message, HasSubstr(c.says));
        const std::string shown = e.Format();
        // std::string::find looks through the whole string, past a NUL where printing it as a C
        // string would stop.
        EXPECT_EQ(shown.find('\0'), std::string::npos) << "the printed line holds no NUL";
        EXPECT_THAT(shown, HasSubstr(c.says));
        // This holds for good parts of the input too: in the row with the tall template the
        // template file is sound, yet the fault in the scene takes the template away as well.
        EXPECT_TRUE(w.templates().empty());
        EXPECT_EQ(w.objectCount(), 0u);
    }
    // Each `w` was destroyed at the end of its pass, so the fixture's world has to become the
    // current one again.
    world.MakeCurrent();
}

// A plain reference field, so that a template can point at its own root by something other than a
// pool's prefab list.
class LimitsAim : public Component {
    DRELK_COMPONENT(LimitsAim, Component)
public:
    Ref<GameObject> target;
    // The name given here is the key that the JSON below uses.
    static void Describe(TypeBuilder<LimitsAim>& t) { t.Field("target", &LimitsAim::target); }
};

// The other side of the test above: the same limits, approached from within.
TEST_F(ContentLimits, ValuesAtTheirLimitsAndReferencesToOwnObjectsStillLoad) {
    // 64 deep, counts at the top of their ranges, the largest float, a template that names
    // another one and one that points at its own root by path (remapped to the copy, never
    // copied) all load.
    Registry::Global().AddTypes<LimitsAim>();
    // 500 and 10000 are the upper ends of the ranges quoted in the refusals above, so both ends
    // count as inside. 3.4e38 still fits, as the greatest float is about 3.4028e38, and 64 levels
    // is one less than the refused 65.
    const std::map<std::string, std::string> files = {
        {"templates/t.json", R"({"templates": [
            {"name": "Pool", "components": [{"type": "ObjectPool", "noOfPreloadObjects": 500, "autoPreload": false,
              "prefabs": [{"template": "Shot"}]}]},
            {"name": "Shot", "components": [{"type": "ParticleSystem", "maxParticles": 10000, "startSpeed": 3.4e38,
              "playOnAwake": false}, {"type": "LimitsAim", "target": {"ref": "Shot"}}]}]})"},
        {"scenes/s.json", SceneOf(Nested(64))}};
    Content loader;
    // The streamed text is evaluated only when the assertion fails, so front() is not called on
    // the empty list of a good load.
    ASSERT_TRUE(loader.LoadFiles(world, files)) << loader.errors().front().Format();
    ASSERT_NE(loader.Template("Pool"), nullptr);
    EXPECT_NE(loader.Template("Shot"), nullptr);
}

// --- the content folder on disk ------------------------------------------------------------

class ContentFolder : public ContentLimits {
protected:
    ContentFolder() {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("drelk-content-limits-" + std::to_string(::getpid()));
        // Text is appended to the path instead of joining with "/", which makes this a sibling of
        // the content folder and not a part of it.
        outside = dir.string() + "-outside";
        // Leftovers of an earlier run with the same process id must go first, since making a link
        // or a FIFO fails when the name is taken.
        fs::remove_all(dir);
        fs::remove_all(outside);
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
        fs::create_directories(outside);
        // A sound scene in place from the start, so that a fault added by a test is the only one
        // in the folder.
        Write(dir / "scenes/scene0.json", SceneOf(R"({"name": "Root"})"));
    }
    ~ContentFolder() override {
        // remove_all deletes a symbolic link itself and does not follow it, so the outside folder
        // needs its own call.
        fs::remove_all(dir);
        fs::remove_all(outside);
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next load reads it. An existing file is replaced.
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string Png(const fs::path& p, int w, int h) {
        // Four bytes a pixel, each 200. The cast comes first so that the product is computed in
        // size_t. EXPECT is used because ASSERT does not compile in a function that returns a
        // value.
        EXPECT_TRUE(WritePng(p.string(), w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 200)));
        return p.string();
    }

    fs::path dir, outside;
    // One loader serves several loads in a test. The checks for exactly one error therefore also
    // show that a load drops the errors of the load before.
    Content loader;
};

TEST_F(ContentFolder, LinksFifosAndTheRootFolderAreNamedFaultsNeverAnAbort) {
    struct Case {
        const char* kind;
        // Receives the content folder and plants the fault in it.
        std::function<void(const fs::path&)> make;
        const char* file;
        const char* says;
    };
    // A relative link target is resolved from the link's own folder, so loop.json leads to itself,
    // and gone.json is a name that nobody creates.
    const Case cases[] = {
        {"a link in a loop", [](const fs::path& d) { fs::create_symlink("loop.json", d / "templates/loop.json"); },
         "templates/loop.json", "is a link in a loop"},
        {"a link that leads nowhere", [](const fs::path& d) { fs::create_symlink("gone.json", d / "templates/x.json"); },
         "templates/x.json", "is a link that leads nowhere"},
        // Opening a FIFO would wait for a writer forever.
        {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "templates/pipe.json").c_str(), 0600), 0); },
         "templates/pipe.json", "is a FIFO, not a file"},
        {"a file that is too large",
         [](const fs::path& d) {
             // resize_file needs an existing file, so one byte is written first. 17 << 20 is
             // 17,825,792 bytes, above the 16,777,216 of 16 MB.
             std::ofstream(d / "templates/huge.json").put(' ');
             fs::resize_file(d / "templates/huge.json", 17u << 20);
         },
         "templates/huge.json", "is larger than 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Takes away the fault of the previous row; otherwise the next load would report two.
        fs::remove_all(dir / "templates");
        fs::create_directories(dir / "templates");
        c.make(dir);
        EXPECT_FALSE(loader.Load(world, dir.string()));
        ASSERT_EQ(loader.errors().size(), 1u);
        EXPECT_EQ(loader.errors()[0].file, c.file);
        EXPECT_THAT(loader.errors()[0].message, HasSubstr(c.says));
    }
    // "--content /" is not a content folder, and says so at once.
    EXPECT_FALSE(loader.Load(world, "/"));
    ASSERT_EQ(loader.errors().size(), 1u);
    EXPECT_THAT(loader.errors()[0].Format(), HasSubstr("not a content folder"));
}

TEST_F(ContentFolder, ATemplateFileLinkedFromOutsideLoadsUnderItsOwnName) {
    Write(fs::path(outside) / "props.json", R"({"templates": [{"name": "Crate"}]})");
    // The link lies inside the content folder while the file it leads to lies outside.
    fs::create_symlink(fs::path(outside) / "props.json", dir / "templates/props.json");
    ASSERT_TRUE(loader.Load(world, dir.string())) << loader.errors().front().Format();
    EXPECT_NE(loader.Template("Crate"), nullptr);
    // And a fault in it is that file's, not another's.
    Write(fs::path(outside) / "props.json", R"({"templates": [{"name": "Crate", "layer": 99}]})");
    // The target was rewritten in place, so the untouched link now leads to the faulty text.
    // Layers go from 0 to 31, which 99 exceeds.
    EXPECT_FALSE(loader.Load(world, dir.string()));
    ASSERT_EQ(loader.errors().size(), 1u);
    // The file is named by the link's place in the content folder, not by where the link leads.
    EXPECT_EQ(loader.errors()[0].file, "templates/props.json");
    EXPECT_EQ(loader.errors()[0].field, "layer");
}

TEST_F(ContentFolder, EveryImageThatContentNamesIsCheckedAtLoadWhicheverObjectNamesIt) {
    fs::create_directories(dir / "textures");
    Png(dir / "textures/good.png", 8, 8);
    // The correct eight signature bytes followed by plain text: it looks like a PNG at first and
    // fails when it is decoded.
    Write(dir / "textures/broken.png", "\x89PNG\r\n\x1a\nnot really");
    // A 16000x16000 picture would take a gigabyte once decoded: refused from its header.
    {
        // A real 1x1 PNG is the base, so that everything but the patched header is well formed and
        // the file stays tiny.
        std::string png = Png(dir / "textures/small.png", 1, 1);
        std::string bytes;
        std::ifstream in(png, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        // PNG stores integers with the highest byte first: 16000 is 0x3E80, written as 00 00 3E 80
        // by shifts of 24, 16, 8 and 0.
        const auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
        };
        // The signature takes 8 bytes, and the chunk's length and type 4 each, so the width starts
        // at byte 16 and the height at 20.
        put(16, 16000);  // IHDR width and height
        put(20, 16000);
        Write(dir / "textures/vast.png", bytes);
    }
    // Environments past the first were only met when a boss level was won.
    const auto scene = [](const std::string& fifth) {
        // The argument fills just the texture of Dusk, the last environment. The other objects
        // name a sound image, so the single error has to come from Dusk.
        return SceneOf(R"({"name": "Hub", "children": [{"name": "Environments", "children": [
            {"name": "Meadow", "components": [{"type": "EnvironmentProperty", "texture": "textures/good.png"}]},
            {"name": "Dunes", "components": [{"type": "EnvironmentProperty", "texture": "textures/good.png"}]},
            {"name": "Dusk", "components": [{"type": "EnvironmentProperty", "texture": ")" + fifth + R"("}]}]}]},
            {"name": "Mat", "components": [{"type": "MaterialAsset", "name": "World", "texture": "textures/good.png"}]})");
    };
    struct Case {
        const char* kind;
        std::string texture;
        const char* says;
    };
    // The images stay the same for all rows; each row rewrites just the scene that names one of
    // them.
    ASSERT_EQ(::mkfifo((dir / "textures/pipe.png").c_str(), 0600), 0);
    const Case cases[] = {
        {"a missing image", "textures/none.png", "'textures/none.png' does not exist"},
        {"a broken image", "textures/broken.png", "'textures/broken.png' cannot be decoded"},
        {"an image too large for a texture", "textures/vast.png", "is 16000x16000 pixels; textures are at most 4096x4096"},
        {"a FIFO where the image should be", "textures/pipe.png", "is a FIFO, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Write(dir / "scenes/scene0.json", scene(c.texture));
        EXPECT_FALSE(loader.Load(world, dir.string()));
        ASSERT_EQ(loader.errors().size(), 1u);
        const ContentError& e = loader.errors()[0];
        EXPECT_EQ(e.file, "scenes/scene0.json");
        EXPECT_EQ(e.objectPath, "/Hub/Environments/Dusk");
        EXPECT_EQ(e.field, "EnvironmentProperty.texture");
        EXPECT_THAT(e.message, HasSubstr(c.says));
    }
    // The broken, oversized and FIFO images are still in the folder, so this load also shows that
    // an image no object names does not refuse it.
    Write(dir / "scenes/scene0.json", scene("textures/good.png"));
    EXPECT_TRUE(loader.Load(world, dir.string())) << loader.errors().front().Format();
    // The game's own texture loading keeps the same limits.
    EXPECT_EQ(LoadTextureFile((dir / "textures/vast.png").string()), nullptr);
    // The call has to return at all: opening the FIFO for reading would block, as no one writes to
    // it.
    EXPECT_EQ(LoadTextureFile((dir / "textures/pipe.png").string()), nullptr);
    // The counterpart of the two nulls above: texture loading does work in this test, so those
    // came from the files.
    ASSERT_NE(LoadTextureFile((dir / "textures/good.png").string()), nullptr);
}

}  // namespace
}  // namespace drelk::test
