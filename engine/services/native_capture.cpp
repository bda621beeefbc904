// Screen capture and PNG encoding (platform/screen_capture.h).
//
// The encoder writes uncompressed ("stored") deflate blocks: no compression library is needed,
// so it builds the same everywhere (the web included), and a screenshot is shared once, so the
// bigger file costs nothing that matters.
#include "platform/screen_capture.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/input.h"

namespace drelk {

namespace {

// Reads the screen through an installable reader and turns RGB pixels into a PNG held in memory.
// ReadScreen drops the alpha channel, or gives a black picture of the screen's size when it has no
// usable pixels. EncodePng puts a filter byte before each row, wraps the rows in a zlib stream and
// writes that as one IDAT chunk between the header and end chunks. The reader lives in a
// function-local static, so it exists by the time SetReader first needs it.
ScreenCapture::Reader& InstalledReader() {
    static ScreenCapture::Reader reader;
    return reader;
}

// Inverting the value on entry and again on exit lets a caller pass an earlier result as crc to
// continue over more data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, as PNG and the zlib checksum require: 258 is written as 0, 0, 1, 2.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the four type bytes and the data but not the length, which is why the
    // position of the type was kept.
    PutU32(out, Crc32(out.data() + typeAt, 4 + data.size()));
}

// A zlib stream of stored blocks around `raw`.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& raw) {
    std::vector<std::uint8_t> z;
    // Every block adds five bytes; the 16 cover the two header bytes, the four of the checksum and
    // the last, partly filled block.
    z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    z.push_back(0x78);
    z.push_back(0x01);
    std::size_t at = 0;
    // Runs at least once, so empty input still gets the final block a deflate stream needs. 70000
    // bytes become a block of 65535 and a last one of 4465.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The block length goes low byte first, followed by its complement, unlike the big-endian
        // checksum at the end.
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Adler-32: a sums the bytes and b sums the values of a. Reducing at every step keeps both
    // below 65521, so neither can overflow.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutU32(z, (b << 16) | a);
    return z;
}

void Black(RgbImage& out, int width, int height) {
    out.width = width > 0 ? width : 0;
    out.height = height > 0 ? height : 0;
    out.rgb.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
}

}  // namespace

namespace ScreenCapture {

void SetReader(Reader reader) { InstalledReader() = std::move(reader); }

bool ReadScreen(RgbImage& out) {
    const Reader& reader = InstalledReader();
    if (!reader) {
        // Having no reader is not a failure: the black picture is returned with true, while a
        // reader that fails gives the same picture with false.
        Black(out, Input::screenWidth(), Input::screenHeight());
        return true;
    }
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    // The size check guards the copy below, which takes the pixel count from the buffer: 2 by 2
    // pixels must be exactly 16 bytes and give 12.
    if (!reader(w, h, rgba) || w <= 0 || h <= 0 || rgba.size() != static_cast<std::size_t>(w) * h * 4) {
        Black(out, Input::screenWidth(), Input::screenHeight());
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
        out.rgb[j] = rgba[i];
        out.rgb[j + 1] = rgba[i + 1];
        out.rgb[j + 2] = rgba[i + 2];
    }
    return true;
}

std::vector<std::uint8_t> EncodePng(const RgbImage& image) {
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    // A picture whose buffer does not match its size gives an empty result, so the row copies
    // below stay inside the buffer.
    if (image.width <= 0 || image.height <= 0 || image.rgb.size() != row * image.height) return {};

    std::vector<std::uint8_t> raw;
    raw.reserve((row + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);  // filter: none
        const auto begin = image.rgb.begin() + static_cast<std::ptrdiff_t>(row * y);
        raw.insert(raw.end(), begin, begin + static_cast<std::ptrdiff_t>(row));
    }

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(image.width));
    PutU32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit, RGB, deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", ZlibStored(raw));
    PutChunk(png, "IEND", {});
    return png;
}

}  // namespace ScreenCapture
}  // namespace drelk
