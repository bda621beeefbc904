#pragma once
// PNG files from RGBA pixels (stb_image_write; byte-identical output for identical pixels).
#include <cstdint>
#include <string>
#include <vector>

namespace drelk {

/// Writes w × h RGBA pixels, top row first, as a PNG file: encoded in memory, then written beside
/// and renamed into place, so a full disk or an unwritable folder leaves no partial picture (an
/// earlier file of that name stays as it was). False, with the reason in `why` when given, when
/// the size does not match the pixels or the file cannot be written.
[[nodiscard]] bool WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgbaTopDown,
                            std::string* why = nullptr);

}  // namespace drelk
