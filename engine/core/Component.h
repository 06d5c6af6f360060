#pragma once
// A component: behaviour attached to a scene object. The world calls the
// life-cycle functions; game code overrides the ones it needs.
//
// Life cycle: Awake when the component is added (for objects made by a scene
// builder or by copying a template: after the whole tree is built, so
// references between its objects are set); Start once before the first Update
// (only while the component is enabled and its object active); Update and
// LateUpdate each frame while enabled and active; OnApplicationFocus /
// OnApplicationQuit for every live component; OnDestroy when the component or
// its object is destroyed (at the end of the frame the destroy was asked in).
//
// Ownership: owned by its object; refer to it from elsewhere through Handle<T>.
// \threadsafety main thread only.

#include <memory>

#include "engine/core/Registry.h"
#include "engine/core/Routine.h"

namespace plumora {

class Object;
class World;

class Component {
 public:
  Component() = default;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  Object& object() const { return *object_; }
  World& world() const;

  // Disabled components get no Start/Update/LateUpdate.
  bool enabled = true;
  bool isActiveAndEnabled() const;

  // Called once the component is on its object, before Awake (which a scene
  // build may hold back). Engine components that the world lists
  // (World::Track) join their list here.
  virtual void OnAttach() {}
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnDestroy() {}

  // Starts a routine owned by this component; its first step runs before this returns.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle routine);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle routine) const;

  // A copy for a cloned leaf object, or null: the object must then be built
  // again by its prefab. Only plain-value components (settings, no reference
  // to another object, no binding) give a copy, and they give it through
  // CopyOf, so a field added later is copied too.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  Registry::Id registryId() const { return id_; }
  bool destroyPending() const { return destroyPending_; }

 protected:
  // Copies the settings of a value component (its every field, through the
  // derived class's implicit copy constructor); never its place in a world.
  Component(const Component& other) : enabled(other.enabled) {}
  template <class T>
  static std::unique_ptr<Component> CopyOf(const T& self) {
    return std::make_unique<T>(self);
  }

 private:
  friend class Object;
  friend class World;
  Object* object_ = nullptr;
  Registry::Id id_{};
  bool awoken_ = false;
  bool started_ = false;
  bool destroyPending_ = false;
};

}  // namespace plumora
