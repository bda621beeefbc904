#pragma once
// Shares an image with a title and a message through the maker's native plugin, which opens
// the system's share sheet. The plugin takes the image as Base64 text of its PNG bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_capture.h"

namespace drelk {

class ShareAPI {
public:
    static constexpr std::string_view kShareClass = "morvanta.nativeactivity.NativeShare";
    static constexpr std::string_view kShareMethod = "shareImage";

    /// Encodes `image` as PNG, then Base64, and hands title, message and that text to the
    /// plugin. False (with `error` set when given) when the plugin cannot be reached or its call
    /// failed; the class handle is released either way.
    static bool ShareImage(std::string_view title, std::string_view message, const RgbImage& image,
                           std::string* error = nullptr);

    /// Standard Base64 (with '+', '/' and '=' padding, no line breaks).
    static std::string ToBase64(const std::vector<std::uint8_t>& bytes);
};

}  // namespace drelk
