/*
 * Turns the shop's choices into templates, keeps the sword gauge and starts both swords on a
 * throw. Units counted by IncreaseSwordProgress build up until they arm readyToTornadoMode; the
 * next ThrowSword spends that flag, resets the count and puts the boost settings in place before
 * the swords leave. Update runs apart from this, easing the material's fill toward the target the
 * count has set. Sword views are fetched through the player's view at each use, and a missing one
 * is skipped.
 */
#include "game/player/PlayerController.h"

#include <algorithm>

#include "game/flow/Controller.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/CameraController.h"
#include "game/economy/PurchaseManager.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerView.h"
#include "game/player/SwordView.h"
#include "game/player/VirtualJoystick.h"
#include "platform/engine/time.h"

namespace drelk {

namespace {
constexpr float kFillEaseSeconds = 0.2f;
constexpr float kLifeLossRadius = 3.5f;
constexpr int kLifeLossPerHit = 10;

void SetActive(const Ref<GameObject>& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}
}  // namespace

// The key "swordProgressMaterial" fills the name string, not the material pointer; Awake turns
// that name into the material, so content has to be applied before Awake runs.
void PlayerController::Describe(TypeBuilder<PlayerController>& t) {
    t.Field("virtualJoystick", &PlayerController::virtualJoystick)
        .Field("playerView", &PlayerController::playerView)
        .Field("playerTransform", &PlayerController::playerTransform)
        .Field("swordPrefabs", &PlayerController::swordPrefabs)
        .Field("characterPrefabs", &PlayerController::characterPrefabs)
        .Field("swordChoicePrefabs", &PlayerController::swordChoicePrefabs)
        .Field("throwDuration", &PlayerController::throwDuration)
        .Field("boostThrowDuration", &PlayerController::boostThrowDuration)
        .Field("normalThrowDuration", &PlayerController::normalThrowDuration)
        .Field("throwDistance", &PlayerController::throwDistance)
        .Field("normalThrowDistance", &PlayerController::normalThrowDistance)
        .Field("boostThrowDistance", &PlayerController::boostThrowDistance)
        .Field("swordProgressMaterial", &PlayerController::swordProgressMaterialName)
        .Field("swordProgressFill", &PlayerController::swordProgressFill)
        .Field("currentEnemyKilledBySwordCount", &PlayerController::currentEnemyKilledBySwordCount)
        .Field("characterKillRateToFullSword", &PlayerController::characterKillRateToFullSword)
        .Field("isInSwordTornadoMode", &PlayerController::isInSwordTornadoMode)
        .Field("readyToTornadoMode", &PlayerController::readyToTornadoMode)
        .Field("boostParticles", &PlayerController::boostParticles)
        .Field("explosivePool", &PlayerController::explosivePool)
        .Field("swordParticlePool", &PlayerController::swordParticlePool)
        .Field("IsSwordThrowing", &PlayerController::IsSwordThrowing)
        .Field("isBossFocusing", &PlayerController::isBossFocusing)
        .Op("ThrowSword", &PlayerController::ThrowSword)
        .Op("IncreaseSwordProgress", &PlayerController::IncreaseSwordProgress)
        .Op("ResetSwordProgress", &PlayerController::ResetSwordProgress)
        .Op("CheckToDecreaseLife", &PlayerController::CheckToDecreaseLife);
}

GameObject* PlayerController::FindItemTemplate(const std::vector<Ref<GameObject>>& prefabs, std::string_view prefix,
                                               std::string_view itemId) {
    // The length test makes the match exact without building a joined string: "Hero_" plus "char2"
    // needs 10 characters, so "Hero_char20" with 11 is refused. Unset entries are skipped, and the
    // first match wins.
    for (const Ref<GameObject>& p : prefabs) {
        GameObject* g = p.get();
        if (!g) continue;
        const std::string& name = g->name();
        if (name.size() == prefix.size() + itemId.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(prefix.size(), std::string::npos, itemId) == 0)
            return g;
    }
    return nullptr;
}

GameObject* PlayerController::ChosenCharacterPrefab() const {
    const std::string id = PurchaseManager::GetChosenItem(PurchaseManager::kCharacterKey, PurchaseManager::kDefaultCharacter);
    if (GameObject* chosen = FindItemTemplate(characterPrefabs, kCharacterTemplatePrefix, id)) return chosen;
    return FindItemTemplate(characterPrefabs, kCharacterTemplatePrefix, PurchaseManager::kDefaultCharacter);
}

GameObject* PlayerController::ChosenSwordPrefab() const {
    const std::string id = PurchaseManager::GetChosenItem(PurchaseManager::kSwordKey, PurchaseManager::kDefaultSword);
    if (GameObject* chosen = FindItemTemplate(swordChoicePrefabs, kSwordTemplatePrefix, id)) return chosen;
    // This fallback goes by position, not by name. An unset first entry also gives nullptr, which
    // PlayerCharacterView::Spawn answers with empty hands.
    return swordPrefabs.empty() ? nullptr : swordPrefabs[0].get();
}

void PlayerController::Awake() {
    fillId = Shader::PropertyToID("_Fill");
    if (!swordProgressMaterial && !swordProgressMaterialName.empty())
        swordProgressMaterial = Material::Shared(swordProgressMaterialName);
}

void PlayerController::Start() {
    // The joystick lives in the scene's canvas, outside the player's template: a scene that
    // does not link it gets the one joystick there is.
    if (!virtualJoystick) virtualJoystick = FindObjectOfType<VirtualJoystick>();
}

void PlayerController::Update() {
    Material* m = swordProgressMaterial.get();
    if (!m) return;
    const float current = m->GetFloat(fillId);
    // Each frame closes a share of the remaining gap: at 0.02 s the share is 0.1, so a fill of 0
    // with a target of 0.5 moves to 0.05. The cap at 1 makes a frame longer than 0.2 s land on the
    // target instead of overshooting it.
    const float k = std::min(Time::deltaTime() / kFillEaseSeconds, 1.0f);
    m->SetFloat(fillId, current + (swordProgressFill - current) * k);
}

// Looked up afresh because PlayerCharacterView::Spawn destroys the old pair and links a new one; a
// pointer kept from an earlier call could outlive its sword.
SwordView* PlayerController::LeftSword() const {
    const PlayerView* pv = playerView.get();
    const PlayerCharacterView* cv = pv ? pv->characterView.get() : nullptr;
    return cv ? cv->currentLeftSwordView.get() : nullptr;
}

SwordView* PlayerController::RightSword() const {
    const PlayerView* pv = playerView.get();
    const PlayerCharacterView* cv = pv ? pv->characterView.get() : nullptr;
    return cv ? cv->currentRightSwordView.get() : nullptr;
}

void PlayerController::ThrowSword() {
    if (IsSwordThrowing) return;
    IsSwordThrowing = true;
    SwordView* left = LeftSword();
    SwordView* right = RightSword();
    if (readyToTornadoMode) {
        const Transform* player = playerTransform.get();
        const SwordView* swords[2] = {left, right};
        // Effect 0 goes with the left sword and effect 1 with the right; further entries are
        // ignored. Without a sword or a player transform, the effect still plays where it already
        // stands.
        for (std::size_t i = 0; i < 2 && i < boostParticles.size(); ++i) {
            ParticleSystem* ps = boostParticles[i].get();
            if (!ps) continue;
            ps->gameObject()->SetActive(true);
            if (swords[i] && player) {
                // At the sword, but at the player's height and facing the player's way.
                const Vector3 at = swords[i]->transform()->position();
                ps->transform()->SetPositionAndRotation({at.x, player->position().y, at.z}, player->rotation());
            }
            ps->Play();
        }
        isInSwordTornadoMode = true;
        readyToTornadoMode = false;
        if (const Controller* hub = Controller::self())
            if (CameraController* cam = hub->cameraController.get()) cam->ZoomOut();
        ResetSwordProgress();
        // Both settings must change before the Throw calls below, so that this throw already
        // starts with the boost values.
        throwDuration = boostThrowDuration;
        throwDistance = boostThrowDistance;
        const PlayerView* pv = playerView.get();
        if (ParticleSystem* ps = pv ? pv->tornadoModeParticle.get() : nullptr) {
            ps->gameObject()->SetActive(true);
            ps->Play();
        }
    }
    if (left) left->Throw();
    if (right) right->Throw();
}

void PlayerController::IncreaseSwordProgress() {
    // The fraction is dropped, so 10.9 still means 10 units. A full value of 0 or less returns at
    // the next test, which also keeps the division below from dividing by zero. With 10 units, the
    // fourth sets the fill to 0.4.
    const int full = static_cast<int>(characterKillRateToFullSword);
    if (currentEnemyKilledBySwordCount >= full || isInSwordTornadoMode) return;
    ++currentEnemyKilledBySwordCount;
    swordProgressFill = static_cast<float>(currentEnemyKilledBySwordCount) / static_cast<float>(full);
    SwordView* swords[2] = {LeftSword(), RightSword()};
    // Equality is enough: the guard above let only a smaller count through, and it has grown by
    // exactly one.
    if (currentEnemyKilledBySwordCount == full) {
        for (SwordView* s : swords)
            if (s) SetActive(s->powerEffect, true);
        readyToTornadoMode = true;
    }
    for (SwordView* s : swords)
        if (s) SetActive(s->progressSword, true);
}

void PlayerController::ResetSwordProgress() {
    currentEnemyKilledBySwordCount = 0;
    for (SwordView* s : {LeftSword(), RightSword()})
        if (s) SetActive(s->progressSword, false);
}

void PlayerController::CheckToDecreaseLife(Vector3 pos, bool destroyVehicle) {
    const Transform* player = playerTransform.get();
    PlayerView* pv = playerView.get();
    if (!player || !pv) return;
    // The distance includes height: a blast 3 units to the side and 2 above is about 3.6 away and
    // costs nothing. The position goes along so the view knows where the blow came from.
    if (Vector3::Distance(player->position(), pos) <= kLifeLossRadius) pv->DecreaseLifeFrom(kLifeLossPerHit, pos);
}

void PlayerController::ShowSwordParticle(Vector3 position) {}

}  // namespace drelk
