// The physics system: records kept in step with the scene (the step itself and contacts are in
// physics_step.cpp).
//
// Sections: helpers · construction · join and leave · sync · colliders · bodies · joints ·
// settings · access for components.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/access.h"
#include "engine/physics/bullet_convert.h"
#include "engine/physics/shapes.h"
#include "platform/engine/log.h"

namespace drelk {

using namespace physics_detail;

// --- helpers ----------------------------------------------------------------------------------

namespace {

// Given to bodies and to colliders with their own object. Bullet multiplies the two sides of a
// contact, so any pair here gets 0.6 * 0.6 = 0.36.
constexpr float kFriction = 0.6f;

// The limit is on squared length, so origins may differ by 1e-5. The dot product is taken as
// absolute because q and -q are the same rotation.
bool NearlySame(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-10f) return false;
    return std::fabs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-7f;
}

// The slot freed last is reused first and still holds whatever was left in it, so callers reset
// it. Growing the vector can move the records: take no reference before this call.
template <class T>
int TakeSlot(std::vector<T>& records, std::vector<int>& free) {
    if (!free.empty()) {
        const int slot = free.back();
        free.pop_back();
        return slot;
    }
    records.emplace_back();
    return static_cast<int>(records.size()) - 1;
}

// Keeps the order of the rest, which matters for a body's solids: their positions are the child
// indices of its compound shape.
void EraseValue(std::vector<int>& v, int value) { v.erase(std::remove(v.begin(), v.end(), value), v.end()); }

}  // namespace

bool PhysicsWorld::PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both sides must accept each other: each one's group bit has to be in the other's mask.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
    if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
    const auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // The owner (body slot + 1, 0 for static) is the same for two parts of one body and for two
    // static things: neither pair is wanted.
    if (a->getUserIndex2() == b->getUserIndex2()) return false;
    if (!a->hasContactResponse() || !b->hasContactResponse()) return true;  // a trigger and a body
    // Two solids need at least one side that can be pushed; a kinematic platform sliding through a
    // static wall makes no pair.
    return !a->isStaticOrKinematicObject() || !b->isStaticOrKinematicObject();
}

// --- construction -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : world_(world), changes_(world.transformChanges()) {
    // From here on the world lists transform changes for us. SyncMoved finds moved objects through
    // that list alone.
    changes_.listening = true;
    // One mask per layer with all 32 bits set: at the start every layer collides with every other.
    for (std::uint32_t& m : masks_) m = ~0u;
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    // What moves between steps (teleports, queries bringing poses up) is paired once, in the
    // step, rather than on every bounds update.
    broadphase_->m_deferedcollide = true;
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    dynamics_ =
        std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    // Bodies are flagged to ignore the Bullet world's gravity, so ApplySettings and SetGravity
    // also give it to each body.
    dynamics_->setGravity(ToBt(gravity_));
    broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
    // A system lives as long as its world, so this hook never outlives it.
    world.AddHook(FramePhase::FixedStep, [this] { Step(world_.time.fixedDeltaTime); });
}

PhysicsWorld::~PhysicsWorld() {
    // Components normally left already (the world tears the scene down first).
    for (JointRecord& j : joints_) {
        // Joints go first: a constraint refers to its bodies, and DropJoint still looks into the
        // body records to wake them.
        DropJoint(j);
        if (j.component) Discharge(*j.component);
    }
    for (ColliderRecord& c : colliders_) {
        if (c.object) dynamics_->removeCollisionObject(c.object.get());
        // Without this a component that outlives the system would still find a pointer to it
        // through Of.
        if (c.component) Discharge(*c.component);
    }
    for (BodyRecord& b : bodies_) {
        if (b.inWorld) dynamics_->removeRigidBody(b.body.get());
        if (b.component) Discharge(*b.component);
    }
    // Everything has left the Bullet world by now, so the records can free their objects while
    // that world still exists.
    joints_.clear();
    bodies_.clear();
    colliders_.clear();
    dynamics_.reset();
    // The lists belong to the world, not to this system: stop them filling and leave them empty.
    changes_.listening = false;
    changes_.changed.clear();
    changes_.relinked.clear();
}

namespace {
struct Membership {
    std::uint32_t generation = 0;  // of the component's handle; 0: nobody
    PhysicsWorld* world = nullptr;
    int slot = -1;
};
// By handle slot, for every world of the process (handles are process-wide). Never freed: a
// component may leave while statics are torn down at exit.
std::vector<Membership>& Members() {
    static auto* members = new std::vector<Membership>();
    return *members;
}
const Membership* MembershipOf(const Component& c) {
    // The handle's index alone is not enough, since handle slots are reused. An entry left by
    // generation 3 does not match a new component with the same index and generation 4.
    const RefBase h = c.handle();
    const std::vector<Membership>& m = Members();
    return h.index < m.size() && m[h.index].generation == h.generation ? &m[h.index] : nullptr;
}
}  // namespace

PhysicsWorld* PhysicsWorld::Of(const Component& c) {
    const Membership* m = MembershipOf(c);
    return m ? m->world : nullptr;
}

// The number indexes colliders_, bodies_ or joints_, depending on the component's type; -1 means
// it has not joined.
int PhysicsWorld::SlotOf(const Component& c) {
    const Membership* m = MembershipOf(c);
    return m ? m->slot : -1;
}

void PhysicsWorld::Enlist(const Component& c, int slot) {
    const RefBase h = c.handle();
    std::vector<Membership>& m = Members();
    // Grows to at least double, so a run of new handles does not resize each time: size 10 and
    // index 10 give 20 entries.
    if (h.index >= m.size()) m.resize(std::max<std::size_t>(h.index + 1, m.size() * 2));
    m[h.index] = {h.generation, this, slot};
}

void PhysicsWorld::Discharge(const Component& c) {
    const RefBase h = c.handle();
    std::vector<Membership>& m = Members();
    // An entry of another generation belongs to another component and is left alone.
    if (h.index < m.size() && m[h.index].generation == h.generation) m[h.index] = Membership{};
}

PhysicsWorld* PhysicsWorld::Current() {
    World* w = World::Current();
    // Asking for the system makes it on first use, so the first component to switch on creates the
    // physics of its world. Without a current world there is none.
    return w ? &w->System<PhysicsWorld>() : nullptr;
}

// --- join and leave ---------------------------------------------------------------------------

