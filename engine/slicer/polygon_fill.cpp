// Ear clipping with hole bridging over a circular list of nodes kept in one vector (indices,
// not pointers, so the vector can grow and be reused).
//
// Sign convention: Area(p, q, r) is negative when p, q, r turn counter-clockwise. Outer rings run
// counter-clockwise, holes clockwise, so after bridging one ring runs counter-clockwise and its
// convex corners have a negative Area.
#include "engine/slicer/polygon_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace drelk {

namespace {

double SignedArea(const std::vector<FillPoint>& pts, const std::uint32_t* ids, std::uint32_t count) {
    double sum = 0;
    for (std::uint32_t i = 0, j = count - 1; i < count; j = i++) {
        const FillPoint& a = pts[ids[j]];
        const FillPoint& b = pts[ids[i]];
        sum += (a.x - b.x) * (a.y + b.y);
    }
    return sum;  // twice the area, positive for counter-clockwise
}

template <class N>
double Area(const N& p, const N& q, const N& r) {
    return (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y);
}

bool PointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
           (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

template <class N>
bool SamePlace(const N& a, const N& b) {
    return a.x == b.x && a.y == b.y;
}

int Sign(double v) { return (v > 0) - (v < 0); }

template <class N>
bool OnSegment(const N& p, const N& q, const N& r) {
    return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
           q.y >= std::min(p.y, r.y);
}

template <class N>
bool Intersects(const N& p1, const N& q1, const N& p2, const N& q2) {
    const int o1 = Sign(Area(p1, q1, p2));
    const int o2 = Sign(Area(p1, q1, q2));
    const int o3 = Sign(Area(p2, q2, p1));
    const int o4 = Sign(Area(p2, q2, q1));
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && OnSegment(p1, p2, q1)) return true;
    if (o2 == 0 && OnSegment(p1, q2, q1)) return true;
    if (o3 == 0 && OnSegment(p2, p1, q2)) return true;
    if (o4 == 0 && OnSegment(p2, q1, q2)) return true;
    return false;
}

}  // namespace

void PolygonFill::Fill(const std::vector<FillPoint>& points, const std::vector<std::uint32_t>& ids,
                       const std::vector<Ring>& rings, std::vector<std::uint32_t>& triangles) {
    if (rings.empty() || rings[0].count < 3) return;
    nodes_.clear();
    holes_.clear();
    out_ = &triangles;
    int outer = Link(points, ids.data() + rings[0].start, rings[0].count, true);
    for (std::size_t r = 1; r < rings.size(); ++r) {
        if (rings[r].count < 3) continue;
        const int h = Link(points, ids.data() + rings[r].start, rings[r].count, false);
        if (h >= 0) holes_.push_back(Leftmost(h));
    }
    // Holes from left to right, so each bridge sees the ones already merged.
    std::sort(holes_.begin(), holes_.end(), [this](int a, int b) {
        return nodes_[a].x < nodes_[b].x || (nodes_[a].x == nodes_[b].x && nodes_[a].y < nodes_[b].y);
    });
    for (int h : holes_) outer = EliminateHole(h, outer);
    outer = DropRepeats(outer);
    if (outer >= 0) Clip(outer, 0);
    out_ = nullptr;
}

int PolygonFill::Link(const std::vector<FillPoint>& points, const std::uint32_t* ids, std::uint32_t count,
                      bool counterClockwise) {
    int last = -1;
    if (counterClockwise == (SignedArea(points, ids, count) > 0)) {
        for (std::uint32_t i = 0; i < count; ++i) last = Insert(ids[i], points[ids[i]], last);
    } else {
        for (std::uint32_t i = count; i-- > 0;) last = Insert(ids[i], points[ids[i]], last);
    }
    return DropRepeats(last);
}

int PolygonFill::Insert(std::uint32_t id, const FillPoint& p, int last) {
    const int n = static_cast<int>(nodes_.size());
    nodes_.push_back({id, p.x, p.y, n, n, false});
    if (last >= 0) {
        Node& l = nodes_[last];
        nodes_[n].next = l.next;
        nodes_[n].prev = last;
        nodes_[l.next].prev = n;
        l.next = n;
    }
    return n;
}

void PolygonFill::Remove(int n) {
    nodes_[n].removed = true;
    nodes_[nodes_[n].next].prev = nodes_[n].prev;
    nodes_[nodes_[n].prev].next = nodes_[n].next;
}

