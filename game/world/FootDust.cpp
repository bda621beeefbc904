/*
 * Counts down in fractions of a step while the hero runs, and at each zero moves its own object to
 * the other foot before emitting there.
 */
#include "game/world/FootDust.h"

#include "game/flow/GlobalData.h"
#include "game/player/PlayerView.h"
#include "platform/engine/time.h"

namespace drelk {

void FootDust::Describe(TypeBuilder<FootDust>& t) {
    t.Field("view", &FootDust::view)
        .Field("ps", &FootDust::ps)
        .Field("stepSeconds", &FootDust::stepSeconds)
        .Field("puff", &FootDust::puff)
        .Field("footApart", &FootDust::footApart);
}

void FootDust::Update() {
    const PlayerView* hero = view.get();
    ParticleSystem* dust = ps.get();
    if (!hero || !dust || stepSeconds <= 0) return;
    if (!hero->IsRunning || !hero->isInGround || !GlobalData::isInGamePlay) {
        t_ = 0;  // the first step after a stop or a landing puffs at once
        return;
    }
    t_ -= Time::deltaTime() / stepSeconds;
    if (t_ > 0) return;
    t_ += 1;
    // A frame longer than a step gives one puff, not a backlog: from 0.2, a frame of two steps
    // leads to -1.8, then -0.8, then 0.
    if (t_ < 0) t_ = 0;
    ++steps_;
    Vector3 foot = transform()->localPosition();
    foot.x = steps_ % 2 ? footApart : -footApart;
    transform()->SetLocalPosition(foot);
    dust->Emit(puff);
}

}  // namespace drelk