void PhysicsWorld::Join(Collider& c) {
    // A component belongs to one world at a time; joining again, here or elsewhere, does nothing.
    if (Of(c)) return;
    const int slot = TakeSlot(colliders_, freeColliders_);
    ColliderRecord& r = colliders_[static_cast<std::size_t>(slot)];
    r = ColliderRecord{};
    r.component = &c;
    // A new serial for each join lets the contact code tell this collider from an earlier one in
    // the same slot.
    r.serial = nextSerial_++;
    r.kind = KindOf(c);
    Enlist(c, slot);
    WatchCollider(slot);
    ForgetGathered(c.transform());
    // No shape is built yet: Resolve does that at the next sync, when the object's other
    // components and its scale may have been set. This must follow the reset above, which clears
    // the pending flag.
    MarkPending(slot);
}

void PhysicsWorld::Leave(Collider& c) {
    if (Of(c) != this) return;
    const int slot = SlotOf(c);
    // Unplace and UnwatchCollider read the record's body, child and list link, so both come before
    // the record is cleared.
    Unplace(slot);
    UnwatchCollider(slot);
    ForgetGathered(c.transform());
    // The slot may still be in pending_. ResolveStructure skips it there while it has no
    // component, or resolves whichever collider has taken it by then.
    colliders_[static_cast<std::size_t>(slot)] = ColliderRecord{};
    freeColliders_.push_back(slot);
    Discharge(c);
}

void PhysicsWorld::Join(Rigidbody& rb) {
    if (Of(rb)) return;
    const int slot = TakeSlot(bodies_, freeBodies_);
    BodyRecord& b = bodies_[static_cast<std::size_t>(slot)];
    b = BodyRecord{};
    b.component = &rb;
    // Placeholder mass and shape, and no motion state: ApplySettings sets the real mass, Configure
    // sets the shape, and WriteBack copies poses out itself.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &emptyShape_);
    info.m_friction = kFriction;
    b.body = std::make_unique<btRigidBody>(info);
    // ColliderOf takes an index of 0 or more for a collider's slot; -1 sends it to the second
    // index, which names the body.
    b.body->setUserIndex(-1);
    // Shifted by one because 0 stands for static things: the body in slot 0 is owner 1.
    b.body->setUserIndex2(slot + 1);
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);  // gravity is ours to give
    const Transform& t = *rb.transform();
    // Recorded now so that the next SyncBody does not take the starting pose for a move.
    b.version = ChainVersion(&t, nullptr);
    b.scale = t.lossyScale();
    b.layer = rb.gameObject()->layer();
    b.kinematic = !rb.isKinematic;  // differs on purpose: ApplySettings sets the flags
    ApplySettings(b);
    Teleport(b);
    Enlist(rb, slot);
    WatchBody(slot);
    ForgetGathered(rb.transform());
    // Colliders on this object or below it may have been static or part of an ancestor's body;
    // ResolveStructure makes them look for their owner again.
    adopt_.push_back(slot);
    // Even a body without colliders needs this: Configure is what puts it into the Bullet world.
    MarkReshape(slot);
    structureDirty_ = true;
    // Joints that were waiting for this body get another try.
    jointsDirty_ = true;
}

void PhysicsWorld::Leave(Rigidbody& rb) {
    if (Of(rb) != this) return;
    const int slot = SlotOf(rb);
    // A constraint keeps references to its bodies, so those touching this one have to go before
    // the body is freed.
    for (JointRecord& j : joints_)
        if (j.component && (j.bodyA == slot || j.bodyB == slot)) {
            DropJoint(j);
            jointsDirty_ = true;  // made again if the body comes back
        }
    BodyRecord& b = bodies_[static_cast<std::size_t>(slot)];
    // Its colliders find a new owner (an ancestor's body, or none) at the next Sync.
    for (int t : b.triggers) {
        // A trigger's object carries this body's owner number and follows its pose, so it is taken
        // out now and made again for the new owner.
        ColliderRecord& c = colliders_[static_cast<std::size_t>(t)];
        dynamics_->removeCollisionObject(c.object.get());
        c.object.reset();
        c.body = -1;
        MarkPending(t);
    }
    for (int s : b.solids) {
        // Detached by hand rather than with Unplace, which would rebuild the shape of the
        // departing body once per collider.
        ColliderRecord& c = colliders_[static_cast<std::size_t>(s)];
        c.body = -1;
        c.child = -1;
        MarkPending(s);
    }
    if (b.inWorld) {
        // Must come before the record is cleared: the search for neighbours uses the body's shape
        // and pose.
        WakeAround(*b.body);
        dynamics_->removeRigidBody(b.body.get());
    }
    UnwatchBody(slot);
    ForgetGathered(rb.transform());
    // Frees the Bullet body and its compound, which is allowed only now that the Bullet world no
    // longer lists it.
    b = BodyRecord{};
    freeBodies_.push_back(slot);
    Discharge(rb);
    structureDirty_ = true;
}

void PhysicsWorld::Join(CharacterJoint& j) {
    if (Of(j)) return;
    const int slot = TakeSlot(joints_, freeJoints_);
    joints_[static_cast<std::size_t>(slot)] = JointRecord{};
    joints_[static_cast<std::size_t>(slot)].component = &j;
    Enlist(j, slot);
    // The bodies may not have joined yet; BuildJoints passes over the joint until they have.
    jointsDirty_ = true;
}

void PhysicsWorld::Leave(CharacterJoint& j) {
    if (Of(j) != this) return;
    JointRecord& r = joints_[static_cast<std::size_t>(SlotOf(j))];
    DropJoint(r);
    r = JointRecord{};
    freeJoints_.push_back(SlotOf(j));
    // Last, because SlotOf above reads the entry that this erases.
    Discharge(j);
}

// --- sync -------------------------------------------------------------------------------------

void PhysicsWorld::Sync() {
    TakeChanges();  // this pass looks at everything the list names
    ForgetRelinked();
    if (matrixDirty_) RefreshAllFilters();
    // Bodies come before colliders: SyncBody marks a body's colliders pending when its scale
    // changed, and CheckCollider then has nothing to compare for them.
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i].component) {
            ++recordVisits_;
            SyncBody(static_cast<int>(i));
        }
    for (ColliderRecord& r : colliders_)
        if (r.component) {
            ++recordVisits_;
            CheckCollider(r);
        }
    // The order matters: resolving colliders decides which bodies need a new shape, and triggers
    // are then placed from the final poses of the bodies.
    if (structureDirty_) ResolveStructure();
    for (BodyRecord& b : bodies_)
        if (b.component && b.shapeDirty) Configure(b);
    reshape_.clear();
    FollowBodies();
    follow_.clear();
    // Last, since a joint needs its bodies in the Bullet world and Configure puts them there.
    if (jointsDirty_) BuildJoints();
}

