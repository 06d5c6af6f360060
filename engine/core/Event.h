#pragma once
// An event: an ordered list of no-argument actions. Scene bindings (attached by
// a scene builder) fire first, then run-time listeners (attached by game code),
// each in the order they were attached. RemoveAllListeners removes only the
// run-time listeners. Firing iterates over a snapshot, so an action may add or
// remove listeners (the change applies from the next firing).
//
// \threadsafety main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Handle.h"

namespace plumora {

using Action = std::function<void()>;

template <class... Args>
class EventOf {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  // A binding made by a scene builder; it survives RemoveAllListeners.
  ListenerId AddSceneBinding(Listener action) { return Add(scene_, std::move(action)); }
  // A listener added by game code at run time.
  ListenerId AddListener(Listener action) { return Add(runtime_, std::move(action)); }
  void RemoveListener(ListenerId id) {
    Erase(scene_, id);
    Erase(runtime_, id);
  }
  void RemoveAllListeners() { runtime_.clear(); }

  void Invoke(Args... args) const {
    if (scene_.empty() && runtime_.empty()) return;
    std::vector<std::shared_ptr<const Listener>> snapshot;
    snapshot.reserve(scene_.size() + runtime_.size());
    for (auto& e : scene_) snapshot.push_back(e.action);
    for (auto& e : runtime_) snapshot.push_back(e.action);
    for (auto& a : snapshot) (*a)(args...);
  }

  std::size_t SceneBindingCount() const { return scene_.size(); }
  std::size_t ListenerCount() const { return runtime_.size(); }

 private:
  struct Entry {
    ListenerId id;
    std::shared_ptr<const Listener> action;
  };
  ListenerId Add(std::vector<Entry>& list, Listener action) {
    ListenerId id = ++nextId_;
    list.push_back({id, std::make_shared<const Listener>(std::move(action))});
    return id;
  }
  static void Erase(std::vector<Entry>& list, ListenerId id) {
    std::erase_if(list, [id](const Entry& e) { return e.id == id; });
  }

  std::vector<Entry> scene_;
  std::vector<Entry> runtime_;
  ListenerId nextId_ = 0;
};

// The no-argument event the game's buttons and tabs use.
using Event = EventOf<>;

// An action that calls `method` (the target's own or inherited) on the target
// while it exists and does nothing once it is gone.
template <class T, class C, class... Args>
  requires std::is_base_of_v<C, T>
Action Bind(T* target, void (C::*method)(Args...), std::decay_t<Args>... args) {
  Handle<T> handle(target);
  return [handle, method, args...]() {
    if (T* t = handle.get()) (t->*method)(args...);
  };
}

// Wraps any callable so that it runs only while `target` exists. The callable
// takes the target first, then whatever arguments the action is called with,
// so the result converts to an action of any signature returning void.
template <class T, class F>
auto BindTo(T* target, F fn) {
  Handle<T> handle(target);
  return [handle, fn = std::move(fn)](auto&&... args) mutable {
    if (T* t = handle.get()) fn(*t, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace plumora
