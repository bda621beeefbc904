// MeshCombine: the meshes under an object become one mesh with a submesh per material, drawn in
// one call per material, looking the same as before.
#include "engine/render/render_fixture.h"

namespace drelk::test {
namespace {

class Combine : public RenderTest {};

TEST_F(Combine, ThreeCubesBecomeOneMeshWithASubmeshPerMaterial) {
    RenderSettings::SetAmbientLight(Color::white());
    MakeCamera({0, 0, -6}, {0, 0, 0}, Color::black());
    auto red = Colored({1, 0, 0, 1}), green = Colored({0, 1, 0, 1});
    GameObject* group = world.NewObject("Group");
    const std::shared_ptr<const Mesh> cube = Meshes::Box({1, 1, 1});
    const struct { float x; std::shared_ptr<Material> m; } parts[] = {{-1.5f, red}, {0, green}, {1.5f, red}};
    std::vector<GameObject*> cubes;
    for (const auto& p : parts) {
        GameObject* c = world.NewObject("Cube", group->transform());
        c->transform()->SetLocalPosition({p.x, 0, 0});
        c->transform()->SetLocalEulerAngles({0, 30, 0});
        c->AddComponent<MeshFilter>()->mesh = cube;
        c->AddComponent<MeshRenderer>()->SetSharedMaterial(p.m);
        cubes.push_back(c);
    }
    world.Activate(*group);
    Draw();
    const std::vector<std::uint8_t> before = pixels;
    EXPECT_EQ(renderer().stats().drawCalls, 1);  // one mesh, colour per instance: already one batch

    group->AddComponent<MeshCombine>();
    Draw();  // Start runs in this frame
    for (GameObject* c : cubes) EXPECT_FALSE(c->activeSelf());
    EXPECT_TRUE(group->activeInHierarchy());
    const MeshFilter* merged = group->GetComponent<MeshFilter>();
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->mesh->submeshes.size(), 2u);
    EXPECT_EQ(merged->mesh->submeshes[0].size(), 2u * 36);  // the two red cubes
    EXPECT_EQ(merged->mesh->submeshes[1].size(), 36u);
    const auto& mats = group->GetComponent<MeshRenderer>()->sharedMaterials;
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_EQ(mats[0], red);
    EXPECT_EQ(mats[1], green);
    bool logged = false;
    for (const LogLine& l : LogRing::Lines()) logged |= l.text == "Total mesh found 3";
    EXPECT_TRUE(logged);
    // One draw, and the same picture: each material's part is drawn once in the frame, so both
    // go into the frame's merged batch of small one-off meshes.
    EXPECT_EQ(renderer().stats().drawCalls, 1);
    int differing = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) differing += std::abs(pixels[i] - before[i]) > 1;
    EXPECT_LE(differing, 8) << "the merged mesh should look like its parts";
}

}  // namespace
}  // namespace drelk::test
