/*
 * Makes the enemy components known to the engine's registry in a single call, which passes them
 * all as template arguments.
 */
#include "game/enemies/BigCubeView.h"
#include "game/enemies/BigThrowableObjEvent.h"
#include "game/enemies/BigThrowableObjView.h"
#include "game/enemies/EnemyAnimEvent.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyMeshView.h"
#include "game/enemies/EnemySlices.h"
#include "game/enemies/EnemySpawner.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/EnemyWeaponView.h"
#include "game/enemies/ExplodeEvent.h"
#include "game/enemies/GrassView.h"
#include "game/enemies/HelicopterView.h"
#include "game/enemies/ObjectSliceEvent.h"
#include "game/enemies/ObjectSpawner.h"
#include "game/enemies/ProjectileCollider.h"
#include "game/enemies/ProjectileView.h"
#include "game/enemies/ProjectileView1.h"
#include "game/enemies/RbThrowable.h"
#include "game/enemies/ShooterObj.h"
#include "game/enemies/TankParts.h"
#include "game/enemies/WeaponSliceEvent.h"
#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterEnemyTypes(Registry& registry) {
    // A new enemy component needs both its header included above, since the template has to see
    // the class, and a place in this list. A type without fields is listed as well: HelicopterView
    // declares no Describe of its own and is still here. The list also mixes components that sit
    // on the same object, such as ObjectSpawner and EnemyAnimEvent.
    registry.AddTypes<EnemyController, EnemyView, EnemyMeshView, EnemyAnimEvent, EnemyWeaponView,
                      EnemySpawner, ObjectSpawner, EnemySlices, GrassView, ObjectSliceEvent, WeaponSliceEvent,
                      BigCubeView, ExplodeEvent, ShooterObj, ProjectileView, ProjectileView1,
                      ProjectileCollider, TankParts, HelicopterView, BigThrowableObjView, RbThrowable,
                      BigThrowableObjEvent>();
}
}  // namespace drelk
