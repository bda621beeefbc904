#pragma once
// The hub: one component in the game scene that every part of the game uses to reach the
// camera, player, game, level and enemy controllers, as `Controller::self()->levelController`.
// The five links are set in the scene; none is looked up by name or type, and a missing one is
// a content fault.
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class CameraController;
class PlayerController;
class GameController;
class LevelController;
class EnemyController;

class Controller : public Component {
    DRELK_COMPONENT(Controller, Component)
public:
    /// The registered hub: taken on creation when no live hub is registered (one destroyed
    /// with its scene counts as none, so the copy in a reloaded scene takes over); nullptr
    /// while none lives.
    static Controller* self() { return self_.get(); }

    Ref<CameraController> cameraController;
    Ref<PlayerController> playerController;
    Ref<GameController> gameController;
    Ref<LevelController> levelController;
    Ref<EnemyController> enemyController;

    /// Registers as `self` when no live hub is registered.
    void Awake() override;

    static void Describe(TypeBuilder<Controller>& t);

private:
    static inline GameStatic<Ref<Controller>> self_;
};

}  // namespace drelk
