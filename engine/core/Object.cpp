/*
 * Keeps the object tree and its lookups. An object sits in exactly one owning list, its parent's
 * children or the world's roots, and parent_ tells which, so moves must change both together.
 * Positions and activity are worked out by walking up the parents at each call, with nothing
 * cached to refresh after a move.
 */
#include "engine/core/Object.h"

#include <algorithm>

#include "engine/core/World.h"

namespace plumora {

Object::Object(World& world, std::string name) : world_(&world), name_(std::move(name)) {
  id_ = Registry::Add(this);
}

Object::~Object() { Registry::Remove(id_); }

std::unique_ptr<Object> Object::Detach() {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  // Ownership is taken out before the erase, which would otherwise destroy this object.
  std::unique_ptr<Object> owned = std::move(*it);
  list.erase(it);
  parent_ = nullptr;
  return owned;
}

void Object::SetParent(Object* parent) {
  // parent_ must lead to a root in the end, or the upward walks would not stop.
  if (parent == this || (parent && parent->IsDescendantOf(this))) return;  // would make a cycle
  std::unique_ptr<Object> owned = Detach();
  // localPosition stays as it is, so a root moved under a parent at x = 10 shifts by 10 in the
  // world.
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(owned));
  } else {
    world_->roots_.push_back(std::move(owned));
  }
}

int Object::SiblingIndex() const {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void Object::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  int from = SiblingIndex();
  // The final index, counted after the removal: in A B C D, moving A to 2 leaves B C D, then gives
  // B C A D. An index of 9 becomes 3, the end.
  int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (from == to) return;
  std::unique_ptr<Object> owned = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(owned));
}

void Object::SetAsLastSibling() {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

bool Object::IsDescendantOf(const Object* ancestor) const {
  for (const Object* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

Object* Object::Find(std::string_view path) const {
  const Object* at = this;
  while (!path.empty() && at) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Object* next = nullptr;
    for (auto& c : at->children_)
      if (c->name_ == part) {
        // The first child with the name is taken for good; a later namesake is not tried if the
        // rest of the path fails.
        next = c.get();
        break;
      }
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  // An empty path never leaves this object and gives null.
  return const_cast<Object*>(at == this ? nullptr : at);
}

Object* Object::FindDescendant(std::string_view name) const {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Object* found = c->FindDescendant(name)) return found;
  }
  return nullptr;
}

Vec3 Object::Position() const {
  Vec3 p = localPosition;
  for (const Object* o = parent_; o; o = o->parent_) p = p + o->localPosition;
  return p;
}

void Object::SetPosition(Vec3 world) { localPosition = parent_ ? world - parent_->Position() : world; }

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

Component* Object::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // The object and id are set before OnAttach, so an override can already use world() and handles
  // to itself.
  raw->object_ = this;
  raw->id_ = Registry::Add(raw);
  components_.push_back(std::move(component));
  raw->OnAttach();
  world_->Register(raw);
  return raw;
}

}  // namespace plumora
