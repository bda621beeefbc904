#pragma once
// The player's hub in the scene (`Controller::self->playerController`): it throws the two
// swords when the run animation says so, keeps the sword-power gauge that arms the "tornado"
// throw, and holds the links other parts of the game use to reach the player (its view, root
// transform, joystick, effect pools).
//
// Gauge: every sword kill or cut counts one unit (IncreaseSwordProgress); at
// `characterKillRateToFullSword` units the gauge is full and the next throw flies
// `boostThrowDistance` instead of `normalThrowDistance`. Units arriving while the gauge is
// full or while a tornado throw is out are not counted. The swords themselves restore the
// normal throw settings, end tornado mode and clear `IsSwordThrowing` when they land.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/particles.h"
#include "platform/render_assets.h"

namespace drelk {

class VirtualJoystick;
class PlayerView;
class ObjectPool;
class SwordView;

class PlayerController : public Component {
    DRELK_COMPONENT(PlayerController, Component)
public:
    // Links (content).
    Ref<VirtualJoystick> virtualJoystick;
    Ref<PlayerView> playerView;
    Ref<Transform> playerTransform;
    /// Sword templates; the character is given the first one unless the shop's choice names
    /// another (below).
    std::vector<Ref<GameObject>> swordPrefabs;

    // The shop's choice in play. Each list holds one template per shop item, named
    // `kCharacterTemplatePrefix` / `kSwordTemplatePrefix` followed by the item id ("Hero_char2",
    // "Sword_stick4"), so a new item needs only its template and its entry here.
    static constexpr std::string_view kCharacterTemplatePrefix = "Hero_";
    static constexpr std::string_view kSwordTemplatePrefix = "Sword_";
    /// Every character the shop sells (content).
    std::vector<Ref<GameObject>> characterPrefabs;
    /// Every sword the shop sells (content).
    std::vector<Ref<GameObject>> swordChoicePrefabs;

    /// The template of the character chosen in the shop (an owned selection, else "char0"); the
    /// default character's when `characterPrefabs` has none for the choice, nullptr when it has
    /// neither (the model then keeps the body it has).
    GameObject* ChosenCharacterPrefab() const;
    /// The template of the sword chosen in the shop (an owned selection, else "stick0"); the
    /// first of `swordPrefabs` when `swordChoicePrefabs` has none for it (nullptr without any).
    GameObject* ChosenSwordPrefab() const;
    /// The entry of `prefabs` named `prefix` + `itemId`, or nullptr.
    static GameObject* FindItemTemplate(const std::vector<Ref<GameObject>>& prefabs, std::string_view prefix,
                                        std::string_view itemId);

    // Throw settings: seconds per leg (out, and back) and distance of the current throw, and
    // the values for the two kinds of throw.
    float throwDuration = 5;
    float boostThrowDuration = 5;
    float normalThrowDuration = 5;
    float throwDistance = 10;
    float normalThrowDistance = 10;
    float boostThrowDistance = 20;

    /// The gauge's shared material (content names it); its float "_Fill" shows the gauge.
    std::shared_ptr<Material> swordProgressMaterial;
    std::string swordProgressMaterialName;
    /// Gauge target, 0..1; the shown "_Fill" eases toward it.
    float swordProgressFill = 0;
    /// Property id of "_Fill".
    int fillId = 0;
    /// Units counted toward the gauge, and the units of a full gauge (used as a whole number).
    int currentEnemyKilledBySwordCount = 0;
    float characterKillRateToFullSword = 10;
    /// A tornado throw is out.
    bool isInSwordTornadoMode = false;
    /// The gauge is full: the next throw is a tornado throw.
    bool readyToTornadoMode = false;
    /// The two effects placed at the swords when a tornado throw starts.
    std::vector<Ref<ParticleSystem>> boostParticles;
    /// Explosion effects (used by the swords and the throwables) and sword-hit effects.
    Ref<ObjectPool> explosivePool;
    Ref<ObjectPool> swordParticlePool;
    /// The swords are out; no throw starts until they are back.
    bool IsSwordThrowing = false;
    /// The camera is showing the boss introduction (the joystick starts no game meanwhile).
    bool isBossFocusing = false;

    /// Looks up the gauge material and the "_Fill" id.
    void Awake() override;
    /// Takes the scene's joystick when the scene left `virtualJoystick` unlinked.
    void Start() override;
    /// Eases the shown gauge toward `swordProgressFill` (a fifth of a second's time constant).
    void Update() override;

    /// Throws both swords (left, then right) unless they are already out; a full gauge makes it
    /// a tornado throw (effects, camera zoom-out, gauge reset, boost duration and distance).
    /// Called from the character's run animation through PlayerAnimEvent.
    void ThrowSword();
    /// Counts one kill or cut toward the gauge; a full gauge shows the swords' power glow and
    /// arms the next throw.
    void IncreaseSwordProgress();
    /// Count back to 0 and the swords' gauge displays hidden; the fill target is left alone.
    void ResetSwordProgress();
    /// Costs the player 10 health when within 3.5 units of `pos` (3.5 included).
    /// `destroyVehicle` is unused.
    void CheckToDecreaseLife(Vector3 pos, bool destroyVehicle);
    /// A hook for a cut's effect; shows nothing.
    void ShowSwordParticle(Vector3 position);

    static void Describe(TypeBuilder<PlayerController>& t);

private:
    // The character's two current sword views (either may be none).
    SwordView* LeftSword() const;
    SwordView* RightSword() const;
};

}  // namespace drelk
