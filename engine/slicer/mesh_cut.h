#pragma once
// Cutting a triangle mesh in two along a plane: the pure geometry under the scene slicer.
//
// Triangles that cross the plane are split; the section is traced into loops (several loops and
// holes included) and each piece gets a cap, in its own material slot, that closes it again. A
// closed, consistently wound mesh gives two closed pieces whose volumes add up to the original's.
// Vertices within a small tolerance of the plane count as on it, so planes through vertices,
// edges or faces never make slivers of no width. Engine-internal.
#include <cstdint>
#include <vector>

#include "engine/slicer/polygon_fill.h"
#include "platform/mesh.h"

namespace drelk {

/// A cutting plane in the mesh's own space. The normal need not be unit length.
struct CutPlane {
    Vector3 point{};
    Vector3 normal{0, 1, 0};
};

struct CutOptions {
    /// Colour of the cap's vertices (used when the mesh has vertex colours).
    Color capColor = Color::white();
    /// The submesh that receives the caps: an existing one (a piece cut again keeps one cap slot)
    /// or, when out of range (the default), a new submesh after the mesh's own.
    int capSubmesh = -1;
    /// Cap texture coordinates are the point's position on the plane in metres times this.
    float capUvScale = 1.0f;
};

/// What the last cut did (for tests, tools and logs).
struct CutStats {
    int loops = 0;       ///< closed section loops that were capped as outer boundaries
    int holes = 0;       ///< loops capped as holes inside another loop
    int openChains = 0;  ///< section pieces that did not close (an open mesh): left uncapped
    int capSubmesh = -1; ///< where the caps went
    std::size_t capTriangles = 0;
};

/// Cuts meshes; keeps its scratch buffers, so repeated cuts do not allocate once they have seen
/// a mesh of the same size. Not thread-safe: use one cutter per thread.
class MeshCutter {
public:
    /// Cuts `mesh` along `plane` into `neg` (behind the plane, against its normal) and `pos` (in
    /// front). Outputs are overwritten (their capacity is reused) and keep the mesh's attributes
    /// (normals, UVs and colours interpolated on cut edges) and submeshes, plus the cap submesh.
    /// Cap normals face the removed side; cap UVs are a planar mapping, the same on both pieces.
    ///
    /// Returns false, with both outputs emptied (no vertices, no triangles), when nothing is cut: the plane misses the mesh
    /// or only touches it (every vertex on one side, or within tolerance), the mesh has no
    /// triangles, the plane normal is zero, or a position or the plane is not finite. Open or
    /// non-manifold meshes are cut too; section chains that do not close stay uncapped.
    [[nodiscard]] bool Cut(const Mesh& mesh, const CutPlane& plane, Mesh& neg, Mesh& pos,
                           const CutOptions& options = {});

    const CutStats& stats() const { return stats_; }

    /// Vertices closer to the plane than this fraction of the mesh's largest extent count as on it.
    static constexpr float kRelativeTolerance = 1e-5f;

private:
    struct Piece;
    struct EdgePoint {
        std::uint32_t a, b;  // vertex indices, a < b
        std::uint32_t neg, pos, weld;
    };
    struct WeldSlot {
        std::uint32_t key[3];
        std::uint32_t id;
    };
    struct Directed {
        std::uint32_t a, b;
    };

    static void Reset(Mesh& m, std::size_t submeshes);
    std::uint32_t Use(Piece& piece, std::uint32_t v);
    const EdgePoint& Split(Piece& neg, Piece& pos, std::uint32_t a, std::uint32_t b);
    std::uint32_t Weld(Vector3 p);
    std::uint32_t WeldVertex(std::uint32_t v);
    void AddPlaneEdge(std::uint32_t a, std::uint32_t b);
    void TraceLoops();
    void BuildCaps(Mesh& neg, Mesh& pos, int capSubmesh, const CutOptions& options);

    const Mesh* mesh_ = nullptr;
    Vector3 normal_{};
    bool hasNormals_ = false, hasUv_ = false, hasColors_ = false;
    CutStats stats_;

    // Per vertex of the input.
    std::vector<float> dist_;
    std::vector<std::int8_t> side_;
    std::vector<std::uint32_t> remapNeg_, remapPos_, weldOfVertex_;
    // Cut edges: open-addressing table from a vertex pair to its point.
    std::vector<std::uint32_t> edgeTable_;
    std::vector<EdgePoint> edgePoints_;
    // Points on the plane, welded by exact position.
    std::vector<WeldSlot> weldTable_;
    std::vector<Vector3> planePoints_;
    // Section edges of the negative piece, then the loops traced from them.
    std::vector<Directed> planeEdges_;
    std::vector<std::uint32_t> outStart_, outEdges_, pathPos_, cursor_, trail_, starts_;
    std::vector<std::uint8_t> edgeUsed_;
    std::vector<std::uint32_t> loopIds_;
    std::vector<PolygonFill::Ring> loops_;
    // Caps.
    std::vector<FillPoint> points2d_;
    std::vector<double> loopArea_;
    std::vector<int> loopParent_;
    std::vector<std::uint32_t> capTriangles_, capNeg_, capPos_;
    std::vector<PolygonFill::Ring> rings_;
    PolygonFill fill_;
};

}  // namespace drelk
