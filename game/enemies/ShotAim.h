#pragma once
// Where the guns aim. A gunner leads the hero: it fires at the spot the hero will have reached
// when the shot gets there, if the hero keeps running as it runs now, looking ahead at most
// `maxLead` seconds; then its hand shakes by up to `spread` degrees either side. A hero who holds
// its course runs into the shot; one who steers aside, stops or starts after the shot has left
// is missed. With `maxLead` 0 (or a hero standing) the shot goes where the hero stands.
#include "platform/math.h"

namespace drelk::ShotAim {

/// The time (seconds, 0..maxLead) after which a shot of ground speed `shotSpeed` fired from
/// `muzzle` meets a hero at `hero` running at `heroVelocity` (both on the ground plane: y is
/// ignored). The earliest meeting; `maxLead` when the hero outruns the shot or they meet later.
float LeadTime(Vector3 muzzle, Vector3 hero, Vector3 heroVelocity, float shotSpeed, float maxLead);

/// The point the gunner aims at: the hero's position moved on by its velocity for LeadTime
/// (the hero's own height kept).
Vector3 LeadPoint(Vector3 muzzle, Vector3 hero, Vector3 heroVelocity, float shotSpeed, float maxLead);

/// `dir` turned about the vertical by a random angle in [-spread, spread] degrees (no draw and
/// no turn for a spread of 0 or less).
Vector3 Shake(Vector3 dir, float spreadDegrees);

}  // namespace drelk::ShotAim