namespace {
void SortUnique(std::vector<int>& v) {
    // Slots get marked more than once: {5, 2, 5} becomes {2, 5}, so each is handled once and in
    // slot order.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}
}  // namespace

std::uint32_t PhysicsWorld::TakeChanges() {
    // Returned to the caller, because the transforms just taken are still stamped with this
    // number; SyncMoved uses it to recognise listed ancestors.
    const std::uint32_t generation = changes_.generation;
    moved_.clear();
    // Swapping hands the emptied buffer back to the world, so neither list has to allocate again
    // once both have grown.
    moved_.swap(changes_.changed);
    if (++changes_.generation == 0) changes_.generation = 1;  // 0 is "never listed"
    return generation;
}

void PhysicsWorld::SyncMoved(bool withTriggers) {
    if (matrixDirty_) RefreshAllFilters();
    // Before any Gather: cached subtree lists made before a hierarchy change would name the wrong
    // records.
    ForgetRelinked();
    if (!changes_.changed.empty()) {
        const std::uint32_t generation = TakeChanges();
        movedBodies_.clear();
        movedColliders_.clear();
        for (const RefBase& h : moved_) {
            auto* t = static_cast<Transform*>(h.Resolve());
            if (!t) continue;  // destroyed since: its records left with it
            // A listed ancestor's walk takes this subtree in.
            bool covered = false;
            // If a character and its hand both moved, only the character is gathered, since the
            // walk down from it reaches the hand too. Listed ancestors carry the generation just
            // taken.
            for (const Transform* p = t->parent(); p && !covered; p = p->parent())
                covered = EngineAccess::ListedIn(*p) == generation;
            if (!covered) Gather(*t);
        }
        // The order a full pass takes: bodies, then colliders, each by slot.
        SortUnique(movedBodies_);
        SortUnique(movedColliders_);
        for (int b : movedBodies_) {
            ++recordVisits_;
            SyncBody(b);
        }
        for (int c : movedColliders_) {
            ++recordVisits_;
            CheckCollider(colliders_[static_cast<std::size_t>(c)]);
        }
    }
    if (structureDirty_) ResolveStructure();
    ConfigureDirty();
    // Notes which bodies have triggers to place, then empties both lists so that the next call
    // starts afresh.
    if (!movedBodies_.empty() || !movedColliders_.empty()) {
        // Triggers ride with the bodies that moved, and with their own moves within a body;
        // they are placed when something asks for triggers, or at the step.
        for (int b : movedBodies_)
            if (!bodies_[static_cast<std::size_t>(b)].triggers.empty()) follow_.push_back(b);
        for (int c : movedColliders_) {
            const ColliderRecord& r = colliders_[static_cast<std::size_t>(c)];
            if (r.component && r.object && r.body >= 0) follow_.push_back(r.body);
        }
        movedBodies_.clear();
        movedColliders_.clear();
    }
    // When not asked for, the bodies stay in follow_ until a later call or the step places their
    // triggers.
    if (withTriggers) FollowMoved();
    if (jointsDirty_) BuildJoints();
}

void PhysicsWorld::FollowMoved() {
    if (follow_.empty()) return;
    SortUnique(follow_);
    for (int b : follow_)
        if (bodies_[static_cast<std::size_t>(b)].component) FollowBody(bodies_[static_cast<std::size_t>(b)]);
    follow_.clear();
}

void PhysicsWorld::SyncForStep() {
    // Moves, joins and leaves come from the change list; what is left to look at in every
    // record is what can change without a move: a body's fields, a collider's shape fields and
    // trigger flag, and either one's layer. No transform chain is walked and no pose compared.
    SyncMoved(/*withTriggers=*/false);
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        BodyRecord& b = bodies_[i];
        if (!b.component) continue;
        ++recordVisits_;
        SyncBodyFields(b);
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        ColliderRecord& r = colliders_[i];
        if (!r.component) continue;
        ++recordVisits_;
        const Collider& c = *r.component;
        // Colliders already pending are skipped: Resolve reads the current fields anyway.
        if (!r.pending && (c.isTrigger != r.trigger || !(KeyOf(c, r.kind) == r.key)))
            MarkPending(static_cast<int>(i));
        const int layer = c.gameObject()->layer();
        if (layer != r.layer) {
            r.layer = layer;
            // A solid that is part of a body has no object of its own; there the body's layer
            // decides.
            if (r.object) SetFilter(*r.object, GroupOf(layer), MaskOf(layer));
        }
    }
    // Again after SyncMoved, because the two scans above may have marked more colliders and
    // bodies.
    if (structureDirty_) ResolveStructure();
    ConfigureDirty();
    // The triggers left waiting by SyncMoved must be in place before the Bullet step looks for
    // contacts.
    FollowMoved();
    if (jointsDirty_) BuildJoints();
}

void PhysicsWorld::Gather(Transform& top) {
    // What a subtree holds stays the same until the hierarchy changes or a record joins or
    // leaves; a moving character's bones and meshes are then not walked again every query.
    const RefBase topHandle = top.handle();
    if (topHandle.index >= gathered_.size()) gathered_.resize(std::max<std::size_t>(topHandle.index + 1, gathered_.size() * 2));
    Gathered& g = gathered_[topHandle.index];
    // A cached list for this very transform is appended as it is; another generation means a
    // different object had the index.
    if (g.generation == topHandle.generation) {
        movedBodies_.insert(movedBodies_.end(), g.bodies.begin(), g.bodies.end());
        movedColliders_.insert(movedColliders_.end(), g.colliders.begin(), g.colliders.end());
        return;
    }
    // Both lists may already hold records of other subtrees. These marks tell which part came from
    // this one and belongs in its cache.
    const std::size_t bodiesFrom = movedBodies_.size(), collidersFrom = movedColliders_.size();
    walk_.clear();
    // An explicit stack, kept between calls, replaces recursion, so deep hierarchies cost no call
    // depth.
    walk_.push_back(&top);
    while (!walk_.empty()) {
        Transform* t = walk_.back();
        walk_.pop_back();
        const RefBase h = t->handle();
        if (h.index < watches_.size() && watches_[h.index].generation == h.generation) {
            const Watch& w = watches_[h.index];
            // One object can carry several records; they form a list through nextOnObject, ended
            // by -1.
            for (int b = w.body; b >= 0; b = bodies_[static_cast<std::size_t>(b)].nextOnObject) movedBodies_.push_back(b);
            for (int c = w.collider; c >= 0; c = colliders_[static_cast<std::size_t>(c)].nextOnObject)
                movedColliders_.push_back(c);
        }
        for (Transform* child : EngineAccess::Children(*t)) walk_.push_back(child);
    }
    // From now on the cache counts as valid, also when the subtree holds no records: the empty
    // lists then save the next walk.
    g.generation = topHandle.generation;
    g.bodies.assign(movedBodies_.begin() + static_cast<std::ptrdiff_t>(bodiesFrom), movedBodies_.end());
    g.colliders.assign(movedColliders_.begin() + static_cast<std::ptrdiff_t>(collidersFrom), movedColliders_.end());
}

