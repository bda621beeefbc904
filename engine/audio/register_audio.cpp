/*
 * Hands both audio component types to the caller's registry.
 */
#include "engine/audio/register_audio.h"

#include "platform/audio.h"

namespace drelk {
void RegisterAudioTypes(Registry& registry) { registry.AddTypes<AudioSource, AudioListener>(); }
}  // namespace drelk
