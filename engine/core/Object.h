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

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"
#include "engine/core/Prefab.h"

namespace plumora {

class World;

// A view of an object's children or live components, straight over its own
// list: nothing is copied, so drawing and hit-testing allocate nothing per
// node. The list must not change while the view is walked (destroys are
// deferred, so Destroy is fine); copy it first (ToVector) to add, move or
// reorder objects in the loop.
template <class T>
class PtrView {
 public:
  using List = std::vector<std::unique_ptr<T>>;
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T*;
    iterator() = default;
    iterator(typename List::const_iterator at, typename List::const_iterator end) : at_(at), end_(end) { Skip(); }
    T* operator*() const { return at_->get(); }
    iterator& operator++() {
      ++at_;
      Skip();
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    // Components waiting for their deferred destroy are left out.
    void Skip() {
      if constexpr (std::is_same_v<T, Component>)
        while (at_ != end_ && (*at_)->destroyPending()) ++at_;
    }
    typename List::const_iterator at_, end_;
  };
  using const_iterator = iterator;
  using value_type = T*;

  explicit PtrView(const List& list) : list_(&list) {}
  iterator begin() const { return {list_->begin(), list_->end()}; }
  iterator end() const { return {list_->end(), list_->end()}; }
  bool empty() const { return begin() == end(); }
  std::vector<T*> ToVector() const { return {begin(), end()}; }

 private:
  const List* list_;
};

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
  PtrView<Object> Children() const { return PtrView<Object>(children_); }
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
  // The live components (those waiting for a deferred destroy left out).
  PtrView<Component> Components() const { return PtrView<Component>(components_); }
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
