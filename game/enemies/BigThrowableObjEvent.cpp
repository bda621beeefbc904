/*
 * Passes a cut of the body on to the linked throwable, ignoring the pieces; with no link, nothing
 * happens.
 */
#include "game/enemies/BigThrowableObjEvent.h"

#include "game/enemies/BigThrowableObjView.h"

namespace drelk {

void BigThrowableObjEvent::Describe(TypeBuilder<BigThrowableObjEvent>& t) {
    t.Field("view", &BigThrowableObjEvent::view);
}

void BigThrowableObjEvent::ObjectSliced(GameObject*, GameObject*, GameObject*) {
    if (view) view->Dead();
}

}  // namespace drelk
