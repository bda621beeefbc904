// Cameras: world-to-screen and back, rays through screen points, and that the renderer draws
// things where the camera math says they are; camera order, clearing and layer masks.
#include "engine/render/render_fixture.h"

namespace drelk::test {
namespace {

struct CameraPose {
    const char* name;
    Vector3 position;
    Vector3 euler;
    bool orthographic;
};

const CameraPose kPoses[] = {
    {"perspective, looking along +Z", {0, 0, 0}, {0, 0, 0}, false},
    {"perspective, tilted down and turned", {3, 8, -6}, {35, -20, 0}, false},
    {"perspective, rolled", {-2, 1, 4}, {10, 160, 25}, false},
    {"orthographic, tilted", {1, 5, -5}, {40, 10, 0}, true},
};

class CameraTest : public RenderTest {
protected:
    Camera* Place(const CameraPose& pose) {
        GameObject* g = Make("Camera", pose.position, [&](GameObject& o) {
            o.transform()->SetEulerAngles(pose.euler);
            auto* c = o.AddComponent<Camera>();
            c->orthographic = pose.orthographic;
            c->orthographicSize = 4;
            c->fieldOfView = 50;
            c->backgroundColor = Color::black();
        });
        return g->GetComponent<Camera>();
    }
};

TEST_F(CameraTest, WorldToScreenAndBackComesHome) {
    for (const CameraPose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        Camera* cam = Place(pose);
        const Transform* t = cam->transform();
        // Points in front of the camera at several depths and off the axis.
        for (const Vector3 local : {Vector3{0, 0, 5}, Vector3{1.5f, -0.7f, 3}, Vector3{-4, 3, 40}, Vector3{0.2f, 2, 0.5f}}) {
            const Vector3 world = t->TransformPoint(local);
            const Vector3 screen = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(screen.z, local.z, 1e-4f);
            EXPECT_TRUE(Vector3::Near(cam->ScreenToWorldPoint(screen), world, 1e-3f * (1 + local.z)));
        }
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ScreenEdgesAndCentre) {
    Camera* cam = Place(kPoses[0]);
    const float halfHeight = 10 * std::tan(25 * Mathf::Deg2Rad);
    const float halfWidth = halfHeight * width / height;
    EXPECT_TRUE(Vector3::Near(cam->WorldToScreenPoint({0, 0, 10}), {width / 2.0f, height / 2.0f, 10}, 1e-3f));
    EXPECT_TRUE(Vector3::Near(cam->WorldToScreenPoint({halfWidth, halfHeight, 10}), {float(width), float(height), 10}, 1e-3f));
    EXPECT_TRUE(Vector3::Near(cam->WorldToScreenPoint({-halfWidth, -halfHeight, 10}), {0, 0, 10}, 1e-3f));
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -3}).z, 0);  // behind
    const Vector3 vp = cam->WorldToViewportPoint({halfWidth, 0, 10});
    EXPECT_NEAR(vp.x, 1, 1e-4f);
    EXPECT_NEAR(vp.y, 0.5f, 1e-4f);
}

TEST_F(CameraTest, RayThroughAScreenPointPassesThroughWhatIsThere) {
    for (const CameraPose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        Camera* cam = Place(pose);
        const Vector3 world = cam->transform()->TransformPoint({1, -2, 12});
        const Ray ray = cam->ScreenPointToRay(cam->WorldToScreenPoint(world));
        EXPECT_NEAR(ray.direction.magnitude(), 1, 1e-5f);
        const Vector3 toPoint = world - ray.origin;
        const float along = Vector3::Dot(toPoint, ray.direction);
        EXPECT_GT(along, 0);
        EXPECT_LT((toPoint - ray.direction * along).magnitude(), 1e-3f);
        // The ray starts on the near plane.
        EXPECT_NEAR(cam->WorldToScreenPoint(ray.origin).z, cam->nearClipPlane, 1e-4f);
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ObjectsAreDrawnWhereTheCameraProjectsThem) {
    Resize(90, 60);  // landscape, so the aspect is not the default one
    for (const CameraPose& pose : kPoses) {
        SCOPED_TRACE(pose.name);
        Camera* cam = Place(pose);
        const Vector3 world = cam->transform()->TransformPoint({1.2f, 0.8f, 9});
        MeshRenderer* dot = MakeBox(world, {0.25f, 0.25f, 0.25f}, Colored({1, 1, 0, 1}, "Unlit"));
        dot->transform()->SetRotation(cam->transform()->rotation());
        Draw();
        const Vector3 s = cam->WorldToScreenPoint(world);
        EXPECT_TRUE(Near(Pixel(static_cast<int>(s.x), static_cast<int>(s.y)), {1, 1, 0, 1}));
        EXPECT_TRUE(Near(Pixel(static_cast<int>(s.x) + 8, static_cast<int>(s.y)), Color::black()));
        EXPECT_TRUE(dot->isVisible());
        DestroyImmediate(dot->gameObject());
        DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, CamerasDrawInDepthOrderWithTheirOwnClearAndLayers) {
    Camera* world3d = MakeCamera({0, 0, 0}, {0, 0, 1}, {0, 0, 0.5f, 1});
    world3d->cullingMask = ~(1 << 5);
    Camera* overlay = MakeCamera({0, 0, 0}, {0, 0, 1}, Color::black());
    overlay->cullingMask = 1 << 5;
    overlay->clearFlags = CameraClearFlags::Depth;
    overlay->depth = 1;
    MakeBox({0, 0, 5}, {20, 20, 0.1f}, Colored({1, 0, 0, 1}, "Unlit"));  // far wall, layer 0
    MeshRenderer* badge = MakeBox({0, 0, 8}, {1, 1, 0.1f}, Colored({0, 1, 0, 1}, "Unlit"));
    badge->gameObject()->SetLayer(5);
    Draw();
    // The overlay draws after the wall and, with its depth cleared, shows the badge in front of
    // it although the badge is farther away; the first camera never drew the badge.
    EXPECT_TRUE(Near(Centre(), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(Pixel(2, 2), {1, 0, 0, 1}));

    // Drawn first instead, the overlay is wiped by the other camera's clear.
    overlay->depth = -1;
    Draw();
    EXPECT_TRUE(Near(Centre(), {1, 0, 0, 1}));
    EXPECT_EQ(Camera::main(), world3d);  // both tagged: the first enabled one
    world3d->gameObject()->SetTag("Untagged");
    EXPECT_EQ(Camera::main(), overlay);
}

}  // namespace
}  // namespace drelk::test