void PhysicsWorld::ForgetGathered(const Transform* t) {
    // Each ancestor's cached list covers this object too, so the whole chain up to the root is
    // forgotten. A null transform does nothing.
    for (; t; t = t->parent()) {
        const RefBase h = t->handle();
        // Only the mark is cleared; the vectors keep their memory for the next walk.
        if (h.index < gathered_.size() && gathered_[h.index].generation == h.generation) gathered_[h.index].generation = 0;
    }
}

void PhysicsWorld::ForgetRelinked() {
    for (const RefBase& h : changes_.relinked) ForgetGathered(static_cast<const Transform*>(h.Resolve()));
    changes_.relinked.clear();
}

Watch* PhysicsWorld::WatchOf(const Transform& t) {
    const RefBase h = t.handle();
    // Growing moves the entries, so a pointer returned earlier is no longer valid after another
    // call.
    if (h.index >= watches_.size()) watches_.resize(std::max<std::size_t>(h.index + 1, watches_.size() * 2));
    Watch& w = watches_[h.index];
    if (w.generation != h.generation) w = Watch{h.generation, -1, -1};  // a reused slot
    return &w;
}

void PhysicsWorld::WatchCollider(int slot) {
    ColliderRecord& r = colliders_[static_cast<std::size_t>(slot)];
    const Transform& t = *r.component->transform();
    Watch* w = WatchOf(t);
    // The index is kept in the record so that UnwatchCollider finds the list without asking the
    // transform.
    r.watch = static_cast<int>(t.handle().index);
    // Put in at the head: the old first record becomes the next of this one.
    r.nextOnObject = w->collider;
    w->collider = slot;
}

void PhysicsWorld::UnwatchCollider(int slot) {
    const ColliderRecord& r = colliders_[static_cast<std::size_t>(slot)];
    // A negative index turns into a huge number in this cast and fails the test too, so a record
    // that was never watched is left alone.
    if (static_cast<std::size_t>(r.watch) >= watches_.size()) return;
    // Points at the link itself, so the head needs no special case. Taking 4 out of 7, 4, 2 stops
    // at the link in record 7 and sets it to 2.
    int* link = &watches_[static_cast<std::size_t>(r.watch)].collider;
    while (*link >= 0 && *link != slot) link = &colliders_[static_cast<std::size_t>(*link)].nextOnObject;
    if (*link == slot) *link = r.nextOnObject;
}

void PhysicsWorld::WatchBody(int slot) {
    BodyRecord& b = bodies_[static_cast<std::size_t>(slot)];
    const Transform& t = *b.component->transform();
    Watch* w = WatchOf(t);
    b.watch = static_cast<int>(t.handle().index);
    b.nextOnObject = w->body;
    // The body becomes the head of its object's list, which Gather walks from here.
    w->body = slot;
}

void PhysicsWorld::UnwatchBody(int slot) {
    const BodyRecord& b = bodies_[static_cast<std::size_t>(slot)];
    if (static_cast<std::size_t>(b.watch) >= watches_.size()) return;
    // Walks link by link as UnwatchCollider does, through the body records.
    int* link = &watches_[static_cast<std::size_t>(b.watch)].body;
    while (*link >= 0 && *link != slot) link = &bodies_[static_cast<std::size_t>(*link)].nextOnObject;
    if (*link == slot) *link = b.nextOnObject;
}

void PhysicsWorld::MarkPending(int slot) {
    colliders_[static_cast<std::size_t>(slot)].pending = true;
    // Marking twice is fine: ResolveStructure removes duplicates and checks the flag before it
    // works on a slot.
    pending_.push_back(slot);
    structureDirty_ = true;
}

void PhysicsWorld::MarkReshape(int body) {
    // The flag says whether work is due and the list says where to look: Sync scans the flags,
    // ConfigureDirty goes through the list.
    bodies_[static_cast<std::size_t>(body)].shapeDirty = true;
    reshape_.push_back(body);
}

void PhysicsWorld::ConfigureDirty() {
    if (reshape_.empty()) return;
    SortUnique(reshape_);
    for (int s : reshape_) {
        BodyRecord& b = bodies_[static_cast<std::size_t>(s)];
        // The flag can be clear by now, since Unplace calls Configure directly; such a body is not
        // built twice.
        if (b.component && b.shapeDirty) Configure(b);
    }
    reshape_.clear();
}

void PhysicsWorld::RefreshAllFilters() {
    matrixDirty_ = false;
    for (ColliderRecord& r : colliders_)
        if (r.object) SetFilter(*r.object, GroupOf(r.layer), MaskOf(r.layer));
    // Bodies without solids are in the Bullet world with group and mask 0 and must stay so, or
    // they would start to make pairs.
    for (BodyRecord& b : bodies_)
        if (b.inWorld && !b.solids.empty()) SetFilter(*b.body, GroupOf(b.layer), MaskOf(b.layer));
}

void PhysicsWorld::SetFilter(btCollisionObject& object, int group, int mask) {
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    // No proxy means the object is not in the Bullet world; whoever adds it passes the current
    // filter.
    if (!proxy || (proxy->m_collisionFilterGroup == group && proxy->m_collisionFilterMask == mask)) return;
    proxy->m_collisionFilterGroup = group;
    proxy->m_collisionFilterMask = mask;
    // New proxy, no pairs: the filter decides every pair again at the next step.
    dynamics_->refreshBroadphaseProxy(&object);
    // Something asleep on an object it no longer collides with would otherwise hang there.
    WakeAround(object);
}

