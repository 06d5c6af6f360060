/*
 * Hands out numbered slots for objects and components, and looks them up again by index and
 * generation. Add fills a slot obtained from Take, and Remove empties it and puts its index on the
 * free list, from which Take reuses the latest first.
 */
#include "engine/core/Registry.h"

namespace plumora {

std::vector<Registry::Slot>& Registry::Slots() {
  static std::vector<Slot> slots(1);  // slot 0 is never used
  return slots;
}

std::vector<std::uint32_t>& Registry::Free() {
  static std::vector<std::uint32_t> free;
  return free;
}

Registry::Id Registry::Take() {
  auto& slots = Slots();
  auto& free = Free();
  std::uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  return {index, slots[index].generation};
}

Registry::Id Registry::Add(Object* object) {
  Id id = Take();
  Slots()[id.index].object = object;
  return id;
}

Registry::Id Registry::Add(Component* component) {
  Id id = Take();
  Slots()[id.index].component = component;
  return id;
}

void Registry::Remove(Id id) {
  auto& slots = Slots();
  // Ignoring a stale id matters: a second Remove would otherwise push the index twice, and two
  // later owners would share one slot.
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return;
  Slot& s = slots[id.index];
  s.object = nullptr;
  s.component = nullptr;
  // On wrap-around the generation skips 0, which a default Id carries.
  if (++s.generation == 0) s.generation = 1;
  Free().push_back(id.index);
}

Object* Registry::GetObject(Id id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return nullptr;
  return slots[id.index].object;
}

Component* Registry::GetComponent(Id id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size() || slots[id.index].generation != id.generation) return nullptr;
  return slots[id.index].component;
}

}  // namespace plumora
