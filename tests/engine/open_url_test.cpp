// Links handed to the platform's opener come from configuration, which a user's config.json can
// override: only https links (and a scheme the shipped configuration allows) are opened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/engine/log.h"

namespace drelk {
namespace {

TEST(OpenUrl, OnlyHttpsLinksAndAllowedSchemesReachTheOpener) {
    Application::ResetForTests();
    LogRing::SetEchoToStderr(false);
    std::vector<std::string> opened;
    Application::SetOpenUrlHandler([&](std::string_view url) { opened.emplace_back(url); });
    Application::AllowUrlScheme("market");
    Application::AllowUrlScheme("file");  // never: a local file is no store page
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://play.example.com/store/apps/details?id=x", true},
        {"HTTPS://social.example.com/page", true},
        {"market://details?id=com.morvanta.stavel.drelk", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"http://www.example.com/", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"https:/one-slash", false},
        {"https://example.com/a b", false},          // a space could split the opener's arguments
        {"https://example.com/\n--help", false},     // so could a line break
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        LogRing::Clear();
        Application::OpenURL(c.url);
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (!c.opens) {
            ASSERT_FALSE(LogRing::Lines().empty());
            EXPECT_THAT(LogRing::Lines().back().text, ::testing::HasSubstr("only https links are opened"));
        }
    }
    Application::ResetForTests();
    LogRing::SetEchoToStderr(true);
}

}  // namespace
}  // namespace drelk