// Consecutive nodes with the same id are one point of the cap: removing one changes nothing
// in the result. Returns a node still in the ring, or -1 when fewer than three remain.
int PolygonFill::DropRepeats(int start) {
    if (start < 0) return -1;
    int p = start, stop = start;
    bool again;
    do {
        again = false;
        const int next = nodes_[p].next;
        if (next != p && nodes_[p].id == nodes_[next].id) {
            Remove(next);
            stop = p;
            if (nodes_[p].next == p) break;
            again = true;
        } else {
            p = next;
        }
    } while (again || p != stop);
    if (nodes_[p].next == p || nodes_[nodes_[p].next].next == p) return -1;
    return p;
}

int PolygonFill::Leftmost(int start) const {
    int p = start, left = start;
    do {
        if (nodes_[p].x < nodes_[left].x || (nodes_[p].x == nodes_[left].x && nodes_[p].y < nodes_[left].y)) left = p;
        p = nodes_[p].next;
    } while (p != start);
    return left;
}

int PolygonFill::EliminateHole(int hole, int outer) {
    if (outer < 0) return outer;
    int bridge = FindBridge(hole, outer);
    if (bridge < 0) {
        // No visible point (a hole that is not really inside): join at the nearest point anyway,
        // so the cap still closes.
        double best = std::numeric_limits<double>::infinity();
        int p = outer;
        do {
            const double dx = nodes_[p].x - nodes_[hole].x, dy = nodes_[p].y - nodes_[hole].y;
            if (dx * dx + dy * dy < best) {
                best = dx * dx + dy * dy;
                bridge = p;
            }
            p = nodes_[p].next;
        } while (p != outer);
    }
    const int reverse = SplitPolygon(bridge, hole);
    DropRepeats(reverse);
    return DropRepeats(bridge);
}

// A point of the outer ring that the hole's leftmost point can see: cast a ray to the left, take
// the nearer end of the edge it hits, then prefer a reflex point inside the triangle so formed
// that makes the smallest angle with the ray.
int PolygonFill::FindBridge(int hole, int outer) const {
    const Node& h = nodes_[hole];
    const double hx = h.x, hy = h.y;
    double qx = -std::numeric_limits<double>::infinity();
    int m = -1;
    int p = outer;
    do {
        const Node& a = nodes_[p];
        const Node& b = nodes_[a.next];
        if (hy <= a.y && hy >= b.y && b.y != a.y) {
            const double x = a.x + (hy - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x <= hx && x > qx) {
                qx = x;
                m = a.x < b.x ? p : a.next;
                if (x == hx) return m;  // the hole touches this edge
            }
        }
        p = a.next;
    } while (p != outer);
    if (m < 0) return -1;

    const int stop = m;
    const double mx = nodes_[m].x, my = nodes_[m].y;
    double tanMin = std::numeric_limits<double>::infinity();
    p = m;
    do {
        const Node& n = nodes_[p];
        if (hx >= n.x && n.x >= mx && hx != n.x &&
            PointInTriangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, n.x, n.y)) {
            const double tan = std::fabs(hy - n.y) / (hx - n.x);
            if (LocallyInside(p, hole) &&
                (tan < tanMin ||
                 (tan == tanMin && (n.x > nodes_[m].x || (n.x == nodes_[m].x && SectorContainsSector(m, p)))))) {
                m = p;
                tanMin = tan;
            }
        }
        p = n.next;
    } while (p != stop);
    return m;
}

bool PolygonFill::SectorContainsSector(int m, int p) const {
    const Node& M = nodes_[m];
    const Node& P = nodes_[p];
    return Area(nodes_[M.prev], M, nodes_[P.prev]) < 0 && Area(nodes_[P.next], M, nodes_[M.next]) < 0;
}

// Joins a and b by a two-way diagonal: a -> b ... and b' -> a' ... where a', b' are copies.
// Returns b'.
int PolygonFill::SplitPolygon(int a, int b) {
    const int a2 = static_cast<int>(nodes_.size());
    nodes_.push_back({nodes_[a].id, nodes_[a].x, nodes_[a].y, -1, -1, false});
    const int b2 = a2 + 1;
    nodes_.push_back({nodes_[b].id, nodes_[b].x, nodes_[b].y, -1, -1, false});
    const int an = nodes_[a].next;
    const int bp = nodes_[b].prev;
    nodes_[a].next = b;
    nodes_[b].prev = a;
    nodes_[a2].next = an;
    nodes_[an].prev = a2;
    nodes_[b2].next = a2;
    nodes_[a2].prev = b2;
    nodes_[bp].next = b2;
    nodes_[b2].prev = bp;
    return b2;
}

void PolygonFill::Emit(int a, int b, int c) {
    const std::uint32_t ia = nodes_[a].id, ib = nodes_[b].id, ic = nodes_[c].id;
    if (ia == ib || ib == ic || ia == ic) return;  // no area, and its two real edges cancel
    out_->push_back(ia);
    out_->push_back(ib);
    out_->push_back(ic);
}

