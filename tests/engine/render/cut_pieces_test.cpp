// A drawn object cut in two: each piece draws its own part of the mesh with the original's
// look, so the halves separate on screen instead of vanishing or drawing the whole model twice.
#include "engine/render/render_fixture.h"
#include "platform/physics.h"
#include "platform/slicer.h"

namespace drelk::test {
namespace {

class CutPieces : public RenderTest {};

TEST_F(CutPieces, EachHalfOfACutModelDrawsOnlyItsPart) {
    RenderSettings::SetAmbientLight(Color::white());
    const Color background = Color::black();
    MakeCamera({0, 0, -6}, {0, 0, 0}, background);
    // Content's way: a procedural model, coloured by the renderer's own fields.
    GameObject* box = Make("Box", {0, 0, 0}, [](GameObject& o) {
        MeshRenderer* r = o.AddComponent<MeshRenderer>();
        r->model = "box";
        r->color = {1, 0.5f, 0, 1};
    });
    Draw();

    const SliceResult cut = MeshSlicer::Slice(box, {0, 0, 0}, {1, 0, 0});
    ASSERT_TRUE(cut.neg && cut.pos);
    for (GameObject* piece : {cut.neg.get(), cut.pos.get()}) {
        SCOPED_TRACE(piece->name());
        piece->GetComponent<Rigidbody>()->SetKinematic(true);  // hold still for the picture
        const MeshRenderer* r = piece->GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->bounds().size().x, 0.5f, 1e-3f) << "a half, not the whole model again";
    }
    cut.pos->transform()->SetPosition({1.5f, 0, 0});
    Draw();

    const auto column = [this](float worldX) {
        // 60 px across the view at 6 m with a 60 degree vertical view: about 14.4 px per metre.
        return static_cast<int>(width / 2 + worldX * (height / (2 * 6 * std::tan(30 * Mathf::Deg2Rad))));
    };
    EXPECT_FALSE(Near(Pixel(column(-0.25f), height / 2), background)) << "the left half stays";
    EXPECT_TRUE(Near(Pixel(column(0.25f), height / 2), background)) << "the right half has moved away";
    EXPECT_FALSE(Near(Pixel(column(1.75f), height / 2), background)) << "and draws where it went";
}

}  // namespace
}  // namespace drelk::test
