#pragma once
// Smooth three-dimensional noise for shakes and wobbles: simplex noise in double precision,
// mapped to about 0..1 (callers that want -1..1 take 2 * value - 1).
#include <array>

namespace drelk::Util {

class Noise {
public:
    Noise() = delete;

    /// Simplex noise at (pX, pY, pZ), about 0..1; exactly 0.5 at the origin.
    static float GetNoise(double pX, double pY, double pZ);
    /// The integer part of x when x > 0, else the integer part minus 1 (0 gives -1), as the
    /// lattice lookup of the noise expects.
    static int fastfloor(double x);
    static double dot(const std::array<int, 3>& g, double x, double y, double z);

    /// The 12 gradients: the midpoints of the edges of a cube.
    static const std::array<std::array<int, 3>, 12> grad3;
    /// The reference permutation of 0..255.
    static const std::array<int, 256> p;
    /// `p` twice over, so lookups of index + 1 never wrap.
    static const std::array<int, 512> perm;
};

}  // namespace drelk::Util
