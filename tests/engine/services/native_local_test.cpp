// The local native plugin: permission answers as set up, sent to the "NativeActivity" object a
// frame later, and the share that saves the screen as a PNG that decodes to the same pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/render/image.h"
#include "engine/services/native_local.h"
#include "game/services/NativeActivity.h"
#include "game/services/ShareAPI.h"
#include "platform/engine.h"
#include "platform/screen_capture.h"
#include "support/temp_path.h"

namespace drelk {
namespace {

// Drives the local native plugin through the game's own calls and checks what comes back and what
// lands on disk. The fixture installs a plugin that writes into an emptied temp folder, puts a
// "Native" object with NativeActivity into a world, and turns the three permission events into
// strings in `heard`. Permission tests alternate requests with world frames, since answers arrive
// only when a frame runs. The share tests push pixels through Base64 and PNG and read the saved
// file back, and the last test checks the Base64 pair alone.
class LocalNativeTest : public ::testing::Test {
protected:
    LocalNativeTest() : dir(test::TestTempPath("drelk_native_local")), native(dir.string()) {
        std::filesystem::remove_all(dir);
        world.MakeCurrent();
        LogRing::Clear();
        native.Install();
        GameObject* g = world.NewObject("Native");
        g->AddComponent<NativeActivity>();
        world.Activate(*g);
        for (auto* e : {&NativeActivity::OnPermissionGranted(), &NativeActivity::OnPermissionDeniedOnce(),
                        &NativeActivity::OnPermissionDeniedForever()}) {
            // The event is recognised by its address, so the label matches whichever of the three
            // is being subscribed.
            const char* name = e == &NativeActivity::OnPermissionGranted()      ? "granted"
                               : e == &NativeActivity::OnPermissionDeniedOnce() ? "deniedOnce"
                                                                                : "deniedForever";
            // The lambda copies only the pointer to a string literal, which outlives the loop. The
            // inner brackets build a std::string first; `name + ":"` would try to add two
            // pointers.
            connections.push_back(e->Subscribe([this, name](const std::string& p) { heard.push_back(name + (":" + p)); }));
        }
    }
    ~LocalNativeTest() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    World world;
    LocalNativePlugin native;
    std::vector<std::string> heard;
    // Declared after `heard`, so it is destroyed before the list that the callbacks write to.
    std::vector<EventConnection> connections;
};

// Granted and Grant send the same events but differ beforehand: Granted is permitted without a
// request, Grant only once one has been answered. DeniedOnce leaves no lasting mark, while
// DeniedForever must be remembered.
TEST_F(LocalNativeTest, EachSetUpAnswersRequestsTheNextFrameAndRemembersWhatItMust) {
    using A = LocalNativePlugin::PermissionAnswer;
    const std::string camera = "android.permission.CAMERA";
    struct Case {
        const char* label;
        A answer;
        bool permittedBefore, permittedAfter, foreverAfter;
        std::vector<std::string> heard;  // two requests in a row
    } cases[] = {
        {"granted", A::Granted, true, true, false, {"granted:" + camera, "granted:" + camera}},
        {"grant", A::Grant, false, true, false, {"granted:" + camera, "granted:" + camera}},
        {"deniedOnce", A::DeniedOnce, false, false, false, {"deniedOnce:" + camera, "deniedOnce:" + camera}},
        {"deniedForever", A::DeniedForever, false, false, true, {"deniedForever:" + camera, "deniedForever:" + camera}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new plugin for each case keeps remembered answers apart. Without it the grant from the
        // second case would still hold when the third expects `permittedBefore` to be false.
        LocalNativePlugin fresh(dir.string());
        fresh.Install();
        fresh.SetPermissionAnswer(c.answer);
        heard.clear();
        EXPECT_EQ(NativeActivity::IsPermitted(AndroidPermission::CAMERA), c.permittedBefore);
        NativeActivity::RequestPremission(AndroidPermission::CAMERA);
        EXPECT_TRUE(heard.empty());  // never inside the request
        // Delivers the first answer before the second request goes out, so the second shows how
        // the plugin behaves with an answer already remembered.
        world.Frame(1.0f / 60);
        NativeActivity::RequestPremission(AndroidPermission::CAMERA);
        world.Frame(1.0f / 60);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(NativeActivity::IsPermitted(AndroidPermission::CAMERA), c.permittedAfter);
        EXPECT_EQ(NativeActivity::IsPermissionDeniedForever(AndroidPermission::CAMERA), c.foreverAfter);
        // An answer for one permission says nothing about another.
        EXPECT_EQ(NativeActivity::IsPermitted(AndroidPermission::RECORD_AUDIO), c.permittedBefore);
    }
    EXPECT_EQ(LocalNativePlugin::ParseAnswer("deniedOnce"), A::DeniedOnce);
    // An unknown word gives no answer at all, not a default one.
    EXPECT_EQ(LocalNativePlugin::ParseAnswer("maybe"), std::nullopt);
}

TEST_F(LocalNativeTest, ASharedScreenIsSavedAsAPngOfTheSamePixels) {
    // 5 × 3, top row first, every pixel its own colour.
    ScreenCapture::SetReader([](int& w, int& h, std::vector<std::uint8_t>& rgba) {
        w = 5;
        h = 3;
        rgba.clear();
        // Red peaks at 14 * 17 = 238 and green stays between 186 and 200, so both fit a byte. Blue
        // is the pixel's index, which makes a swapped or mirrored pixel show up.
        for (int i = 0; i < 15; ++i) rgba.insert(rgba.end(), {std::uint8_t(i * 17), std::uint8_t(200 - i), std::uint8_t(i), 255});
        return true;
    });
    RgbImage screen;
    ASSERT_TRUE(ScreenCapture::ReadScreen(screen));
    ScreenCapture::SetReader(nullptr);

    std::string error;
    // The image travels through the installed plugin, which is why the saved path can be read from
    // `native` afterwards.
    ASSERT_TRUE(ShareAPI::ShareImage("#MorvantaGame", "Hey", screen, &error)) << error;
    ASSERT_EQ(native.sharedFiles().size(), 1u);
    const std::string path = native.sharedFiles()[0];
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dir);

    const auto texture = LoadTextureFile(path);
    ASSERT_NE(texture, nullptr);
    // The size is asserted, not just expected, because the pixel index below relies on a width of
    // 5 and a height of 3.
    ASSERT_EQ(texture->width, 5);
    ASSERT_EQ(texture->height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // For y = 0, x = 0 this gives 10, the first pixel of the last captured row; y = 2, x =
            // 0 gives 0, the top left one.
            const int i = (2 - y) * 5 + x;  // the texture's row 0 is the bottom one
            const std::uint8_t* p = &texture->pixels[static_cast<std::size_t>(y * 5 + x) * 4];
            // Widened to int so that a mismatch prints as numbers, with the pixel's position from
            // the trace.
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{i * 17, 200 - i, i, 255}));
        }
}

