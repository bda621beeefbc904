#pragma once
// Calls that a local service provider answers "later", the way a remote SDK would: each runs in
// the PreUpdate step of a frame after the one it was posted in, on the main thread, in the
// order posted (at once when no world is current, as in tools). Pending calls belong to the
// world they were posted in and go away with it. Engine-internal.
#include <functional>

namespace drelk::ServiceCalls {

void Later(std::function<void()> call);

}  // namespace drelk::ServiceCalls
