#pragma once
// Fills a plane polygon with holes by ear clipping (holes are first bridged into the outer
// ring). Used for the caps of cut meshes; engine-internal.
//
// The result always covers every ring edge exactly once and every diagonal twice (once each way),
// so a cap made from it closes the cut mesh even when the polygon is not simple: steps that find
// no clean ear fall back to splitting along a valid diagonal and, last, to a fan. Flat triangles
// (three points in a line) are kept for that reason; triangles that repeat a point are dropped.
#include <cstdint>
#include <vector>

namespace drelk {

struct FillPoint {
    double x = 0, y = 0;
};

class PolygonFill {
public:
    /// Appends triangles (three point ids each, counter-clockwise, x right and y up) that fill
    /// `rings`: ring 0 is the outer boundary, the others holes inside it. A ring is `count` ids
    /// starting at `ids[start]`; ids index `points`. Either orientation is accepted (rings are
    /// turned as needed). Scratch memory is kept between calls.
    struct Ring {
        std::uint32_t start = 0, count = 0;
    };
    void Fill(const std::vector<FillPoint>& points, const std::vector<std::uint32_t>& ids, const std::vector<Ring>& rings,
              std::vector<std::uint32_t>& triangles);

private:
    struct Node {
        std::uint32_t id;
        double x, y;
        int prev, next;
        bool removed;
    };
    int Link(const std::vector<FillPoint>& points, const std::uint32_t* ids, std::uint32_t count, bool counterClockwise);
    int Insert(std::uint32_t id, const FillPoint& p, int last);
    void Remove(int n);
    int DropRepeats(int start);
    int Leftmost(int start) const;
    int EliminateHole(int hole, int outer);
    int FindBridge(int hole, int outer) const;
    int SplitPolygon(int a, int b);
    void Clip(int ear, int pass);
    bool IsEar(int ear, bool allowFlat) const;
    bool IsValidDiagonal(int a, int b) const;
    bool IntersectsPolygon(int a, int b) const;
    bool LocallyInside(int a, int b) const;
    bool MiddleInside(int a, int b) const;
    bool SectorContainsSector(int m, int p) const;
    void SplitClip(int start);
    void Fan(int start);
    void Emit(int a, int b, int c);

    std::vector<Node> nodes_;
    std::vector<int> holes_;
    // Corners of the ring being clipped that may block an ear (reflex or flat ones). Clipping
    // only makes corners more convex, so the list is built once per pass and thinned as it goes.
    std::vector<int> reflex_;
    std::vector<std::uint32_t>* out_ = nullptr;
};

}  // namespace drelk
