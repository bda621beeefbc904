/*
 * Looks up the shooter afresh on each enable, replacing any link set in content.
 */
#include "game/enemies/TankParts.h"

#include "game/enemies/ShooterObj.h"

namespace drelk {

void TankParts::Describe(TypeBuilder<TankParts>& t) { t.Field("shooterObj", &TankParts::shooterObj); }

void TankParts::OnEnable() { shooterObj = gameObject()->GetComponentInParent<ShooterObj>(); }

}  // namespace drelk
