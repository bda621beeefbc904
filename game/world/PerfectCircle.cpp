/*
 * Plays a ring effect: OnEnable restores scale and opacity, which the previous run changed, and
 * starts the fade, while Update grows the ring. The fade's completion ends the effect, so without
 * a sprite the object stays active.
 */
#include "game/world/PerfectCircle.h"

#include "game/foundation/Constants.h"
#include "platform/engine/time.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace drelk {

void PerfectCircle::Describe(TypeBuilder<PerfectCircle>& t) {
    t.Field("sprite", &PerfectCircle::sprite).Field("scaleSpeed", &PerfectCircle::scaleSpeed).Field("ps", &PerfectCircle::ps);
}

void PerfectCircle::OnEnable() {
    if (ps) ps->Play();
    if (!sprite) return;
    // A ring without a picture of its own uses the built-in circle.
    if (!sprite->sprite && sprite->image.empty()) sprite->sprite = Ui::BuiltinSprite("circle");
    sprite->transform()->SetLocalScale(PV::v_1_1_1);
    sprite->color.a = 1;
    // The callback holds a handle and tests it, as it runs later than this call.
    const Ref<GameObject> self = gameObject();
    Tween::Fade(sprite.get(), 0, kFadeDuration)
        .OnComplete([self] {
            if (self) self->SetActive(false);
        })
        .SetLink(gameObject());
}

void PerfectCircle::Update() {
    if (!sprite) return;
    Transform* t = sprite->transform();
    // Growth is linear: at speed 5, scale 1 reaches about 3.5 by the fade's end.
    t->SetLocalScale(t->localScale() + PV::v_1_1_1 * (Time::deltaTime() * scaleSpeed));
}

}  // namespace drelk
