// Effects: particle systems (their states, emission and drawing), trails, blob shadows, sprites
// and 3D text.
#include "engine/render/render_fixture.h"
#include "platform/camera.h"
#include "platform/particles.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk::test {
namespace {

const Color kBackground = Color::black();

class Effects : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        RenderSettings::SetAmbientLight(Color::white());
        MakeCamera({0, 0, 0}, {0, 0, 1}, kBackground);
    }

    /// A burst emitter 6 m in front of the camera; particles stand still and last `lifetime`.
    ParticleSystem* MakeBurst(int count, float lifetime, bool looping = false) {
        GameObject* g = world.NewObject("Burst");
        g->transform()->SetPosition({0, 0, 6});
        auto* ps = g->AddComponent<ParticleSystem>();
        ps->looping = looping;
        ps->duration = 1;
        ps->rateOverTime = 0;
        ps->startSpeed = 0;
        ps->startSize = 1.5f;
        ps->startLifetime = lifetime;
        ps->shape = ParticleShape::Point;
        ps->startColor = {1, 0.5f, 0, 1};
        ps->AddBurst(0, count);
        world.Activate(*g);
        return ps;
    }

    int LitPixels() const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) n += Near(Pixel(x, y), kBackground) ? 0 : 1;
        return n;
    }
};

TEST_F(Effects, ParticleBurstIsDrawnAndGoneOnceStopped) {
    ParticleSystem* ps = MakeBurst(20, 10);
    Draw();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 20);
    // Twenty soft discs on one point: the centre is the start colour, the rim fades out.
    EXPECT_TRUE(Near(Centre(), {1, 0.5f, 0, 1}, 0.02f));
    EXPECT_GT(LitPixels(), 20);
    const int drawn = renderer().stats().drawCalls;
    EXPECT_EQ(drawn, 1);

    ps->Stop(ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_TRUE(ps->isStopped());
    Draw();
    EXPECT_EQ(LitPixels(), 0);
    EXPECT_EQ(renderer().stats().drawCalls, 0);
}

