#include "widgets/RevealOnDestroy.h"

namespace plumora {

void RevealOnDestroy::OnDestroy() {
  // A scene being torn down destroys the revealed objects too: leave those alone.
  for (const Handle<Object>& h : revealed)
    if (Object* o = h.get(); o && !o->destroyPending()) o->SetActive(true);
}

}  // namespace plumora
