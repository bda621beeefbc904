#pragma once
/// Cutting scene objects in two along a plane: what the thrown swords do to props.
///
/// `MeshSlicer::Slice` cuts an object's MeshFilter mesh and replaces the object by two pieces.
/// Each piece is a new scene object beside the original (same parent, pose, layer and tag;
/// named "<name>_neg" and "<name>_pos") with:
///  - a MeshFilter holding its part of the mesh, closed again by a cap in its own material slot
///    (one extra submesh, reused when a piece is cut again), coloured with the Sliceable's
///    `capColor`; that slot draws the lit "SliceCap" material (white, or `capColor` for a mesh
///    without vertex colours), so the inside shows its own colour, untouched by the outside's
///    colour and texture; the other slots keep the original's materials, those set by code too;
///  - a convex MeshCollider of the piece's vertices (at most `kMaxHullPoints` of them: the
///    outermost in a fixed set of directions, so the hull keeps the outline at a bounded cost);
///  - a Rigidbody: kinematic if the original's was, with its other settings and its velocity;
///    the original's mass is shared by volume (each piece keeps at least 1% of it); an object
///    with no Rigidbody gives pieces of `Sliceable::density` × world volume;
///  - a copy of every component of the original whose type travels with pieces
///    (`TypeBuilder::TravelsWithPieces`): same fields, same enabled state; references it held
///    to the original, its transform, its components or anything below it point at the piece's
///    counterparts (or none when the piece has no counterpart);
///  - a Sliceable (Sliceable travels with pieces), so a piece can be cut again;
///  - what the original's drawn children show (see "Drawn children" below).
/// Then `ObjectSliced(original, neg, pos)` runs once on every component of the original that
/// implements SliceReceiver; then the original is deactivated at once (it leaves physics and
/// stops its sequences, so it never pushes its own pieces) and destroyed at the end of the frame,
/// with its children.
///
/// "neg" is the piece behind the plane (against its normal), "pos" the one in front.
///
/// Drawn children. A cut car keeps its cabin, a cut helicopter its tail and glass: the pieces
/// carry the original's children that only draw. A child is carried when it is active and every
/// component it has is a MeshFilter, a MeshRenderer, an Animator or a SlicedPart, and it draws
/// something: it has a MeshRenderer and a mesh (a MeshRenderer "model" counts: the renderer
/// built it into the child's MeshFilter when the child woke), or a carried child of its own.
/// Each carried child is cut by the same world plane: its part behind the plane goes under
/// "neg", its part in front under "pos", as a new object with the child's name, tag, layer and
/// local pose (so its world pose stays), a MeshFilter with that part closed by a cap in its own
/// material slot (reused when cut again), coloured with the target's Sliceable `capColor`, and a
/// copy of its MeshRenderer (fields, enabled state and materials, those set by code included). A
/// child wholly on one side goes whole (sharing its mesh) under that side's piece only; a child
/// that only groups others (a rotor hub) goes where its carried children go. Grandchildren follow
/// the same rule under their carried parent. Every carried object gets a SlicedPart. Animators
/// are not copied: the carried parts keep the pose they had at the cut. Anything else (a
/// collider, a body, a game component, sprites, texts, trails, particles, shadows, an empty
/// marker) leaves the child, and everything under it, to be destroyed with the original. The
/// pieces' colliders and masses come from the target's own mesh only; carried parts add none.
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class Collider;

/// Implemented by game components that react to their object being cut (loot, score, sound).
class SliceReceiver {
public:
    /// Runs after both pieces exist (active, with all their components) and before the original
    /// is deactivated. A piece reads nullptr if an earlier receiver destroyed it at once.
    virtual void ObjectSliced(GameObject* original, GameObject* resutlNeg, GameObject* resultPos) = 0;

protected:
    ~SliceReceiver() = default;
};

/// Marks an object as one the blades cut. Needs a MeshFilter with a mesh on the same object.
class Sliceable : public Component {
    DRELK_COMPONENT(Sliceable, Component)
public:
    static constexpr Color kDefaultCapColor{0.92f, 0.84f, 0.68f, 1};
    /// Colour of the cut faces (the cap's vertex colour; the cap also has its own submesh).
    Color capColor = kDefaultCapColor;
    /// kg per m³ of world volume, for the pieces of an object that has no Rigidbody.
    float density = 1.0f;
    /// The submesh that holds the caps of earlier cuts, or -1 (set by the slicer on pieces).
    int capSubmesh = -1;

    static void Describe(TypeBuilder<Sliceable>& t) {
        t.Field("capColor", &Sliceable::capColor).Field("density", &Sliceable::density).TravelsWithPieces();
    }
};

/// Marks a drawn child that the slicer carried onto a piece (see "Drawn children" above), and
/// keeps where its cut faces went, so cutting the piece again reuses one cap slot per part.
class SlicedPart : public Component {
    DRELK_COMPONENT(SlicedPart, Component)
public:
    /// The submesh that holds the caps of the cuts through this part, or -1 (never cut: a whole
    /// copy, or a part that only groups others).
    int capSubmesh = -1;
};

/// The outcome of a cut: both pieces, or none when nothing was cut.
struct SliceResult {
    Ref<GameObject> neg;
    Ref<GameObject> pos;
    explicit operator bool() const { return neg.get() != nullptr || pos.get() != nullptr; }
};

namespace MeshSlicer {
/// Most points a piece's MeshCollider gets.
inline constexpr int kMaxHullPoints = 32;

/// Cuts `target` along the plane through `worldPlanePoint` with normal `worldPlaneNormal`
/// (world space; need not be unit length). Nothing is cut (an empty result) when the target is
/// none, inactive, already being destroyed, has no MeshFilter mesh, or the plane misses the mesh
/// or only touches it. Works on any such object; Sliceable is what blades look for.
SliceResult Slice(GameObject* target, Vector3 worldPlanePoint, Vector3 worldPlaneNormal);
}  // namespace MeshSlicer

/// A cutting edge: cuts the Sliceable objects its trigger collider touches, along its own plane.
/// The blade's edge runs along its up axis and it swings along its forward axis, so it cuts in
/// its local Y-Z plane: the plane through the blade's position whose normal is its right (X).
/// Within one swing it never cuts the same object, or a piece it made, twice; BeginSwing starts
/// a new swing. A disabled blade cuts nothing.
class Blade : public Component {
    DRELK_COMPONENT(Blade, Component)
public:
    /// Forgets what this swing cut (call when a throw or swing starts).
    void BeginSwing();
    /// Cuts `target` (it must have a Sliceable) along the blade's plane now, as a trigger contact
    /// does, unless this swing already cut it or made it.
    SliceResult Cut(GameObject* target);
    /// Cuts made since the last BeginSwing.
    int cutsThisSwing() const { return cuts_; }

    /// Cuts the touched collider's object, or its body's object when only that one is Sliceable.
    void OnTriggerEnter(Collider* other) override;

    static void Describe(TypeBuilder<Blade>& t) { t.Op("BeginSwing", &Blade::BeginSwing); }

private:
    bool Remembers(const GameObject* g) const;
    std::vector<RefBase> swing_;  // objects cut and pieces made in this swing
    int cuts_ = 0;
};

}  // namespace drelk
