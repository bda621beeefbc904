// The cut faces of a piece show the object's inside: a lit material of their own in the cap's
// slot, so the Sliceable's capColor reads true (not tinted by the outside's colour or texture),
// while the outside keeps what it drew, materials set by code included; a piece cut again keeps
// one cap slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine_fixture.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"
#include "platform/slicer.h"

namespace drelk::test {
namespace {

constexpr Color kInside{0.95f, 0.85f, 0.55f, 1};

class CutFacesTest : public EngineTest {
protected:
    // A drawn crate whose outside is a red material that code set (not content's name).
    GameObject* Crate(bool vertexColours) {
        GameObject* g = world.NewObject("Crate");
        std::shared_ptr<Mesh> mesh = Meshes::Box({1, 1, 1});
        if (!vertexColours) mesh->colors.clear();
        else mesh->colors.assign(mesh->vertices.size(), Color::white());
        g->AddComponent<MeshFilter>()->mesh = mesh;
        auto* r = g->AddComponent<MeshRenderer>();
        r->materialName = "CrateWood";
        outside = std::make_shared<Material>();
        outside->name = "Painted";
        outside->color = {0.8f, 0.1f, 0.1f, 1};
        r->SetSharedMaterial(outside);
        g->AddComponent<BoxCollider>();
        g->AddComponent<Sliceable>()->capColor = kInside;
        world.Activate(*g);
        return g;
    }
    std::shared_ptr<Material> outside;
};

TEST_F(CutFacesTest, TheCapDrawsTheInsideColourLitAndTheOutsideKeepsItsMaterial) {
    const struct {
        const char* kind;
        bool vertexColours;
        Color capMaterial;  // the cap's vertex colour carries capColor when the mesh has colours
    } cases[] = {{"a painted mesh", true, Color::white()}, {"a mesh without vertex colours", false, kInside}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        GameObject* crate = Crate(c.vertexColours);
        const SliceResult r = MeshSlicer::Slice(crate, crate->transform()->position(), {1, 0, 0});
        ASSERT_TRUE(r.neg && r.pos);
        for (GameObject* piece : {r.neg.get(), r.pos.get()}) {
            const int cap = piece->GetComponent<Sliceable>()->capSubmesh;
            ASSERT_GE(cap, 1);
            const MeshRenderer* renderer = piece->GetComponent<MeshRenderer>();
            ASSERT_EQ(renderer->sharedMaterials.size(), static_cast<std::size_t>(cap) + 1);
            for (int i = 0; i < cap; ++i) EXPECT_EQ(renderer->sharedMaterials[i], outside) << "outside slot " << i;
            const Material& inside = *renderer->sharedMaterials[cap];
            EXPECT_EQ(inside.name, "SliceCap");
            EXPECT_EQ(inside.shader(), Shader::Find("Standard")) << "lit like the rest of the world";
            EXPECT_EQ(inside.color, c.capMaterial);
            EXPECT_EQ(inside.mainTexture, nullptr);
            const Mesh& mesh = *piece->GetComponent<MeshFilter>()->mesh;
            if (c.vertexColours) {
                for (std::uint32_t v : mesh.submeshes[cap]) EXPECT_EQ(mesh.colors[v], kInside);
            }
        }

        // Cut again: the cap slot is reused and the outside still draws the painted material.
        GameObject* piece = r.pos.get();
        const int cap = piece->GetComponent<Sliceable>()->capSubmesh;
        const SliceResult again = MeshSlicer::Slice(piece, piece->transform()->position(), {0, 1, 0});
        ASSERT_TRUE(again.neg && again.pos);
        for (GameObject* bit : {again.neg.get(), again.pos.get()}) {
            EXPECT_EQ(bit->GetComponent<Sliceable>()->capSubmesh, cap);
            const MeshRenderer* renderer = bit->GetComponent<MeshRenderer>();
            ASSERT_EQ(renderer->sharedMaterials.size(), static_cast<std::size_t>(cap) + 1);
            EXPECT_EQ(renderer->sharedMaterials[0], outside);
            EXPECT_EQ(renderer->sharedMaterials[cap]->name, "SliceCap");
        }
        Frames(1);  // the originals go
    }
}

}  // namespace
}  // namespace drelk::test
