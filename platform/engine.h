#pragma once
/// The engine core the game is written against: objects and components, sequences, the
/// registry, events, scenes, time, randomness, the wall clock and the debug log.
///
/// Frame order (one frame):
///  1. input for this frame;
///  2. a scene load requested in an earlier frame;
///  3. Start of every enabled component that has not started;
///  4. zero or more fixed steps (fixedDeltaTime of scaled time; FixedUpdate, physics, trigger
///     contacts, sequences waiting for the fixed step);
///  5. Update (the UI event system dispatches this frame's pointer events first);
///  6. sequences resume;
///  7. tweens, then animators;
///  8. LateUpdate;
///  9. deferred destroys;
/// 10. render; sequences waiting for the end of the frame resume.
#include "platform/engine/clock.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/sequence.h"
#include "platform/engine/time.h"
#include "platform/input.h"
#include "platform/math.h"
#include "platform/settings.h"

namespace drelk {
/// The settings store of this run (SQLite in the data dir, or in-memory in tests).
SettingsStore& Settings();
}  // namespace drelk
