/*
 * Turns a 3D point into a repeatable, smoothly varying value by adding up what the four corners of
 * its simplex contribute. GetNoise skews the point onto an integer lattice with fastfloor, hashes
 * each corner's indices through perm to choose a row of grad3, and weights that row's dot product
 * by distance. The tables are constants, so calls share no changing state.
 */
#include "game/foundation/Noise.h"

namespace drelk::Util {

namespace {

constexpr std::array<int, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// With 256 entries, all in 0..255 and none repeated, no value can be absent.
constexpr bool IsPermutation(const std::array<int, 256>& table) {
    std::array<bool, 256> seen{};
    for (const int v : table) {
        if (v < 0 || v > 255 || seen[v]) return false;
        seen[v] = true;
    }
    return true;
}
// A mistyped entry would repeat a value and bias the noise without any visible failure.
static_assert(IsPermutation(kPermutation), "the noise table must hold every value 0..255 once");

constexpr std::array<int, 512> Doubled(const std::array<int, 256>& table) {
    std::array<int, 512> out{};
    for (int i = 0; i < 512; ++i) out[i] = table[i & 255];
    return out;
}

// Truncation toward zero that stays defined for values outside the int range (and NaN): the
// noise is meaningless there anyway, but it must not be undefined behaviour.
int Truncate(double x) {
    // The limit is one above the smallest int because fastfloor may subtract 1 from the result.
    // The negated test also catches NaN, which fails every ordered comparison.
    if (!(x >= -2147483647.0)) return -2147483647;
    if (x > 2147483647.0) return 2147483647;
    return static_cast<int>(x);
}

}  // namespace

// Constant-initialised: ready before any other static code can ask for noise.
const std::array<std::array<int, 3>, 12> Noise::grad3 = {{{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                                          {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                                          {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}}};
const std::array<int, 256> Noise::p = kPermutation;
const std::array<int, 512> Noise::perm = Doubled(kPermutation);

int Noise::fastfloor(double x) {
    const int whole = Truncate(x);
    // Truncation moves negatives up, so -1.5 becomes -1 and then -2. Whole negatives drop too:
    // -2.0 gives -3.
    return x > 0 ? whole : whole - 1;
}

double Noise::dot(const std::array<int, 3>& g, double x, double y, double z) { return g[0] * x + g[1] * y + g[2] * z; }

float Noise::GetNoise(double pX, double pY, double pZ) {
    constexpr double kF3 = 1.0 / 3.0;
    constexpr double kG3 = 1.0 / 6.0;

    // Skew the input space to find the simplex cell.
    const double s = (pX + pY + pZ) * kF3;
    const int i = fastfloor(pX + s);
    const int j = fastfloor(pY + s);
    const int k = fastfloor(pZ + s);
    // The sum in double: three lattice indices near the int limits must not overflow.
    const double t = (static_cast<double>(i) + j + k) * kG3;
    const double x0 = pX - (i - t);
    const double y0 = pY - (j - t);
    const double z0 = pZ - (k - t);

    // Which of the six tetrahedra of the cell holds the point: offsets of corners 2 and 3.
    int i1, j1, k1, i2, j2, k2;
    // The walk from corner 0 to corner 3 steps first along the axis with the largest offset, then
    // the second largest. Point (0.5, 0.2, 0.1) lies in cell (0, 0, 0), so its order x, y, z gives
    // offsets (1, 0, 0) and (1, 1, 0).
    if (x0 >= y0) {
        if (y0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        } else if (x0 >= z0) {
            i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
        } else {
            i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
        }
    } else {
        if (y0 < z0) {
            i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
        } else if (x0 < z0) {
            i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
        } else {
            i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
        }
    }

    // Each lattice step adds kG3 back on all three axes to undo the skew: 1/6, then 1/3, then 1/2.
    const double x1 = x0 - i1 + kG3, y1 = y0 - j1 + kG3, z1 = z0 - k1 + kG3;
    const double x2 = x0 - i2 + 2.0 * kG3, y2 = y0 - j2 + 2.0 * kG3, z2 = z0 - k2 + 2.0 * kG3;
    const double x3 = x0 - 1.0 + 3.0 * kG3, y3 = y0 - 1.0 + 3.0 * kG3, z3 = z0 - 1.0 + 3.0 * kG3;

    // Masking handles negative indices (-1 becomes 255) and repeats the hash every 256 cells per
    // lattice axis. The largest index below is 255 + 1 + 255 = 511, the last entry of perm.
    const int ii = i & 255, jj = j & 255, kk = k & 255;
    const int gi0 = perm[ii + perm[jj + perm[kk]]] % 12;
    const int gi1 = perm[ii + i1 + perm[jj + j1 + perm[kk + k1]]] % 12;
    const int gi2 = perm[ii + i2 + perm[jj + j2 + perm[kk + k2]]] % 12;
    const int gi3 = perm[ii + 1 + perm[jj + 1 + perm[kk + 1]]] % 12;

    const auto corner = [](int gi, double x, double y, double z) {
        double tc = 0.6 - x * x - y * y - z * z;
        // Without this cut-off, the fourth power would turn a negative tc into a positive weight
        // that grows with distance.
        if (tc < 0) return 0.0;
        tc *= tc;
        return tc * tc * dot(grad3[gi], x, y, z);
    };
    const float n = static_cast<float>(corner(gi0, x0, y0, z0) + corner(gi1, x1, y1, z1) +
                                       corner(gi2, x2, y2, z2) + corner(gi3, x3, y3, z3));
    // At the origin the cell is (-1, -1, -1): corners 0 to 2 are beyond the cut-off and corner 3
    // lies on the point, so its dot product is 0 and the result 0.5.
    return (n * 32.0f + 1.0f) * 0.5f;
}

}  // namespace drelk::Util