// pass 0: clean ears only; pass 1: flat ears too; then a split along a diagonal, then a fan.
// A nested call (the next pass, or the halves of a split) ends this one, so the reflex list is
// never needed again once it is rebuilt there.
void PolygonFill::Clip(int ear, int pass) {
    if (ear < 0) return;
    reflex_.clear();
    int p = ear;
    do {
        if (Area(nodes_[nodes_[p].prev], nodes_[p], nodes_[nodes_[p].next]) >= 0) reflex_.push_back(p);
        p = nodes_[p].next;
    } while (p != ear);
    int stop = ear;
    while (nodes_[ear].prev != nodes_[ear].next) {
        const int prev = nodes_[ear].prev;
        const int next = nodes_[ear].next;
        if (IsEar(ear, pass > 0)) {
            Emit(prev, ear, next);
            Remove(ear);
            // Skipping one point avoids a fan of slivers around a single corner.
            ear = nodes_[next].next;
            stop = ear;
            continue;
        }
        ear = next;
        if (ear == stop) {
            if (pass == 0) Clip(ear, 1);
            else SplitClip(ear);
            return;
        }
    }
}

bool PolygonFill::IsEar(int ear, bool allowFlat) const {
    const int ia = nodes_[ear].prev, ic = nodes_[ear].next;
    const Node& a = nodes_[ia];
    const Node& b = nodes_[ear];
    const Node& c = nodes_[ic];
    const double turn = Area(a, b, c);
    if (turn > 0 || (turn == 0 && !allowFlat)) return false;  // reflex (or flat): not an ear
    const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    // Only a reflex (or flat) corner can reach into the ear.
    for (const int p : reflex_) {
        const Node& n = nodes_[p];
        if (n.removed || p == ia || p == ear || p == ic) continue;
        if (n.x < x0 || n.x > x1 || n.y < y0 || n.y > y1) continue;
        if (SamePlace(n, a)) continue;  // a copy of the ear's first corner (a bridge end)
        if (PointInTriangle(a.x, a.y, b.x, b.y, c.x, c.y, n.x, n.y) &&
            Area(nodes_[n.prev], n, nodes_[n.next]) >= 0)
            return false;
    }
    return true;
}

bool PolygonFill::LocallyInside(int a, int b) const {
    const Node& A = nodes_[a];
    const Node& B = nodes_[b];
    const Node& P = nodes_[A.prev];
    const Node& N = nodes_[A.next];
    return Area(P, A, N) < 0 ? Area(A, B, N) >= 0 && Area(A, P, B) >= 0 : Area(A, B, P) < 0 || Area(A, N, B) < 0;
}

bool PolygonFill::MiddleInside(int a, int b) const {
    const double px = (nodes_[a].x + nodes_[b].x) / 2, py = (nodes_[a].y + nodes_[b].y) / 2;
    bool inside = false;
    int p = a;
    do {
        const Node& n = nodes_[p];
        const Node& m = nodes_[n.next];
        if (((n.y > py) != (m.y > py)) && m.y != n.y && (px < (m.x - n.x) * (py - n.y) / (m.y - n.y) + n.x))
            inside = !inside;
        p = n.next;
    } while (p != a);
    return inside;
}

bool PolygonFill::IntersectsPolygon(int a, int b) const {
    const Node& A = nodes_[a];
    const Node& B = nodes_[b];
    int p = a;
    do {
        const Node& n = nodes_[p];
        const Node& m = nodes_[n.next];
        if (n.id != A.id && m.id != A.id && n.id != B.id && m.id != B.id && Intersects(n, m, A, B)) return true;
        p = n.next;
    } while (p != a);
    return false;
}

bool PolygonFill::IsValidDiagonal(int a, int b) const {
    const Node& A = nodes_[a];
    const Node& B = nodes_[b];
    return A.id != B.id && nodes_[A.next].id != B.id && nodes_[A.prev].id != B.id && !IntersectsPolygon(a, b) &&
           LocallyInside(a, b) && LocallyInside(b, a) && MiddleInside(a, b);
}

void PolygonFill::SplitClip(int start) {
    int a = start;
    do {
        for (int b = nodes_[nodes_[a].next].next; b != nodes_[a].prev; b = nodes_[b].next) {
            if (!IsValidDiagonal(a, b)) continue;
            int c = SplitPolygon(a, b);
            a = DropRepeats(a);
            c = DropRepeats(c);
            Clip(a, 0);
            Clip(c, 0);
            return;
        }
        a = nodes_[a].next;
    } while (a != start);
    Fan(start);
}

void PolygonFill::Fan(int start) {
    for (int p = nodes_[start].next; nodes_[p].next != start; p = nodes_[p].next) Emit(start, p, nodes_[p].next);
}

}  // namespace drelk
