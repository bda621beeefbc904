#pragma once
// Dresses pre-cut body pieces like a reference body: each piece gets the mesh and materials of
// its counterpart, so one set of pieces serves every enemy look.
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class EnemySlices : public Component {
    DRELK_COMPONENT(EnemySlices, Component)
public:
    /// The pieces and their references, index for index.
    std::vector<Ref<GameObject>> body;
    std::vector<Ref<GameObject>> reference;

    void OnEnable() override;

    static void Describe(TypeBuilder<EnemySlices>& t);
};

}  // namespace drelk
