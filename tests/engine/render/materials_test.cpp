// Materials (shared assets, a renderer's own copy, named properties) and the render components
// as content sets them: a scene file with a camera, settings, named materials and procedural
// models draws what it says.
#include <algorithm>
#include <cmath>
#include <map>

#include "engine/content/loader.h"
#include "engine/render/register_render.h"
#include "engine/render/render_fixture.h"

namespace drelk::test {
namespace {

class Materials : public RenderTest {};

TEST_F(Materials, SharedByNameUntilARendererTakesItsOwnCopy) {
    const std::shared_ptr<Material> world1 = Material::Shared("World");
    EXPECT_EQ(Material::Shared("World"), world1);
    EXPECT_NE(Material::Shared("Other"), world1);

    MeshRenderer* a = MakeBox({}, {1, 1, 1}, world1);
    MeshRenderer* b = MakeBox({}, {1, 1, 1}, world1);
    world1->color = {0, 1, 0, 1};  // the environment's colour reaches both
    EXPECT_EQ(a->sharedMaterial()->color, Color(0, 1, 0, 1));
    EXPECT_EQ(b->sharedMaterial()->color, Color(0, 1, 0, 1));

    // A fade on one renderer works on its own copy: the other and the asset keep their colour.
    const std::shared_ptr<Material> own = a->material();
    EXPECT_NE(own, world1);
    EXPECT_EQ(a->material(), own);  // made once
    own->color.a = 0.3f;
    EXPECT_EQ(world1->color.a, 1.0f);
    EXPECT_EQ(b->sharedMaterial(), world1);
    // Giving it a shared material again ends the copy; asking again copies the new one.
    a->SetSharedMaterial(world1);
    EXPECT_EQ(a->sharedMaterial(), world1);
    EXPECT_NE(a->material(), world1);
}

TEST_F(Materials, NamedPropertiesAndShaderSwap) {
    Material m;
    EXPECT_EQ(m.shader(), Shader::Find("Standard"));
    EXPECT_FALSE(m.isTransparent());
    const int fill = Shader::PropertyToID("_Fill");
    EXPECT_EQ(Shader::PropertyToID("_Fill"), fill);
    EXPECT_FALSE(m.HasProperty("_Fill"));
    EXPECT_EQ(m.GetFloat(fill), 0.0f);
    m.SetFloat(fill, 0.4f);
    EXPECT_TRUE(m.HasProperty("_Fill"));
    EXPECT_EQ(m.GetFloat("_Fill"), 0.4f);
    m.SetColor("_Color", {1, 0, 0, 1});  // the main colour by name
    EXPECT_EQ(m.color, Color(1, 0, 0, 1));
    m.SetColor("_Tint", {0, 0, 1, 1});
    EXPECT_EQ(m.GetColor("_Tint"), Color(0, 0, 1, 1));
    auto tex = Texture::Create(1, 1);
    m.SetTexture("_MainTex", tex);
    EXPECT_EQ(m.mainTexture, tex);
    m.EnableKeyword("_ALPHABLEND_ON");
    m.EnableKeyword("_ALPHABLEND_ON");
    EXPECT_TRUE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
    m.DisableKeyword("_ALPHABLEND_ON");
    EXPECT_FALSE(m.IsKeywordEnabled("_ALPHABLEND_ON"));

    // The see-through swap and back: the old shader comes back with its opaque state.
    const Shader old = m.shader();
    m.SetShader(Shader::Find("Transparent"));
    EXPECT_TRUE(m.isTransparent());
    EXPECT_FALSE(m.zWrite());
    EXPECT_STREQ(m.shader().name(), "Transparent");
    m.SetShader(old);
    EXPECT_FALSE(m.isTransparent());
    EXPECT_FALSE(Shader::Find("NoSuchShader").valid());
}

// Content: the types as the app registers them, one scene with everything set from the file.
class ContentScene : public RenderTest {
protected:
    ContentScene() { RegisterRenderTypes(Registry::Global()); }

    bool Load(const char* scene) {
        Registry::Global().AddTypes<MeshFilter>();
        if (!content.LoadFiles(world, {{"scenes/scene0.json", scene}})) return false;
        content.InstallSceneBuilder(world);
        world.LoadNow(0);
        return true;
    }
    std::string Errors() const { return content.errors().empty() ? "" : content.errors().front().Format(); }

