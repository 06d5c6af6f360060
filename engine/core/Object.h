#pragma once
// A scene object: a name, a place in the tree (parent and ordered children, the
// first child drawn first), a local position (x, y, z; a greater z is drawn
// behind), an active flag and components.
//
// Ownership: the world owns root objects, every object owns its children and
// its components (std::unique_ptr). Everything else refers to an object through
// Handle<Object>. Make objects with World::CreateObject and destroy them with
// Destroy (deferred to the end of the frame).
// \threadsafety main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Prefab.h"

namespace plumora {

class World;

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  World& world() const { return *world_; }
  Registry::Id registryId() const { return id_; }
  Handle<Object> handle() const { return Handle<Object>(const_cast<Object*>(this)); }

  // --- tree ---
  Object* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  Object* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  std::vector<Object*> Children() const;
  // Moves this object under `parent` (null: to the roots) as its last child.
  void SetParent(Object* parent);
  int SiblingIndex() const;
  void SetSiblingIndex(int index);  // clamped to the valid range
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsDescendantOf(const Object* ancestor) const;

  // A direct child by name, or a path of names separated by "/" ("Panel/Ok").
  // Inactive objects are found too.
  Object* Find(std::string_view path) const;
  // The first object of this subtree (depth first, this object excluded) with the name.
  Object* FindDescendant(std::string_view name) const;

  // --- placement ---
  Vec3 localPosition;
  Vec3 Position() const;  // world position: the sum of the local positions up the tree
  void SetPosition(Vec3 world);

  // --- activity ---
  bool activeSelf() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  bool activeInHierarchy() const;
  bool destroyPending() const { return destroyPending_; }

  // --- components ---
  // Adds a component. Its Awake runs at once, or when the enclosing scene build
  // or template copy finishes.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  // The first component of type T (or derived), or null.
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyPending_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectComponents<T>(out, includeInactive);
    return out;
  }
  std::vector<Component*> Components() const;
  // Attaches a component made elsewhere (a leaf copy's Component::Clone).
  Component* Attach(std::unique_ptr<Component> component);

  // --- templates ---
  // The prefab this object's tree was built by (Prefab::Instantiate sets it
  // on the root of each copy). World::Instantiate builds copies with it.
  void SetPrefab(Prefab prefab) { prefab_ = std::move(prefab); }
  const Prefab& prefab() const { return prefab_; }

 private:
  friend class World;
  Object(World& world, std::string name);

  template <class T>
  void CollectComponents(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !active_) return;
    for (auto& c : components_)
      if (!c->destroyPending_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->CollectComponents<T>(out, includeInactive);
  }
  std::unique_ptr<Object> Detach();

  World* world_;
  std::string name_;
  Registry::Id id_{};
  Object* parent_ = nullptr;
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool destroyPending_ = false;
  bool surviveSceneLoad_ = false;
  Prefab prefab_;
};

}  // namespace plumora
