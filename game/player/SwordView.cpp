/*
 * Flies one sword out and back. Throw detaches the holder from the hand and fixes the end point,
 * Update moves it through the outward leg (isThrowing) and the return leg (isClosing), and
 * SetSword puts it back at the pose saved by Start. Both legs share dt, which runs from 0 to 1.
 * The player controller supplies duration, distance and tornado mode, so these must be set before
 * Throw; landing or being destroyed in flight restores the normal values and clears
 * IsSwordThrowing.
 */
#include "game/player/SwordView.h"

#include <algorithm>

#include "game/audio/SoundManager.h"
#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"
#include "platform/engine/time.h"
#include "platform/slicer.h"

namespace drelk {
namespace {

PlayerController* Player() {
    Controller* hub = Controller::self();
    return hub ? hub->playerController.get() : nullptr;
}

void Show(const Ref<GameObject>& g, bool on) {
    if (g) g->SetActive(on);
}

void Halt(const Ref<ParticleSystem>& p) {
    if (p) p->Stop();
}

void Play(const Ref<ParticleSystem>& p) {
    if (p) p->Play();
}

// A throw is a new swing for the blades it carries: what they cut on the last throw (and the
// pieces they made) may be cut again.
void BeginSwings(const Ref<GameObject>& slicer) {
    if (!slicer) return;
    for (Blade* b : slicer->GetComponentsInChildren<Blade>(true)) b->BeginSwing();
}

}  // namespace

void SwordView::Describe(TypeBuilder<SwordView>& t) {
    t.Field("holder", &SwordView::holder)
        .Field("startPosition", &SwordView::startPosition)
        .Field("startRotation", &SwordView::startRotation)
        .Field("isThrowing", &SwordView::isThrowing)
        .Field("isClosing", &SwordView::isClosing)
        .Field("dt", &SwordView::dt)
        .Field("endPosition", &SwordView::endPosition)
        .Field("holderCurrentPosition", &SwordView::holderCurrentPosition)
        .Field("yRotation", &SwordView::yRotation)
        .Field("progressSword", &SwordView::progressSword)
        .Field("tornadoEffect", &SwordView::tornadoEffect)
        .Field("normalEffect", &SwordView::normalEffect)
        .Field("powerEffect", &SwordView::powerEffect)
        .Field("normalThrownSlicer", &SwordView::normalThrownSlicer)
        .Field("boostThrownSlicer", &SwordView::boostThrownSlicer)
        .Field("swords", &SwordView::swords)
        .Op("Throw", &SwordView::Throw)
        .Op("SetSword", &SwordView::SetSword);
}

void SwordView::Start() {
    if (holder) {
        // The resting pose must be read while the holder is still in the hand, since SetSword
        // returns it to exactly these values.
        startPosition = holder->localPosition();
        startRotation = holder->localRotation();
    }
    Show(progressSword, false);
}

void SwordView::OnDestroy() {
    // A sword replaced in mid-flight would leave its detached blade behind in the level, and
    // as it never lands, the player could never throw again.
    if (holder && !holder->IsChildOf(transform())) Destroy(holder->gameObject());
    // A sword that is not in flight must leave the controller's shared settings alone.
    if (!isOut()) return;
    isThrowing = isClosing = false;
    if (PlayerController* pc = Player()) {
        pc->throwDuration = pc->normalThrowDuration;
        pc->throwDistance = pc->normalThrowDistance;
        pc->isInSwordTornadoMode = false;
        pc->IsSwordThrowing = false;
    }
}

void SwordView::Throw() {
    PlayerController* pc = Player();
    if (!holder || !pc) return;

    // Both slicers and their effects are switched off first, so nothing from an earlier throw of
    // the other kind stays on.
    Show(powerEffect, false);
    Show(normalThrownSlicer, false);
    Show(boostThrownSlicer, false);
    Halt(tornadoEffect);
    Halt(normalEffect);

    SoundManager* sm = SoundManager::Instance();
    if (pc->isInSwordTornadoMode) {
        if (sm) SoundManager::PlaySound(sm->power.get());
        SoundManager::HapticHeavy();
        Show(boostThrownSlicer, true);
        BeginSwings(boostThrownSlicer);
        Play(tornadoEffect);
    } else {
        if (sm) SoundManager::PlaySound(sm->throwSword.get());
        SoundManager::HapticLight();
        Show(normalThrownSlicer, true);
        BeginSwings(normalThrownSlicer);
        Play(normalEffect);
    }

    // Without a parent the blade does not follow the player's movement and turns; its world
    // position is kept, so it does not jump.
    holder->SetParent(nullptr, true);
    dt = 0;
    const Vector3 from = holder->position();
    const Vector3 ahead = pc->playerTransform ? pc->playerTransform->forward() : transform()->forward();
    // From (0, 1, 0) facing +z, a distance of 10 gives an end point of (0, 1, 10).
    endPosition = from + ahead * pc->throwDistance;
    endPosition.y = from.y;  // the flight is level, whatever the player's slope
    holderCurrentPosition = from;
    holder->SetEulerAngles({0, 0, 0});
    if (yRotation) yRotation->SetEnabled(true);
    isThrowing = true;
}

void SwordView::Update() {
    if (!isThrowing && !isClosing) return;
    PlayerController* pc = Player();
    if (!holder || !pc) return;
    // The duration is for one leg: at 5 seconds and a frame of 0.02 the step is 0.004, so each leg
    // takes about 250 frames.
    const float step = Time::deltaTime() / pc->throwDuration;

    if (isThrowing) {
        if (dt < 1) {
            dt += step;
            // A step can overshoot, for example 0.9 plus 0.2; the cap at 1 makes the blade stop
            // exactly at the end point.
            holder->SetPosition(Vector3::Lerp(holderCurrentPosition, endPosition, std::min(dt, 1.0f)));
        } else {
            isThrowing = false;
            dt = 0;
            // The return starts from where the blade really is, and stays anchored there while the
            // target moves.
            holderCurrentPosition = holder->position();
            isClosing = true;
        }
    }
    // Not an else branch: the frame that ends the outward leg already takes the first step of the
    // return.
    if (isClosing) {
        if (dt < 1) {
            dt += step;
            // The hand moves on with the running player: aim at where it is now.
            holder->SetPosition(Vector3::Lerp(holderCurrentPosition, transform()->position(), std::min(dt, 1.0f)));
        } else {
            isClosing = false;
            dt = 0;
            SetSword();
        }
    }
}

// Ends the throw and restores the resting state. It copes with a missing controller, holder or
// swords link, and calling it on a sword already at rest puts the same pose back.
void SwordView::SetSword() {
    PlayerController* pc = Player();
    Halt(tornadoEffect);
    Halt(normalEffect);
    Show(normalThrownSlicer, false);
    Show(boostThrownSlicer, false);
    if (pc) {
        pc->throwDuration = pc->normalThrowDuration;
        pc->throwDistance = pc->normalThrowDistance;
    }
    Show(powerEffect, false);
    if (pc) {
        // Must be tested before the flag is cleared on the next line; after a normal throw the
        // gauge keeps its fill.
        if (pc->isInSwordTornadoMode) pc->swordProgressFill = 0;  // the gauge drains visibly
        pc->isInSwordTornadoMode = false;
    }
    if (yRotation) yRotation->SetEnabled(false);
    if (holder) {
        // Parented first, because the saved position and rotation are relative to the hand.
        holder->SetParent(transform(), true);
        holder->SetLocalPosition(startPosition);
        holder->SetLocalRotation(startRotation);
    }
    if (swords) swords->SetLocalEulerAngles({0, 0, 0});
    // Cleared last, when the holder is back in the hand, since this flag is what holds off the
    // next throw.
    if (pc) pc->IsSwordThrowing = false;
}

}  // namespace drelk