void PhysicsWorld::WakeAround(const btCollisionObject& object) {
    // A body without solids has nothing that others could rest on.
    if (object.getCollisionShape() == &emptyShape_) return;
    struct Waker final : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Static and kinematic neighbours have no rest to be woken from.
            if (!o->isStaticOrKinematicObject()) o->activate(true);
            return true;
        }
    } waker;
    btVector3 lo, hi;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), lo, hi);
    // Resting shapes may be slightly apart. With this margin, an object whose top is at height 1
    // also wakes a body whose box starts at 1.04. Boxes are compared, so some that do not touch
    // wake as well.
    const btVector3 near(0.05f, 0.05f, 0.05f);
    broadphase_->aabbTest(lo - near, hi + near, waker);
}

btTransform PhysicsWorld::ColliderPose(const Collider& c, const ShapeKey& key) const {
    const Transform& t = *c.transform();
    // The scale moves the centre through TransformPoint but is not part of the pose; BuildShape
    // receives it separately.
    return ToBt(t.TransformPoint(key.center), t.rotation());
}

btTransform PhysicsWorld::BodyPose(const BodyRecord& b) const {
    // Read from the scene, not from Bullet: the two differ between a transform's move and the next
    // sync.
    const Transform& t = *b.component->transform();
    return ToBt(t.position(), t.rotation());
}

// --- colliders --------------------------------------------------------------------------------

void PhysicsWorld::CheckCollider(ColliderRecord& r) {
    const Collider& c = *r.component;
    // For a collider in a body the chain is followed only as far as the body's transform, the same
    // limit Resolve used for the stored version. Without a body it goes to the root.
    const Transform* stop = r.body >= 0 ? bodies_[static_cast<std::size_t>(r.body)].component->transform() : nullptr;
    if (!r.pending) {
        const ShapeKey key = KeyOf(c, r.kind);
        // A moved chain, a switched trigger flag and a changed shape all take the same way:
        // Resolve finds out how much has to be redone.
        if (ChainVersion(c.transform(), stop) != r.version || c.isTrigger != r.trigger || !(key == r.key))
            MarkPending(SlotOf(*r.component));
    }
    const int layer = c.gameObject()->layer();
    if (layer != r.layer) {
        // A layer change needs a new filter but no new shape, so it does not make the collider
        // pending.
        r.layer = layer;
        if (r.object) SetFilter(*r.object, GroupOf(layer), MaskOf(layer));
    }
}

void PhysicsWorld::ResolveStructure() {
    SortUnique(adopt_);
    for (int s : adopt_) {
        BodyRecord& b = bodies_[static_cast<std::size_t>(s)];
        if (!b.component || !b.adopt) continue;
        b.adopt = false;
        // This reaches colliders that a nearer body owns as well; FindOwner gives those the same
        // owner as before.
        for (Collider* c : b.component->gameObject()->GetComponentsInChildren<Collider>())
            if (Of(*c) == this) MarkPending(SlotOf(*c));
    }
    adopt_.clear();
    // Cleared after the adopting loop, whose MarkPending calls set it. The loop below marks bodies
    // for a new shape but makes no collider pending, so nothing is lost.
    structureDirty_ = false;
    // By slot, as the records were made: the order bodies' compounds and Bullet's lists get.
    SortUnique(pending_);
    for (int s : pending_) {
        ColliderRecord& r = colliders_[static_cast<std::size_t>(s)];
        if (r.component && r.pending) Resolve(s);
    }
    pending_.clear();
}

int PhysicsWorld::FindOwner(const Collider& c) const {
    // Starts at the collider's own object and goes up, so the nearest body wins. A Rigidbody that
    // has not joined this world is passed over and the search goes on.
    for (const Transform* t = c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject()->components())
            if (const auto* rb = dynamic_cast<const Rigidbody*>(comp.get()); rb && Of(*rb) == this)
                return SlotOf(*rb);
    return -1;
}

void PhysicsWorld::Resolve(int slot) {
    ColliderRecord& r = colliders_[static_cast<std::size_t>(slot)];
    r.pending = false;
    const Collider& c = *r.component;
    const int owner = FindOwner(c);
    const ShapeKey key = KeyOf(c, r.kind);
    const Vector3 scale = c.transform()->lossyScale();
    const bool shapeSame = r.shape && key == r.key && scale == r.scale;
    // A placed collider has either its own Bullet object or a child index in a body, never both.
    const bool placed = r.object || r.child >= 0;
    // Only the pose can differ here, so the existing shape and object are kept.
    if (placed && shapeSame && owner == r.body && c.isTrigger == r.trigger) {
        UpdatePose(r);
    } else {
        // Must come before the new shape and trigger flag are stored: Bullet still uses the old
        // shape, and Unplace needs the old flag.
        if (placed) Unplace(slot);
        if (!shapeSame) {
            r.shape = BuildShape(c, key, scale);
            r.key = key;
            r.scale = scale;
        }
        r.trigger = c.isTrigger;
        r.layer = c.gameObject()->layer();
        // If no shape could be built the collider stays out of the world, and the next Resolve
        // tries again because shapeSame requires a shape.
        if (r.shape) Place(slot, owner);
    }
    // Read again, since placing may have changed the owner; CheckCollider compares against a
    // version measured to the same end.
    const Transform* stop = r.body >= 0 ? bodies_[static_cast<std::size_t>(r.body)].component->transform() : nullptr;
    r.version = ChainVersion(c.transform(), stop);
}

