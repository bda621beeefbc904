/*
 * Adds the audio component types to the registry the caller passes in, in one call.
 */
#include "game/audio/Sound.h"
#include "game/audio/SoundManager.h"
#include "game/audio/UISound.h"
#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterSoundTypes(Registry& registry) {
    registry.AddTypes<SoundManager, Sound, UISound>();
}
}  // namespace drelk
