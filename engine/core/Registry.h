#pragma once
// The slot table behind Handle<T>: every live object and component has a slot;
// freeing it bumps the slot's generation so older handles read null.
//
// \threadsafety main thread only.

#include <cstdint>
#include <vector>

namespace plumora {

class Object;
class Component;

class Registry {
 public:
  struct Id {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live slot
    friend bool operator==(Id, Id) = default;
  };

  static Id Add(Object* object);
  static Id Add(Component* component);
  static void Remove(Id id);
  static Object* GetObject(Id id);
  static Component* GetComponent(Id id);

 private:
  struct Slot {
    Object* object = nullptr;
    Component* component = nullptr;
    std::uint32_t generation = 1;
  };
  static Id Take();
  static std::vector<Slot>& Slots();
  static std::vector<std::uint32_t>& Free();
};

}  // namespace plumora
