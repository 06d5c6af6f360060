#pragma once
// A template: the function that builds one copy of an object tree. Copying a
// template means building it again, so every binding a prefab makes inside
// its copy (a button bound to a label of the same tree, a tab whose click
// changes a sibling) refers to that copy, and a copy of a copy works like the
// first. Each copy's root remembers the prefab it came from, so
// World::Instantiate of any copy builds the same tree again.
//
// A prefab is a value: cheap to copy, held by the scene in the field that
// names the template, or stamped on a template object the scene keeps
// inactive (a tab group's template button). It may capture references to
// objects outside the copy (the group every copy joins); references inside
// the copy are made by the build itself.
//
// \threadsafety main thread only.

#include <functional>
#include <memory>
#include <type_traits>

namespace plumora {

class Object;
class World;

class Prefab {
 public:
  // Builds the tree under `parent` (a root when null) and returns its root.
  using Build = std::function<Object*(World& world, Object* parent)>;

  Prefab() = default;
  template <class F>
    requires std::is_invocable_r_v<Object*, F&, World&, Object*> && (!std::is_same_v<std::decay_t<F>, Prefab>)
  Prefab(F build) : build_(std::make_shared<const Build>(std::move(build))) {}

  explicit operator bool() const { return build_ != nullptr; }
  bool operator==(const Prefab& other) const { return build_ == other.build_; }

  // One fresh copy under `parent`. Awake of its components runs once the
  // whole copy is built (or when the enclosing build scope ends). The copy's
  // root carries this prefab.
  // \returns the root, or null (with an error logged) for an empty prefab or
  // a build that made nothing.
  Object* Instantiate(World& world, Object* parent) const;

 private:
  std::shared_ptr<const Build> build_;
};

}  // namespace plumora