TEST_F(Effects, ParticleSystemStates) {
    struct Case {
        const char* name;
        void (*act)(ParticleSystem&);  // after the first frame
        bool playingAfter, stoppedAfter;  // right after `act`
        float secondsMore;                // then this much time passes
        bool stoppedAtEnd;
        int particlesAtEnd;
    };
    const Case cases[] = {
        {"a non-looping run stops by itself once its particles died", [](ParticleSystem&) {}, true, false, 1.6f, true, 0},
        {"stop lets the live particles finish",
         [](ParticleSystem& p) { p.Stop(); }, false, false, 0.5f, false, 10},
        {"stopped for good once they have", [](ParticleSystem& p) { p.Stop(); }, false, false, 1.6f, true, 0},
        {"stop and clear is stopped at once",
         [](ParticleSystem& p) { p.Stop(ParticleStopBehavior::StopEmittingAndClear); }, false, true, 0, true, 0},
        {"clear keeps a playing system playing", [](ParticleSystem& p) { p.Clear(); }, true, false, 0.1f, false, 0},
        {"deactivating clears and stops",
         [](ParticleSystem& p) { p.gameObject()->SetActive(false); }, false, true, 0.1f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem* ps = MakeBurst(10, 1.0f);
        world.Frame(0.1f);
        ASSERT_EQ(ps->particleCount(), 10);
        c.act(*ps);
        EXPECT_EQ(ps->isPlaying(), c.playingAfter);
        EXPECT_EQ(ps->isStopped(), c.stoppedAfter);
        for (float t = 0; t < c.secondsMore - 1e-4f; t += 0.1f) world.Frame(0.1f);
        EXPECT_EQ(ps->isStopped(), c.stoppedAtEnd);
        EXPECT_EQ(ps->particleCount(), c.particlesAtEnd);
        DestroyImmediate(ps->gameObject());
    }
}

TEST_F(Effects, EmissionOverTimeAndRepeatedBursts) {
    // A looping one-second run with a burst of 5 at its start repeats the burst every second.
    ParticleSystem* looping = MakeBurst(5, 100, true);
    // Emission over time: 10 a second while the run lasts, none after a non-looping run ends.
    GameObject* g = world.NewObject("Rate");
    auto* rate = g->AddComponent<ParticleSystem>();
    rate->looping = false, rate->duration = 2, rate->rateOverTime = 10, rate->startLifetime = 100, rate->startSpeed = 1;
    world.Activate(*g);
    for (int i = 0; i < 25; ++i) world.Frame(0.1f);  // 2.5 s
    EXPECT_EQ(looping->particleCount(), 15);
    EXPECT_NEAR(rate->particleCount(), 20, 1);
    EXPECT_FALSE(rate->isEmitting());
    EXPECT_TRUE(rate->isPlaying());  // its particles still live
    // The cap holds.
    rate->maxParticles = 22;
    rate->Emit(10);
    EXPECT_EQ(rate->particleCount(), 22);
}

TEST_F(Effects, ParticlesLiveInWorldSpaceAndUseTheirOwnRandomness) {
    Random::InitState(42);
    const float expected = [] {
        Random::InitState(42);
        Random::value();
        return Random::value();
    }();
    Random::InitState(42);
    Random::value();
    GameObject* g = world.NewObject("Spray");
    auto* ps = g->AddComponent<ParticleSystem>();
    ps->rateOverTime = 0, ps->startSpeed = 3, ps->shape = ParticleShape::Sphere, ps->startLifetime = 10;
    world.Activate(*g);
    ps->Emit(50);
    EXPECT_EQ(Random::value(), expected);  // the game's random numbers did not move

    world.Frame(0.5f);
    const Vector3 before = ps->particles()[0].position;
    g->transform()->SetPosition({100, 0, 0});
    world.Frame(0);
    EXPECT_TRUE(Vector3::Near(ps->particles()[0].position, before));
}

TEST_F(Effects, TrailFollowsThePathAndFades) {
    GameObject* g = world.NewObject("Blade");
    g->transform()->SetPosition({-2, 0, 8});
    auto* trail = g->AddComponent<TrailRenderer>();
    trail->time = 0.5f, trail->startWidth = 0.6f, trail->endWidth = 0.6f, trail->minVertexDistance = 0.05f;
    trail->startColor = trail->endColor = {0, 1, 1, 1};
    world.Activate(*g);
    for (int i = 0; i < 10; ++i) {
        g->transform()->Translate({0.4f, 0, 0});
        Draw(0.02f);
    }
    EXPECT_GE(trail->positionCount(), 9);
    // Drawn along the path behind the blade (left of the screen centre and up to it).
    const Vector3 mid = Camera::main()->WorldToScreenPoint({0, 0, 8});
    EXPECT_TRUE(Near(Pixel(static_cast<int>(mid.x), static_cast<int>(mid.y)), {0, 1, 1, 1}));
    EXPECT_TRUE(trail->isVisible());

    // Not emitting: the old points expire after the trail's time.
    trail->emitting = false;
    for (int i = 0; i < 30; ++i) world.Frame(0.02f);
    EXPECT_EQ(trail->positionCount(), 0);
    Draw();
    EXPECT_EQ(LitPixels(), 0);

    trail->emitting = true;
    world.Frame(0.02f);
    EXPECT_EQ(trail->positionCount(), 1);
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(Effects, BlobShadowDarkensTheGroundUnderItsObject) {
    Camera::main()->transform()->SetPositionAndRotation({0, 6, 0}, Quaternion::Euler(90, 0, 0));  // looking down
    MakeBox({0, -0.5f, 0}, {20, 1, 20}, Colored({0.8f, 0.8f, 0.8f, 1}));
    GameObject* hero = Make("Hero", {0, 0, 0}, [](GameObject& o) {
        auto* s = o.AddComponent<BlobShadow>();
        s->radius = 1;
        s->opacity = 0.5f;
        s->snapToGround = true;
        s->fadeHeight = 2;
    });
    Draw();
    EXPECT_TRUE(Near(Centre(), {0.4f, 0.4f, 0.4f, 1}, 0.01f));  // half dark at the centre
    EXPECT_TRUE(Near(Pixel(1, 1), {0.8f, 0.8f, 0.8f, 1}));     // the open ground

    // Half way to the fade height: lighter and smaller.
    hero->transform()->SetPosition({0, 1, 0});
    Draw();
    EXPECT_TRUE(Near(Centre(), {0.6f, 0.6f, 0.6f, 1}, 0.01f));
    hero->transform()->SetPosition({0, 3, 0});
    Draw();
    EXPECT_TRUE(Near(Centre(), {0.8f, 0.8f, 0.8f, 1}));
}

TEST_F(Effects, SpriteShowsItsTextureFacingTheCamera) {
    // Four texels: bottom-left red, bottom-right green, top-left blue, top-right white.
    auto tex = Texture::Create(2, 2);
    tex->filter = Texture::Filter::Point;
    tex->SetPixel(0, 0, {1, 0, 0, 1});
    tex->SetPixel(1, 0, {0, 1, 0, 1});
    tex->SetPixel(0, 1, {0, 0, 1, 1});
    tex->SetPixel(1, 1, {1, 1, 1, 1});
    GameObject* g = Make("Sign", {0, 0, 5}, [&](GameObject& o) {
        o.AddComponent<SpriteRenderer>()->sprite = Sprite::Create(tex, 1.0f);  // 2 m square
    });
    auto* sr = g->GetComponent<SpriteRenderer>();
    const auto at = [&](float x, float y) {
        const Vector3 s = Camera::main()->WorldToScreenPoint({x, y, 5});
        return Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    Draw();
    EXPECT_TRUE(Near(at(-0.5f, -0.5f), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(at(0.5f, -0.5f), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(at(-0.5f, 0.5f), {0, 0, 1, 1}));
    sr->flipX = true;
    sr->color = {1, 1, 1, 0.5f};
    Draw();
    EXPECT_TRUE(Near(at(-0.5f, -0.5f), {0, 0.5f, 0, 1}));  // green moved left, half over black
}

TEST_F(Effects, TextMeshDrawsItsCharacters) {
    GameObject* g = Make("Score", {0, 0, 6}, [](GameObject& o) {
        auto* t = o.AddComponent<TextMesh>();
        t->text = "88";
        t->characterSize = 1.5f;
        t->color = {1, 1, 0, 1};
    });
    auto* text = g->GetComponent<TextMesh>();
    Draw();
    ASSERT_TRUE(LogRing::Lines().empty()) << LogRing::Lines().front().text;
    const int lit = LitPixels();
    EXPECT_GT(lit, 30);
    // Drawn inside its laid-out box, centred on the object.
    const Vector2 size = text->textSize();
    EXPECT_NEAR(size.y, 1.5f, 1e-4f);
    const Vector3 corner = Camera::main()->WorldToScreenPoint({size.x / 2 + 0.1f, size.y / 2 + 0.1f, 6});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool outside = std::abs(x - width / 2) > corner.x - width / 2 || std::abs(y - height / 2) > corner.y - height / 2;
            if (outside) {
                ASSERT_TRUE(Near(Pixel(x, y), kBackground)) << x << "," << y;
            }
        }
    }

    text->text = "888\n8";
    EXPECT_GT(text->textSize().x, size.x * 1.4f);
    EXPECT_NEAR(text->textSize().y, 3.0f, 1e-4f);
    Draw();
    EXPECT_GT(LitPixels(), lit);
    text->text.clear();
    Draw();
    EXPECT_EQ(LitPixels(), 0);
}

}  // namespace
}  // namespace drelk::test
