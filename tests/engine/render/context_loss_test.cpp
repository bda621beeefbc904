// A lost GL context: the renderer forgets every name it held and, once started again on the
// new context, draws the same picture, every mesh and texture sent up again from the CPU.
#include "engine/render/gl.h"
#include "engine/render/render_fixture.h"

namespace drelk::test {
namespace {

class ContextLoss : public RenderTest {};

TEST_F(ContextLoss, AfterForgettingAndStartingAgainTheSamePictureIsDrawnFromWhatTheCpuKept) {
    MakeCamera({0, 0, -5}, {0, 0, 0}, {0.1f, 0.1f, 0.3f, 1});
    MakeBox({-1, 0, 0}, {1, 1, 1}, Colored({0.8f, 0.2f, 0.2f, 1}));
    auto textured = Colored(Color::white());
    textured->mainTexture = Texture::Create(2, 2, {0.2f, 0.9f, 0.3f, 1});
    MakeBox({1, 0, 0}, {1, 1, 1}, textured);
    MakeMesh({0, 1.2f, 0}, Meshes::Sphere(0.4f, 12, 6, Color::white(), false), Colored({0.9f, 0.9f, 0.2f, 1}, "Unlit"));
    Draw();
    const int uploadsBefore = renderer().stats().uploads;
    ASSERT_GT(uploadsBefore, 0);
    const std::vector<std::uint8_t> before = pixels;

    renderer().ForgetGpuObjects();
    EXPECT_FALSE(renderer().initialized());
    // While lost nothing is drawn (no call reaches a GL with names it never made).
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    world.Frame(1.0f / 60);
    renderer().Render(width, height);
    std::uint8_t centre[4] = {};
    glReadPixels(width / 2, height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 0) << "drawn while the context was lost";
    EXPECT_EQ(renderer().stats().drawCalls, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    std::string error;
    ASSERT_TRUE(renderer().Init(error)) << error;
    Draw();
    // Every mesh and texture went up again: none of the forgotten names was used.
    EXPECT_EQ(renderer().stats().uploads, uploadsBefore);
    EXPECT_EQ(renderer().stats().compiles, 0) << "every shader is made by the start, not while drawing";
    EXPECT_TRUE(pixels == before) << "the picture after the restart differs from the one before";
}

}  // namespace
}  // namespace drelk::test
