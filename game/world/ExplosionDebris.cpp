/*
 * Throws a fixed set of rigid bodies outward each time the object is enabled, then collects them
 * again for the next throw. Awake has to come first, because it records the rest scales and seeds
 * the generator that OnEnable draws from. One timer, age_, serves all chunks: Update advances it,
 * scales them down near the end and calls Hide at lifetime. Hide also runs from OnDisable, so a
 * throw that is cut short still gets its chunks back.
 */
#include "game/world/ExplosionDebris.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/time.h"

namespace drelk {

void ExplosionDebris::Describe(TypeBuilder<ExplosionDebris>& t) {
    t.Field("pieces", &ExplosionDebris::pieces)
        .Field("minSpeed", &ExplosionDebris::minSpeed)
        .Field("maxSpeed", &ExplosionDebris::maxSpeed)
        .Field("minUp", &ExplosionDebris::minUp)
        .Field("maxUp", &ExplosionDebris::maxUp)
        .Field("spin", &ExplosionDebris::spin)
        .Field("lifetime", &ExplosionDebris::lifetime)
        .Field("shrinkSeconds", &ExplosionDebris::shrinkSeconds);
}

void ExplosionDebris::Awake() {
    restScale_.clear();
    for (const Ref<Rigidbody>& p : pieces) restScale_.push_back(p ? p->transform()->localScale() : Vector3{1, 1, 1});
    // Seeded from where the effect was made: different blasts scatter differently, the same run
    // the same way every time.
    const Vector3 at = transform()->position();
    // The rounded sum varies the seed: x = 2, z = 3 with 10 pieces gives 194 + 93 + 10 = 297.
    rng_ = 2166136261u ^ static_cast<std::uint32_t>(std::lround(at.x * 97 + at.z * 31 + pieces.size()));
}

// Advances the state with unsigned wrap-around and keeps its top 24 bits, which a float holds
// exactly, so u stays below 1. With lo 4 and hi 9, u = 0.5 gives 6.5.
float ExplosionDebris::Draw(float lo, float hi) {
    rng_ = rng_ * 1664525u + 1013904223u;
    const float u = static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
    return lo + (hi - lo) * u;
}

void ExplosionDebris::OnEnable() {
    const Vector3 origin = transform()->position();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Rigidbody* body = pieces[i].get();
        if (!body) continue;
        GameObject* chunk = body->gameObject();
        Transform* t = chunk->transform();
        // A root of its own while it flies: what carries the effect does not carry the chunks.
        t->SetParent(nullptr, false);
        const float angle = Draw(0, 6.2831853f);
        const Vector3 out{std::cos(angle), 0, std::sin(angle)};
        t->SetPosition(origin + out * 0.3f + Vector3{0, 0.4f, 0});
        t->SetRotation(Quaternion::Euler({Draw(0, 360), Draw(0, 360), Draw(0, 360)}));
        // Restores full size, since the previous throw may have ended mid-shrink; an entry added
        // after Awake has no recorded scale and gets 1.
        t->SetLocalScale(i < restScale_.size() ? restScale_[i] : Vector3{1, 1, 1});
        chunk->SetActive(true);
        body->SetKinematic(false);
        body->SetVelocity(out * Draw(minSpeed, maxSpeed) + Vector3{0, Draw(minUp, maxUp), 0});
        body->SetAngularVelocity({Draw(-spin, spin), Draw(-spin, spin), Draw(-spin, spin)});
    }
    age_ = 0;
    flying_ = true;
}

void ExplosionDebris::Update() {
    if (!flying_) return;
    age_ += Time::deltaTime();
    if (age_ >= lifetime) {
        Hide();
        return;
    }
    const float shrinkFrom = lifetime - shrinkSeconds;
    if (age_ <= shrinkFrom || shrinkSeconds <= 0) return;
    // With lifetime 2.2 and shrinkSeconds 0.4, shrinking starts at 1.8 and k is 0.5 at age 2.0.
    // The early return above also keeps this from dividing by zero.
    const float k = std::clamp(1.0f - (age_ - shrinkFrom) / shrinkSeconds, 0.0f, 1.0f);
    for (std::size_t i = 0; i < pieces.size() && i < restScale_.size(); ++i)
        if (Rigidbody* body = pieces[i].get()) body->transform()->SetLocalScale(restScale_[i] * k);
}

void ExplosionDebris::OnDisable() { Hide(); }

void ExplosionDebris::OnDestroy() {
    // The chunks are roots while they fly: they go with their effect.
    for (const Ref<Rigidbody>& p : pieces)
        if (Rigidbody* body = p.get(); body && body->transform()->parent() != transform()) Destroy(body->gameObject());
}

void ExplosionDebris::Hide() {
    flying_ = false;
    // Lifts the age to at least lifetime when the effect is switched off early, so age() reports
    // the chunks as gone.
    age_ = std::max(age_, lifetime);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Rigidbody* body = pieces[i].get();
        if (!body) continue;
        GameObject* chunk = body->gameObject();
        chunk->SetActive(false);
        // Back under the effect, so a copy of it (the pool's next one) copies its own chunks.
        chunk->transform()->SetParent(transform(), false);
        chunk->transform()->SetLocalPosition({0, 0, 0});
        if (i < restScale_.size()) chunk->transform()->SetLocalScale(restScale_[i]);
    }
}

}  // namespace drelk