void PhysicsWorld::Place(int slot, int owner) {
    ColliderRecord& r = colliders_[static_cast<std::size_t>(slot)];
    const Collider& c = *r.component;
    r.body = owner;
    if (owner >= 0) {
        BodyRecord& b = bodies_[static_cast<std::size_t>(owner)];
        // The collider's pose as seen from its body, both read from the scene. Body at (5,0,0) and
        // collider at (5,1,0), unturned, give (0,1,0).
        r.inBody = BodyPose(b).inverse() * ColliderPose(c, r.key);
        // A solid gets no Bullet object of its own: Configure builds it into the body's shape, and
        // contacts find it again by its child index.
        if (!r.trigger) {
            r.child = static_cast<int>(b.solids.size());
            b.solids.push_back(slot);
            MarkReshape(owner);
            return;
        }
        b.triggers.push_back(slot);
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(r.shape.get());
    // Past this point an owned collider is a trigger, which moves with its body and so counts as
    // kinematic; one without an owner is static.
    int flags = owner >= 0 ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (r.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setUserIndex(slot);
    // The same owner number as the body's, so that the pair filter drops a trigger against its own
    // body.
    object->setUserIndex2(owner + 1);
    object->setFriction(kFriction);
    if (owner >= 0) {
        // Moved with its body every step: keep it awake so it is never skipped.
        object->forceActivationState(DISABLE_DEACTIVATION);
        // Placed from Bullet's pose of the body, as FollowBody does, so that both agree on where
        // it belongs.
        object->setWorldTransform(bodies_[static_cast<std::size_t>(owner)].body->getWorldTransform() * r.inBody);
    } else {
        object->setWorldTransform(ColliderPose(c, r.key));
    }
    dynamics_->addCollisionObject(object.get(), GroupOf(r.layer), MaskOf(r.layer));
    if (!r.trigger) WakeAround(*object);
    // The record owns the object while Bullet keeps a plain pointer, so it must leave the Bullet
    // world before the record lets go of it.
    r.object = std::move(object);
}

void PhysicsWorld::Unplace(int slot) {
    ColliderRecord& r = colliders_[static_cast<std::size_t>(slot)];
    if (r.object) {
        // While the object is still in place: a body resting on it has to wake up to fall.
        if (!r.trigger) WakeAround(*r.object);
        dynamics_->removeCollisionObject(r.object.get());
        r.object.reset();
        if (r.body >= 0) EraseValue(bodies_[static_cast<std::size_t>(r.body)].triggers, slot);
    } else if (r.child >= 0 && r.body >= 0) {
        BodyRecord& b = bodies_[static_cast<std::size_t>(r.body)];
        EraseValue(b.solids, slot);
        // Those behind the gap move down one: with solids {4, 7, 9}, taking out 7 changes the
        // child index of 9 from 2 to 1.
        for (std::size_t i = 0; i < b.solids.size(); ++i)
            colliders_[static_cast<std::size_t>(b.solids[i])].child = static_cast<int>(i);
        // The body's shape may hold this collider's shape, which is about to change or go:
        // build it again now rather than leave Bullet a dangling shape.
        if (b.inWorld)
            Configure(b);
        else
            MarkReshape(r.body);
    }
    // The shape, key and scale stay, so Resolve can place the same shape again under another
    // owner.
    r.child = -1;
    r.body = -1;
}

void PhysicsWorld::UpdatePose(ColliderRecord& r) {
    if (r.body < 0) {
        if (!r.object) return;
        if (!r.trigger) WakeAround(*r.object);  // what rested on it where it was
        r.object->setWorldTransform(ColliderPose(*r.component, r.key));
        dynamics_->updateSingleAabb(r.object.get());
        // A second time, for what lies at the new place.
        if (!r.trigger) WakeAround(*r.object);
        return;
    }
    BodyRecord& b = bodies_[static_cast<std::size_t>(r.body)];
    const btTransform inBody = BodyPose(b).inverse() * ColliderPose(*r.component, r.key);
    // A body and its colliders that moved together keep the same relative pose, so the compound
    // does not have to be rebuilt.
    if (NearlySame(inBody, r.inBody)) return;
    r.inBody = inBody;
    if (!r.object) MarkReshape(r.body);  // a trigger is placed by FollowBodies
}

// --- bodies -----------------------------------------------------------------------------------

void PhysicsWorld::SyncBodyFields(BodyRecord& b) {
    const Rigidbody& rb = *b.component;
    // The fields are public and can be written without a setter. The record holds exact copies of
    // what was last applied, so plain comparison finds each change.
    if (rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.useGravity ||
        rb.isKinematic != b.kinematic || rb.sleepThreshold != b.sleepThreshold ||
        rb.freezeRotation != b.freezeRotation)
        ApplySettings(b);
    const int layer = rb.gameObject()->layer();
    if (layer != b.layer) {
        b.layer = layer;
        if (b.inWorld && !b.solids.empty()) SetFilter(*b.body, GroupOf(layer), MaskOf(layer));
    }
}

void PhysicsWorld::SyncBody(int slot) {
    BodyRecord& b = bodies_[static_cast<std::size_t>(slot)];
    SyncBodyFields(b);
    const Rigidbody& rb = *b.component;
    const Transform& t = *rb.transform();
    const std::uint32_t version = ChainVersion(&t, nullptr);
    // WriteBack stores the version after writing its own pose, so the step's results do not come
    // back here as teleports.
    if (version == b.version) return;
    // Moved (or scaled, or re-parented) by someone other than the physics step.
    b.version = version;
    const Vector3 scale = t.lossyScale();
    // The scale is built into the shapes, so a new one means new shapes for solids and triggers
    // alike.
    if (!(scale == b.scale)) {
        b.scale = scale;
        for (int s : b.solids) MarkPending(s);
        for (int s : b.triggers) MarkPending(s);
    }
    // The velocity is left as it was: a teleported body keeps flying.
    Teleport(b);
}

void PhysicsWorld::Configure(BodyRecord& b) {
    b.shapeDirty = false;
    if (b.inWorld) {
        WakeAround(*b.body);  // what rests on the old shape
        dynamics_->removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    // The Bullet body still points at this shape until setCollisionShape below, so it has to live
    // until the end of the function.
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);  // freed once no longer used
    btCollisionShape* shape = &emptyShape_;
    // A single solid at the body's own pose is used directly, without a compound. ColliderOf
    // relies on this: with no compound, a contact belongs to the first solid.
    if (b.solids.size() == 1 &&
        NearlySame(colliders_[static_cast<std::size_t>(b.solids[0])].inBody, btTransform::getIdentity())) {
        shape = colliders_[static_cast<std::size_t>(b.solids[0])].shape.get();
    } else if (!b.solids.empty()) {
        // The first argument turns on Bullet's tree over the children, used here from five solids
        // on.
        b.compound = std::make_unique<btCompoundShape>(b.solids.size() > 4, static_cast<int>(b.solids.size()));
        // Children are added in the order of solids, which makes a contact's child index an index
        // into that list.
        for (int s : b.solids) {
            const ColliderRecord& c = colliders_[static_cast<std::size_t>(s)];
            b.compound->addChildShape(c.inBody, c.shape.get());
        }
        shape = b.compound.get();
    }
    b.body->setCollisionShape(shape);
    // Before adding the body, too, since Bullet sorts it by the flags set here.
    ApplySettings(b);  // the inertia follows the shape
    const bool solid = !b.solids.empty();
    // With group and mask 0 a body without solids touches nothing, yet it still falls and can hold
    // joints.
    dynamics_->addRigidBody(b.body.get(), solid ? GroupOf(b.layer) : 0, solid ? MaskOf(b.layer) : 0);
    dynamics_->updateSingleAabb(b.body.get());
    b.inWorld = true;
    if (!b.kinematic) b.body->activate(true);  // a new shape: asleep no more
    WakeAround(*b.body);
}

void PhysicsWorld::ApplySettings(BodyRecord& b) {
    const Rigidbody& rb = *b.component;
    btRigidBody& body = *b.body;
    const bool kinematicChanged = rb.isKinematic != b.kinematic;
    // Bullet sorts bodies into static and moving lists as they are added: switching kinds means
    // leaving and joining again.
    const bool readd = b.inWorld && kinematicChanged;
    // Taken out before the flags change, while Bullet can still find it in the list it was added
    // to.
    if (readd) dynamics_->removeRigidBody(&body);
    b.mass = rb.mass;
    b.drag = rb.drag;
    b.angularDrag = rb.angularDrag;
    b.useGravity = rb.useGravity;
    b.kinematic = rb.isKinematic;
    b.sleepThreshold = rb.sleepThreshold;
    b.freezeRotation = rb.freezeRotation;
    body.setAngularFactor(rb.freezeRotation ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
    // The zero factor stops only new spin, so what the body already has is cleared as well.
    if (rb.freezeRotation) body.setAngularVelocity(btVector3(0, 0, 0));
    if (rb.isKinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // A massless body is marked static by Bullet; a kinematic one must stay in the moving
        // list so that its moves give it a velocity.
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Bullet reads mass 0 as a body that cannot move, so a dynamic one gets at least a tiny
        // mass.
        const float mass = std::max(rb.mass, 1e-6f);
        btVector3 inertia(0, 0, 0);
        // An empty shape has no size to compute inertia from, but the body must still be able to
        // turn: mass 3 gives 0.5 on each axis.
        if (body.getCollisionShape() == &emptyShape_)
            inertia = btVector3(1, 1, 1) * (mass / 6);  // a unit cube's
        else
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.setCollisionFlags(body.getCollisionFlags() &
                               ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        if (rb.sleepThreshold <= 0) {
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            // Bullet's ordinary state change does not leave DISABLE_DEACTIVATION, so a body that
            // may sleep again has to be forced out of it.
            if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
            // The threshold is energy per unit of mass, v²/2, and Bullet wants a speed: 0.005
            // gives 0.1. The same number serves for the angular speed.
            const float speed = std::sqrt(2 * rb.sleepThreshold);
            body.setSleepingThresholds(speed, speed);
        }
        if (kinematicChanged) body.activate(true);
    }
    // The world-space tensor comes from the mass properties just set, and ApplyForces reads it
    // when it turns torques into spin.
    body.updateInertiaTensor();
    // exp(-drag·t) per second, whatever the step: Bullet scales by (1 - damping)^dt.
    body.setDamping(1 - std::exp(-std::max(rb.drag, 0.0f)), 1 - std::exp(-std::max(rb.angularDrag, 0.0f)));
    // After the mass, because Bullet stores gravity as a force worked out from the mass at this
    // moment.
    body.setGravity(rb.useGravity && !rb.isKinematic ? ToBt(gravity_) : btVector3(0, 0, 0));
    if (readd) {
        // The same group and mask as in Configure, so that switching kinds does not change what
        // the body collides with.
        const bool solid = !b.solids.empty();
        dynamics_->addRigidBody(&body, solid ? GroupOf(b.layer) : 0, solid ? MaskOf(b.layer) : 0);
    }
}

void PhysicsWorld::Teleport(BodyRecord& b) {
    const btTransform pose = BodyPose(b);
    b.body->setWorldTransform(pose);
    // Also the last pose: a kinematic body placed by its transform gets no velocity from it.
    b.body->setInterpolationWorldTransform(pose);
    if (!b.kinematic) b.body->activate(true);
    // Outside the Bullet world there is no box to update; Configure does it when it adds the body.
    if (b.inWorld) dynamics_->updateSingleAabb(b.body.get());
}

void PhysicsWorld::FollowBodies() {
    for (BodyRecord& b : bodies_)
        if (b.component) FollowBody(b);
}

void PhysicsWorld::FollowBody(BodyRecord& b) {
    for (int t : b.triggers) {
        ColliderRecord& c = colliders_[static_cast<std::size_t>(t)];
        // Taken from Bullet's pose, which already includes a move that the transform does not show
        // yet, as when ApplyForces calls this.
        const btTransform pose = b.body->getWorldTransform() * c.inBody;
        // Spares the box update for a trigger that is already in place.
        if (NearlySame(pose, c.object->getWorldTransform())) continue;
        c.object->setWorldTransform(pose);
        dynamics_->updateSingleAabb(c.object.get());
    }
}

// --- joints -----------------------------------------------------------------------------------

void PhysicsWorld::BuildJoints() {
    // A joint that has to wait below is tried again once a joining body sets the flag.
    jointsDirty_ = false;
    for (JointRecord& j : joints_) {
        // Constraints that already exist are kept, so only new or dropped joints are built.
        if (!j.component || j.constraint) continue;
        const CharacterJoint& cj = *j.component;
        const Rigidbody* a = cj.GetComponent<Rigidbody>();
        const Rigidbody* b = cj.connectedBody.get();
        if (!a || Of(*a) != this) continue;                                   // waits for its body
        if (cj.connectedBody.index != 0 && (!b || Of(*b) != this)) continue;  // and the other
        BodyRecord& ra = bodies_[static_cast<std::size_t>(SlotOf(*a))];
        if (!ra.inWorld) continue;
        const Transform& t = *cj.transform();
        // An axis of zero length has no direction, so the object's right is taken instead.
        const Vector3 twist = t.rotation() * (cj.axis.sqrMagnitude() > 0 ? cj.axis : Vector3::right());
        // The joint frame's X axis is Bullet's twist axis.
        const btTransform frame =
            ToBt(t.TransformPoint(cj.anchor), Quaternion::FromToRotation(Vector3::right(), twist));
        // The joint frame is in world space and is stored relative to each body: body at (0,2,0),
        // unturned, and anchor at (0,3,0) give (0,1,0). The pose at this moment becomes the rest
        // pose of the joint.
        const btTransform frameA = ra.body->getWorldTransform().inverse() * frame;
        if (b) {
            BodyRecord& rb = bodies_[static_cast<std::size_t>(SlotOf(*b))];
            if (!rb.inWorld) continue;
            const btTransform frameB = rb.body->getWorldTransform().inverse() * frame;
            j.constraint = std::make_unique<btConeTwistConstraint>(*ra.body, *rb.body, frameA, frameB);
            j.bodyB = SlotOf(*b);
        } else {
            // No connected body was set at all: the joint ties the body to a fixed point in the
            // world.
            j.constraint = std::make_unique<btConeTwistConstraint>(*ra.body, frameA);
        }
        j.bodyA = SlotOf(*a);
        // Limits are in degrees and Bullet wants radians: 30 becomes about 0.524. Negative limits
        // count as 0, and both swing directions share one value.
        const float swing = std::max(cj.swingLimit, 0.0f) * Mathf::Deg2Rad;
        j.constraint->setLimit(swing, swing, std::max(cj.twistLimit, 0.0f) * Mathf::Deg2Rad);
        dynamics_->addConstraint(j.constraint.get(), /*disableCollisionsBetweenLinkedBodies=*/true);
        // Bullet stops testing the pair but would keep a contact it already had: drop it.
        if (b) {
            btBroadphaseProxy* pa = ra.body->getBroadphaseHandle();
            btBroadphaseProxy* pb = bodies_[static_cast<std::size_t>(SlotOf(*b))].body->getBroadphaseHandle();
            btOverlappingPairCache* pairs = broadphase_->getOverlappingPairCache();
            if (pa && pb)
                if (btBroadphasePair* pair = pairs->findPair(pa, pb))
                    pairs->cleanOverlappingPair(*pair, dispatcher_.get());
        }
        ra.body->activate(true);
    }
}

void PhysicsWorld::DropJoint(JointRecord& j) {
    if (!j.constraint) return;
    dynamics_->removeConstraint(j.constraint.get());
    // What hung on the joint may be asleep and would stay in the air. The second slot is -1 for a
    // joint to the world.
    for (int s : {j.bodyA, j.bodyB})
        if (s >= 0 && bodies_[static_cast<std::size_t>(s)].component)
            bodies_[static_cast<std::size_t>(s)].body->activate(true);
    // Freed only after the Bullet world has let go of it. The record stays with its component, so
    // BuildJoints can make the joint again.
    j.constraint.reset();
    j.bodyA = j.bodyB = -1;
}

bool PhysicsWorld::Connected(const CharacterJoint& j) const {
    // The first test guards the second: without membership in this world the slot would not be an
    // index into joints_.
    return Of(j) == this && joints_[static_cast<std::size_t>(SlotOf(j))].constraint != nullptr;
}

// --- settings ---------------------------------------------------------------------------------

void PhysicsWorld::SetGravity(Vector3 g) {
    gravity_ = g;
    dynamics_->setGravity(ToBt(g));
    for (BodyRecord& b : bodies_) {
        // These keep a gravity of zero; ApplySettings reads gravity_ when they become dynamic or
        // turn gravity on.
        if (!b.component || b.kinematic || !b.useGravity) continue;
        b.body->setGravity(ToBt(g));
        // A sleeping body would not notice the new pull until something else woke it.
        b.body->activate(true);
    }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Debug::LogError("IgnoreLayerCollision: layers " + std::to_string(a) + " and " + std::to_string(b) +
                        " must be 0-31");
        return;
    }
    if (ignore) {
        // Both rows change so that the matrix stays symmetric: layers 3 and 5 clear bit 5 in row 3
        // and bit 3 in row 5.
        masks_[a] &= ~(1u << b);
        masks_[b] &= ~(1u << a);
    } else {
        masks_[a] |= 1u << b;
        masks_[b] |= 1u << a;
    }
    // Existing objects get the new masks at the next sync, so several calls in a row cost one
    // refresh.
    matrixDirty_ = true;
}

bool PhysicsWorld::IgnoresLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    // One row is enough to look at, since IgnoreLayerCollision writes both.
    return (masks_[a] & (1u << b)) == 0;
}

// --- access for components --------------------------------------------------------------------

Rigidbody* PhysicsWorld::AttachedBody(const Collider& c) {
    // A pending collider may not know its owner yet, so the sync comes first. The collider must
    // have joined, or the slot is -1.
    if (colliders_[static_cast<std::size_t>(SlotOf(c))].pending) SyncMoved();
    // Looked up after the sync, which may have given the collider another owner.
    const int body = colliders_[static_cast<std::size_t>(SlotOf(c))].body;
    return body >= 0 ? bodies_[static_cast<std::size_t>(body)].component : nullptr;
}

Bounds PhysicsWorld::BoundsOf(const Collider& c) {
    SyncMoved();
    const ColliderRecord& r = colliders_[static_cast<std::size_t>(SlotOf(c))];
    if (!r.shape) return {c.transform()->position(), {}};
    // The pose comes from the collider's own object, from its place in its body, or, if it has
    // neither, straight from the scene.
    btTransform pose;
    if (r.object)
        pose = r.object->getWorldTransform();
    else if (r.body >= 0)
        pose = bodies_[static_cast<std::size_t>(r.body)].body->getWorldTransform() * r.inBody;
    else
        pose = ColliderPose(c, r.key);
    btVector3 lo, hi;
    r.shape->getAabb(pose, lo, hi);
    // The second value is half the size: corners (0,0,0) and (2,4,6) give centre (1,2,3) and
    // extents (1,2,3).
    return {FromBt((lo + hi) * 0.5f), FromBt((hi - lo) * 0.5f)};
}

void PhysicsWorld::Refresh(Rigidbody& rb) {
    BodyRecord& b = body(rb);
    // The same test as in SyncBodyFields, so setting a field to the value it already has costs
    // nothing in Bullet. The layer is left to the sync.
    if (rb.mass != b.mass || rb.drag != b.drag || rb.angularDrag != b.angularDrag || rb.useGravity != b.useGravity ||
        rb.isKinematic != b.kinematic || rb.sleepThreshold != b.sleepThreshold ||
        rb.freezeRotation != b.freezeRotation)
        ApplySettings(b);
}

}  // namespace drelk
