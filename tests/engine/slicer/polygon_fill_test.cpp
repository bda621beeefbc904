// Cap filling: the triangles cover the polygon exactly (area), turn the right way, and use every
// ring edge once and every diagonal twice — what keeps a cut piece closed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/slicer/polygon_fill.h"

namespace drelk::test {
namespace {

struct FillCase {
    std::string name;
    std::vector<std::vector<FillPoint>> rings;  // outer first; ids are positions in the list
    double area;
    friend void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<FillPoint> Square(double x0, double y0, double x1, double y1, bool clockwise) {
    std::vector<FillPoint> r = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    if (clockwise) std::swap(r[1], r[3]);
    return r;
}

class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, CoversThePolygonExactly) {
    const FillCase& c = GetParam();
    std::vector<FillPoint> points;
    std::vector<std::uint32_t> ids;
    std::vector<PolygonFill::Ring> rings;
    for (const auto& r : c.rings) {
        rings.push_back({static_cast<std::uint32_t>(ids.size()), static_cast<std::uint32_t>(r.size())});
        for (const FillPoint& p : r) {
            // Points met before (a hole touching another ring) keep their id.
            std::uint32_t id = static_cast<std::uint32_t>(points.size());
            for (std::uint32_t i = 0; i < points.size(); ++i)
                if (points[i].x == p.x && points[i].y == p.y) id = i;
            if (id == points.size()) points.push_back(p);
            ids.push_back(id);
        }
    }
    std::vector<std::uint32_t> tris;
    PolygonFill fill;
    fill.Fill(points, ids, rings, tris);
    ASSERT_EQ(tris.size() % 3, 0u);

    double area = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        const FillPoint a = points[tris[i]], b = points[tris[i + 1]], d = points[tris[i + 2]];
        const double t = ((b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)) / 2;
        EXPECT_GE(t, -1e-12) << "triangle " << i / 3 << " is turned over";
        area += t;
        for (int e = 0; e < 3; ++e) ++edges[{tris[i + e], tris[i + (e + 1) % 3]}];
    }
    EXPECT_NEAR(area, c.area, 1e-9);
    // Cancel diagonals (one each way); what is left must be the rings, outer counter-clockwise and
    // holes clockwise, each edge once.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> left;
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        const int net = n - (back == edges.end() ? 0 : back->second);
        if (net > 0) left[e] = net;
    }
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> expected;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        double twice = 0;
        const std::uint32_t* ring = ids.data() + rings[r].start;
        const std::uint32_t n = rings[r].count;
        for (std::uint32_t i = 0; i < n; ++i) {
            const FillPoint p = points[ring[i]], q = points[ring[(i + 1) % n]];
            twice += p.x * q.y - q.x * p.y;
        }
        const bool forward = (twice > 0) == (r == 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t a = ring[i], b = ring[(i + 1) % n];
            ++expected[forward ? std::make_pair(a, b) : std::make_pair(b, a)];
        }
    }
    EXPECT_EQ(left, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Slicer, FillTest,
    ::testing::Values(
        FillCase{"Square", {Square(0, 0, 1, 1, false)}, 1},
        FillCase{"ClockwiseSquare", {Square(0, 0, 2, 1, true)}, 2},
        // Points in a line along each side, as a cut through a face's diagonal leaves them.
        FillCase{"SidesWithMidpoints", {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}}, 4},
        FillCase{"Comb", {{{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
                 15 - 2 * 2},
        FillCase{"TwoHoles", {Square(0, 0, 6, 3, false), Square(1, 1, 2, 2, true), Square(4, 1, 5, 2, true)}, 16},
        // Holes listed the same way round as the outer ring are turned.
        FillCase{"HoleWoundLikeOuter", {Square(0, 0, 4, 4, false), Square(1, 1, 3, 3, false)}, 12},
        // A hole touching the outer ring at one point (the point is shared).
        FillCase{"HoleTouchingOuter", {Square(0, 0, 4, 4, false), {{0, 2}, {2, 3}, {2, 1}}}, 14},
        // Two holes meeting at a corner.
        FillCase{"HolesTouching", {Square(0, 0, 5, 3, false), Square(1, 0.5, 2, 1.5, true), Square(2, 1.5, 3, 2.5, true)},
                 13}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace drelk::test
