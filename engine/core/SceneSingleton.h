#pragma once
// A component of which the game uses one at a time (the content store, the
// game state, the scene flow, the dialog, a scene's controller), published in
// the static `Instance` when its object is created.
//
//   class GameControl : public SceneSingleton<GameControl> { ... };
//   if (GameControl* game = GameControl::Get()) game->GotoPlay(name);
//
// Instance is set in Awake (the instance made last wins) and cleared in
// OnDestroy while it still points at the one being destroyed; it is a plain
// pointer, valid until that OnDestroy (destroys are deferred to the end of the
// frame, so it never dangles within a frame). Get is the look-up for a
// caller that needs the instance: when it is missing, that is a wiring
// mistake, and Get logs "<Type> is missing" as an error once (again only
// after an instance has come and gone) before returning null.
//
// Derived classes put their own waking and tearing down in OnAwake and
// OnRelease; Awake and OnDestroy belong to the base. A class whose instance
// goes by `instance` adds `static inline T*& instance = Instance;`.
//
// \threadsafety main thread only.

#include <string>
#include <typeinfo>

#include "engine/core/Component.h"

namespace plumora {

namespace detail {
// The type's name without namespaces, for the missing-instance error.
std::string SingletonName(const std::type_info& type);
void ReportMissing(const std::type_info& type);
}  // namespace detail

template <class T>
class SceneSingleton : public Component {
 public:
  static inline T* Instance = nullptr;

  static T* Get() {
    if (!Instance && !reported_) {
      reported_ = true;
      detail::ReportMissing(typeid(T));
    }
    return Instance;
  }

  void Awake() final {
    Instance = static_cast<T*>(this);
    reported_ = false;
    OnAwake();
  }
  void OnDestroy() final {
    if (Instance == this) Instance = nullptr;
    OnRelease();
  }

 protected:
  virtual void OnAwake() {}
  virtual void OnRelease() {}

 private:
  static inline bool reported_ = false;
};

}  // namespace plumora
