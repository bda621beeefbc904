/*
 * Solves where a shot and a running hero meet. LeadPoint gets the time from LeadTime and moves the
 * hero's position on by it; Shake is a separate step that callers apply to the resulting
 * direction.
 */
#include "game/enemies/ShotAim.h"

#include <cmath>

#include "platform/engine/random.h"

namespace drelk::ShotAim {

float LeadTime(Vector3 muzzle, Vector3 hero, Vector3 heroVelocity, float shotSpeed, float maxLead) {
    if (maxLead <= 0 || shotSpeed <= 0) return 0;
    // |D + V t| = s t on the ground: (V·V - s²) t² + 2 (D·V) t + D·D = 0.
    const float dx = hero.x - muzzle.x, dz = hero.z - muzzle.z;
    const float vx = heroVelocity.x, vz = heroVelocity.z;
    const float a = vx * vx + vz * vz - shotSpeed * shotSpeed;
    const float b = 2 * (dx * vx + dz * vz);
    const float c = dx * dx + dz * dz;
    float t = -1;
    if (std::fabs(a) < 1e-6f) {
        // Equal speeds leave a linear equation, where dividing by 2a would fail; only a hero
        // closing in (b < 0) can be met.
        if (b < 0) t = -c / b;
    } else {
        const float disc = b * b - 4 * a * c;
        if (disc >= 0) {
            const float root = std::sqrt(disc);
            const float t1 = (-b - root) / (2 * a), t2 = (-b + root) / (2 * a);
            const float lo = std::fmin(t1, t2), hi = std::fmax(t1, t2);
            // With the hero 10 away running sideways at 3 and a shot speed of 5, a is -16, b is 0
            // and c is 100. The roots are -2.5 and 2.5, so they meet after 2.5 s, which a maxLead
            // of 1.5 cuts to 1.5.
            t = lo > 0 ? lo : hi;
        }
    }
    if (!(t > 0) || t > maxLead) return maxLead;
    return t;
}

Vector3 LeadPoint(Vector3 muzzle, Vector3 hero, Vector3 heroVelocity, float shotSpeed, float maxLead) {
    const float t = LeadTime(muzzle, hero, heroVelocity, shotSpeed, maxLead);
    return {hero.x + heroVelocity.x * t, hero.y, hero.z + heroVelocity.z * t};
}

Vector3 Shake(Vector3 dir, float spreadDegrees) {
    if (spreadDegrees <= 0) return dir;
    const float a = Random::Range(-spreadDegrees, spreadDegrees) * Mathf::Deg2Rad;
    const float c = std::cos(a), s = std::sin(a);
    return {dir.x * c + dir.z * s, dir.y, -dir.x * s + dir.z * c};
}

}  // namespace drelk::ShotAim