// The bad inputs fail at different depths: text that does not decode, bytes that decode but are no
// PNG, and an argument list without the image. "%%%%" has a valid length of four, so its
// characters must be what is refused.
TEST_F(LocalNativeTest, ShareRefusesWhatIsNotABase64Png) {
    auto share = native.FindClass("morvanta.nativeactivity.NativeShare");
    ASSERT_NE(share, nullptr);
    struct Case {
        const char* label;
        std::vector<std::string> args;
    } cases[] = {
        {"not Base64", {"t", "m", "%%%%"}},
        {"Base64 of text", {"t", "m", ShareAPI::ToBase64({'h', 'e', 'l', 'l', 'o'})}},
        {"missing image", {"t", "m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(share->CallStatic("shareImage", c.args).ok);
    }
    EXPECT_FALSE(share->CallStatic("shareVideo", {"t", "m", ""}).ok);
    // Checked after the refused calls, so a file recorded by any of them would show here.
    EXPECT_TRUE(native.sharedFiles().empty());
    EXPECT_EQ(native.FindClass("morvanta.nativeactivity.Camera"), nullptr);
}

TEST(Base64Test, EncodingAndDecodingAgreeOnEveryPaddingLength) {
    struct Case {
        // One byte needs two padding signs, two bytes need one, three need none. The last case
        // covers high bytes and a zero byte; its explicit length of 3 keeps the zero, which a
        // plain literal would end at.
        std::string bytes, text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ShareAPI::ToBase64(bytes), c.text);
        std::vector<unsigned char> back;
        ASSERT_TRUE(DecodeBase64(c.text, back));
        EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
    }
    std::vector<unsigned char> out;
    // Padding may not be followed by another character, and a length of three is not a whole group
    // of four.
    EXPECT_FALSE(DecodeBase64("Zm=v", out));
    EXPECT_FALSE(DecodeBase64("Zm9", out));
}

}  // namespace
}  // namespace drelk
