#pragma once
// The bits a blast throws: small physical chunks that fly out and up, tumble, land and lie on
// the ground a moment, then shrink away. They leave their effect object when it fires (the pool
// that holds it may sit under the moving hero) and go back to it, hidden, when they are done or
// the effect switches off. Their draws are the effect's own, so a blast never changes the game's
// random sequence.
#include <cstdint>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/physics.h"

namespace drelk {

class ExplosionDebris : public Component {
    DRELK_COMPONENT(ExplosionDebris, Component)
public:
    std::vector<Ref<Rigidbody>> pieces;  ///< content: the chunks (children of this object)
    float minSpeed = 4.0f;               ///< outward speed, m/s, drawn between the two
    float maxSpeed = 9.0f;
    float minUp = 4.0f;                  ///< upward speed, m/s
    float maxUp = 8.0f;
    float spin = 12.0f;                  ///< largest tumble, rad/s on each axis
    float lifetime = 2.2f;               ///< seconds from the blast until a chunk is gone
    float shrinkSeconds = 0.4f;          ///< the last part of `lifetime`, spent shrinking

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Seconds since the last blast (lifetime or more once the chunks are gone).
    float age() const { return age_; }

    static void Describe(TypeBuilder<ExplosionDebris>& t);

private:
    float Draw(float lo, float hi);
    void Hide();

    std::vector<Vector3> restScale_;
    float age_ = 0;
    bool flying_ = false;
    std::uint32_t rng_ = 0;
};

}  // namespace drelk
