#pragma once
/// The engine's bookkeeping for a drawn component (its place in the render world's lists, when
/// it was last drawn, what the renderer looked up or laid out for it). Opaque to the game: the
/// engine defines it, makes it when the component first joins, and frees it with the component.
#include <memory>

namespace drelk {

struct RenderRecord;
struct RenderRecordDeleter {
    void operator()(RenderRecord* r) const;
};
using RenderRecordPtr = std::unique_ptr<RenderRecord, RenderRecordDeleter>;

}  // namespace drelk
