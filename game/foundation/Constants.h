#pragma once
// Fixed vectors and waits shared by every part of the game. They are compile-time constants:
// one object per name for the whole run, never written, so timed sequences can share them.
#include "platform/engine/sequence.h"
#include "platform/math.h"

namespace drelk {

// Common vectors, named after what they are used for.
namespace Vect {
inline constexpr Vector3 oneP2{1.2f, 1.2f, 1.2f};
inline constexpr Vector3 oneP5{1.5f, 1.5f, 1.5f};
inline constexpr Vector3 up{0, 1, 0};
inline constexpr Vector3 one{1, 1, 1};
inline constexpr Vector3 zero{0, 0, 0};
inline constexpr Vector3 forward{0, 0, 1};
inline constexpr Vector3 right{1, 0, 0};
// The edge length of one level block, and of a block shown zoomed in.
inline constexpr Vector3 blockSize{12.81708f, 12.81708f, 12.81708f};
inline constexpr Vector3 blockZoomSize{13.81708f, 13.81708f, 13.81708f};
}  // namespace Vect

// Vectors named after their components ('m' for minus, 'p' for a decimal point), and waits.
namespace PV {
inline constexpr Vector3 v_0_0_0{0, 0, 0};
inline constexpr Vector3 v_90_0_0{90, 0, 0};
inline constexpr Vector3 v_1_1_1{1, 1, 1};
inline constexpr Vector3 v_1p2{1.2f, 1.2f, 1.2f};
inline constexpr Vector3 v_2p2{2.2f, 2.2f, 2.2f};
inline constexpr Vector3 v_0_m1_0{0, -1, 0};
inline constexpr Vector3 v_0_m5_0{0, -5, 0};
inline constexpr Vector3 v_m10_0_0{-10, 0, 0};
inline constexpr Vector3 v_3p91_0_0{3.91f, 0, 0};
inline constexpr Vector3 v_0_m30_0{0, -30, 0};
inline constexpr Vector3 v_0_m450_0{0, -450, 0};
inline constexpr Vector3 v_0_360_0{0, 360, 0};
inline constexpr Vector3 v_0_20_0{0, 20, 0};

inline constexpr WaitForSeconds wait_1s{1.0f};
inline constexpr WaitForSeconds wait_4s{4.0f};
inline constexpr WaitForSeconds wait_p25s{0.25f};
inline constexpr WaitForSeconds wait_p15s{0.15f};
inline constexpr WaitForSeconds wait_p5s{0.5f};
}  // namespace PV

// Waits of game time (scaled) for timed sequences: `co_await Wait::point5;`.
namespace Wait {
inline constexpr WaitForSeconds pointOne{0.1f};
inline constexpr WaitForSeconds pointTwo{0.2f};
inline constexpr WaitForSeconds point5{0.5f};
inline constexpr WaitForSeconds one{1.0f};
inline constexpr WaitForSeconds two{2.0f};
inline constexpr WaitForSeconds three{3.0f};
}  // namespace Wait

}  // namespace drelk