    Content content;
};

TEST_F(ContentScene, ModelsSettingsAndMaterialsFromAFile) {
    ASSERT_TRUE(Load(R"({"index": 0, "objects": [
        {"name": "Look", "components": [
            {"type": "SceneRenderSettings", "ambientLight": [1, 1, 1, 1], "fog": true,
             "fogColor": [0, 0, 0, 1], "fogStartDistance": 100, "fogEndDistance": 200},
            {"type": "MaterialAsset", "name": "Paint", "shader": "Unlit", "color": [1, 1, 0, 1]}]},
        {"name": "Camera", "tag": "MainCamera", "position": [0, 0, -5],
         "components": [{"type": "Camera", "fieldOfView": 40, "backgroundColor": [0, 0, 1, 1]}]},
        {"name": "Crate", "components": [
            {"type": "MeshRenderer", "model": "box", "size": [1, 1, 1], "color": [1, 0.5, 1, 1], "material": "Paint"}]},
        {"name": "Far", "position": [0, 0, 150], "components": [
            {"type": "MeshRenderer", "model": "box", "size": [400, 400, 0.01], "color": [1, 1, 1, 1]}]}
    ]})")) << Errors();
    const Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->fieldOfView, 40.0f);
    EXPECT_TRUE(RenderSettings::fog());
    const GameObject* crate = FindGameObject("Crate");
    ASSERT_NE(crate->GetComponent<MeshFilter>(), nullptr);
    EXPECT_EQ(crate->GetComponent<MeshFilter>()->mesh->triangleCount(), 12u);
    EXPECT_EQ(crate->GetComponent<MeshRenderer>()->sharedMaterial(), Material::Shared("Paint"));

    Draw();
    // The crate: vertex colour × the yellow material, unlit.
    EXPECT_TRUE(Near(Centre(), {1, 0.5f, 0, 1}));
    // Around it the far wall, 155 m away: 45 % of its white is left in the black fog.
    EXPECT_TRUE(Near(Pixel(2, 2), {0.45f, 0.45f, 0.45f, 1}));
}

// Rounded boxes from content: the box's size, bevels from "segments", the radius from
// "rounding" (or a quarter of the smallest side); parts written alike share one mesh, so a crowd
// of them draws in one batch.
TEST_F(ContentScene, RoundedBoxesKeepTheirSizeAndShareTheirMesh) {
    ASSERT_TRUE(Load(R"({"index": 0, "objects": [
        {"name": "Camera", "components": [{"type": "Camera"}]},
        {"name": "A", "components": [{"type": "MeshRenderer", "model": "roundbox", "size": [0.4, 0.5, 0.3], "segments": 8,
                                      "rounding": 0.1}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "model": "roundbox", "size": [0.4, 0.5, 0.3], "segments": 8,
                                      "rounding": 0.1}]},
        {"name": "Rounder", "components": [{"type": "MeshRenderer", "model": "roundbox", "size": [0.4, 0.5, 0.3],
                                            "segments": 8, "rounding": 0.15}]},
        {"name": "Default", "components": [{"type": "MeshRenderer", "model": "roundbox", "size": [0.4, 0.5, 0.3],
                                            "segments": 8}]}
    ]})")) << Errors();
    auto mesh = [](const char* name) { return FindGameObject(name)->GetComponent<MeshFilter>()->mesh; };
    ASSERT_NE(mesh("A"), nullptr);
    EXPECT_EQ(mesh("A"), mesh("B"));
    EXPECT_NE(mesh("A"), mesh("Rounder"));
    EXPECT_EQ(mesh("A")->triangleCount(), 6u * 5 * 5 * 2);  // two facets a bevel, a flat core between
    const Bounds b = mesh("A")->bounds();
    EXPECT_TRUE(Vector3::Near(b.size(), {0.4f, 0.5f, 0.3f}, 1e-5f));
    // The default radius is a quarter of the smallest side: a corner is cut in by that much.
    float nearestCorner = 1e9f;
    for (const Vector3& v : mesh("Default")->vertices) nearestCorner = std::min(nearestCorner, (v - Vector3{0.2f, 0.25f, 0.15f}).magnitude());
    EXPECT_NEAR(nearestCorner, 0.075f * (std::sqrt(3.0f) - 1), 1e-4f);
}

TEST_F(ContentScene, UnknownModelIsReportedAndDrawsNothing) {
    ASSERT_TRUE(Load(R"({"index": 0, "objects": [
        {"name": "Camera", "components": [{"type": "Camera", "backgroundColor": [0, 0, 0, 1]}]},
        {"name": "Odd", "position": [0, 0, 5], "components": [{"type": "MeshRenderer", "model": "teapot"}]}
    ]})")) << Errors();
    bool logged = false;
    for (const LogLine& l : LogRing::Lines()) logged |= l.text == "MeshRenderer: unknown model 'teapot'";
    EXPECT_TRUE(logged);
    Draw();
    EXPECT_TRUE(Near(Centre(), Color::black()));
}

}  // namespace
}  // namespace drelk::test
