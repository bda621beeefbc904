// Images named in content are read from the content folder, whatever the working directory
// is, and a material set up by content keeps its texture scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/image.h"
#include "engine/render/png.h"
#include "platform/engine/log.h"
#include "platform/render_assets.h"
#include "support/temp_path.h"

namespace drelk::test {
namespace {

class TextureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        world.MakeCurrent();
        LogRing::Clear();
        LogRing::SetEchoToStderr(false);
        folder = test::TestTempPath("texture_folder");
        std::filesystem::create_directories(folder / "textures");
        // 4 × 2: a left column of red, the rest grey.
        std::vector<std::uint8_t> px;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                const std::uint8_t g = x == 0 ? 0 : 200;
                px.insert(px.end(), {static_cast<std::uint8_t>(x == 0 ? 255 : 200), g, g, 255});
            }
        ASSERT_TRUE(WritePng((folder / "textures" / "tiles.png").string(), 4, 2, px));
    }
    void TearDown() override {
        SetTextureFolder("");
        std::filesystem::remove_all(folder);
    }

    World world;
    std::filesystem::path folder;
};

TEST_F(TextureFolder, RelativePathsJoinTheFolderAndOthersStayAsGiven) {
    struct Case {
        const char* folder;
        const char* path;
        const char* read;
    } cases[] = {
        {"", "textures/a.png", "textures/a.png"},
        {"/game/content", "textures/a.png", "/game/content/textures/a.png"},
        {"/game/content/", "textures/a.png", "/game/content/textures/a.png"},
        {"content", "textures/a.png", "content/textures/a.png"},
        {"/game/content", "/elsewhere/a.png", "/elsewhere/a.png"},
        {"/game/content", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.path);
        SetTextureFolder(c.folder);
        EXPECT_EQ(TexturePath(c.path), c.read);
    }
}

TEST_F(TextureFolder, AContentMaterialLoadsItsImageFromTheFolderWithItsScale) {
    SetTextureFolder(folder.string());
    GameObject* g = world.NewObject("Materials");
    auto* asset = g->AddComponent<MaterialAsset>();
    asset->name = "Walls";
    asset->texture = "textures/tiles.png";
    asset->mainTextureScale = {0.5f, 0.25f};
    world.Activate(*g);

    const std::shared_ptr<Material> m = Material::Shared("Walls");
    ASSERT_NE(m->mainTexture, nullptr) << "the image was looked for outside the content folder";
    EXPECT_EQ(m->mainTexture->width, 4);
    EXPECT_EQ(m->mainTexture->height, 2);
    EXPECT_EQ(m->mainTexture->wrap, Texture::Wrap::Repeat);  // tiles across big boxes
    EXPECT_EQ(m->mainTexture->GetPixel(0, 0), Color(1, 0, 0, 1));
    EXPECT_EQ(m->mainTextureScale, Vector2(0.5f, 0.25f));
    // The same name later (an environment swapping textures) is the same cached image.
    EXPECT_EQ(Texture::Load("textures/tiles.png"), m->mainTexture);
}

TEST_F(TextureFolder, WithoutTheFolderARelativeImageIsMissingAndSaysSo) {
    // The working directory of a test run has no textures/ folder of ours.
    ASSERT_FALSE(std::filesystem::exists("textures/tiles.png"));
    EXPECT_EQ(Texture::Load("textures/tiles.png"), nullptr);
    bool logged = false;
    for (const LogLine& l : LogRing::Lines())
        logged |= l.level == LogLevel::Error && l.text.find("textures/tiles.png") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace drelk::test
