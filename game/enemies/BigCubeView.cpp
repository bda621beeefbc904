/*
 * Turns a block's kinematic parts into loose bodies that share one push direction but draw their
 * own strength, lift and spin. The flag is set before anything else, so a repeated call neither
 * kills the enemy again nor pushes the parts twice.
 */
#include "game/enemies/BigCubeView.h"

#include "game/enemies/EnemyLinks.h"
#include "game/enemies/EnemyView.h"
#include "game/foundation/Constants.h"
#include "platform/engine/random.h"

namespace drelk {

void BigCubeView::Describe(TypeBuilder<BigCubeView>& t) {
    t.Field("rbs", &BigCubeView::rbs)
        .Field("isSliced", &BigCubeView::isSliced)
        .Field("enemyView", &BigCubeView::enemyView)
        .Op("OnSliced", &BigCubeView::OnSliced);
}

void BigCubeView::OnSliced() {
    if (isSliced) return;
    isSliced = true;
    if (enemyView) enemyView->Die(false);
    // One direction for every part, so the block bursts away from the player as a whole.
    const Vector3 direction = (transform()->position() - EnemyLinks::PlayerPosition()).normalized();
    for (const Ref<Rigidbody>& part : rbs) {
        Rigidbody* rb = part.get();
        if (!rb) continue;
        // Forces do not move a kinematic body, so this must come before the impulses.
        rb->SetKinematic(false);
        rb->transform()->SetParent(nullptr, true);
        // The integer range leaves out its upper bound: 7 or 8 here, and 2, 3 or 4 for the spin.
        const float away = static_cast<float>(Random::Range(7, 9));
        const float spin = static_cast<float>(Random::Range(2, 5));
        // Height is dropped after normalizing, so a height difference weakens the push: direction
        // (0.6, 0.8, 0) with 7 gives 4.2 along x.
        rb->AddForce(Vector3{direction.x, 0, direction.z} * away, ForceMode::Impulse);
        rb->AddForce(Vect::up * Random::Range(5.0f, 10.0f), ForceMode::Impulse);
        const float sx = EnemyLinks::RandomSign();
        const float sz = EnemyLinks::RandomSign();
        rb->AddTorque({sx * spin, 0, sz * spin}, ForceMode::Impulse);
    }
}

}  // namespace drelk
