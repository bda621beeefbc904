/*
 * Turns an image into text the native plugin can accept and makes one static call with it. The
 * image is encoded as PNG, then as Base64, before the plugin class is looked up; a missing class
 * and a failed call both end as false with an optional error text.
 */
#include "game/services/ShareAPI.h"

#include <memory>

#include "platform/native_plugin.h"

namespace drelk {

std::string ShareAPI::ToBase64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Packs three bytes into 24 bits and cuts them into four 6-bit indices: 77, 97, 110 give
        // 19, 22, 5, 46, which is "TWFu".
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left; the missing low bits stay zero and '=' fills the group. 77
        // alone gives "TQ==", while 77, 97 gives "TWE=".
        std::uint32_t n = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) n |= std::uint32_t{bytes[i + 1]} << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool ShareAPI::ShareImage(std::string_view title, std::string_view message, const RgbImage& image, std::string* error) {
    const std::string base64 = ToBase64(ScreenCapture::EncodePng(image));
    // The handle lives in this scope only, so it is released on every path out.
    std::unique_ptr<NativeClass> cls = Native::plugin().FindClass(kShareClass);
    if (!cls) {
        if (error) *error = "no class " + std::string(kShareClass);
        return false;
    }
    const NativeResult r = cls->CallStatic(kShareMethod, {std::string(title), std::string(message), base64});
    // On success `error` is left untouched, so callers should go by the return value.
    if (!r.ok && error) *error = r.error;
    return r.ok;
}

}  // namespace drelk
