/*
 * Turns one cut into its consequences: ObjectSliced handles the sword gauge, the rider and the
 * handlers, then passes each piece to OnSliced, the positive one first. OnSliced frees a piece
 * from its parent and from path-finding, disarms a copied explosive and picks a push from isWeapon
 * and isGrass. Those flags are read from the component that was cut, not from the piece.
 */
#include "game/enemies/ObjectSliceEvent.h"

#include "game/enemies/EnemyLinks.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/ExplodeEvent.h"
#include "game/foundation/Constants.h"
#include "platform/engine/random.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace drelk {

namespace {
// Layer of cut pieces that no longer hit enemies, props or each other.
constexpr int kCutPieceLayer = 19;
constexpr float kPieceMaxAngularVelocity = 10000;
}  // namespace

void ObjectSliceEvent::Describe(TypeBuilder<ObjectSliceEvent>& t) {
    t.Field("enemyView", &ObjectSliceEvent::enemyView)
        .Field("onSliced", &ObjectSliceEvent::onSliced)
        .Field("isWeapon", &ObjectSliceEvent::isWeapon)
        .Field("isGrass", &ObjectSliceEvent::isGrass)
        .TravelsWithPieces();
}

void ObjectSliceEvent::OnEnable() {
    if (auto* rb = GetComponent<Rigidbody>()) rb->SetKinematic(true);
}

void ObjectSliceEvent::ObjectSliced(GameObject* original, GameObject* resutlNeg, GameObject* resultPos) {
    EnemyLinks::IncreaseSwordProgress();
    // Die ignores an enemy that is already dead, so cutting a piece that still refers to it does
    // not kill it twice.
    if (enemyView) enemyView->Die(false);
    onSliced.Invoke();
    OnSliced(resultPos, true);
    OnSliced(resutlNeg, false);
}

void ObjectSliceEvent::OnSliced(GameObject* obj, bool ignoreOther) {
    if (!obj) return;
    // A cut prop no longer blocks the enemies' way.
    if (auto* obstacle = obj->GetComponent<NavMeshObstacle>()) {
        obstacle->SetEnabled(false);
        Destroy(obstacle);
    }
    if (auto* explosive = obj->GetComponent<ExplodeEvent>()) explosive->exploded = true;

    obj->transform()->SetParent(nullptr, true);
    Rigidbody* rb = obj->GetComponent<Rigidbody>();
    if (rb) rb->SetKinematic(false);

    const Vector3 player = EnemyLinks::PlayerPosition();
    const Vector3 position = obj->transform()->position();
    const Vector3 direction = (position - player).normalized();
    const float away = static_cast<float>(Random::Range(7, 9));
    const float spin = static_cast<float>(Random::Range(2, 5));
    if (rb) rb->maxAngularVelocity = kPieceMaxAngularVelocity;
    if (isWeapon || !rb) return;

    float tx = 0, tz = 0;
    if (isGrass) {
        if (ignoreOther) obj->SetLayer(kCutPieceLayer);
        const float side = position.x > player.x ? 0.5f : -0.5f;
        // A piece at x 3 with the player at x 1 takes side 0.5; a draw of 6 then gives an impulse
        // of (3, 0, 6). The push goes toward positive z wherever the player stands.
        rb->AddForce(Vector3{side, 0, 1} * Random::Range(5.0f, 9.0f), ForceMode::Impulse);
        rb->AddForce(Vect::up * Random::Range(5.0f, 10.0f), ForceMode::Impulse);
        tx = EnemyLinks::RandomSign();
        tz = EnemyLinks::RandomSign();
    } else {
        // The height is dropped without normalizing again, so a piece high above the player is
        // pushed less: direction (0.6, 0.8, 0) with away 8 gives (4.8, 0, 0).
        rb->AddForce(Vector3{direction.x, 0, direction.z} * away, ForceMode::Impulse);
        tx = EnemyLinks::RandomSign() * spin;
        tz = EnemyLinks::RandomSign() * spin;
    }
    rb->AddTorque({tx, 0, tz}, ForceMode::Impulse);
}

}  // namespace drelk
