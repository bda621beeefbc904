#include "game/foundation/GameStatic.h"

#include <vector>

namespace drelk::GameStatics {

namespace {

struct Entry {
    void* self;
    void (*reset)(void*);
};

// Made on first use: statics register while the program starts, in no set order.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

void Register(void* self, void (*reset)(void*)) { Entries().push_back({self, reset}); }

void ResetAll() {
    for (const Entry& e : Entries()) e.reset(e.self);
}

}  // namespace drelk::GameStatics
