/*
 * Registers the first live instance and switches the overlay's object, if set, on and off.
 */
#include "game/flow/LoaderService.h"

namespace drelk {

void LoaderService::Awake() {
    if (!instance_) instance_ = this;
}

void LoaderService::Show() {
    if (loader) loader->SetActive(true);
}

void LoaderService::Hide() {
    if (loader) loader->SetActive(false);
}

}  // namespace drelk
