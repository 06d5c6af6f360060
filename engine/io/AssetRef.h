#pragma once
// References to things taken from a content bundle (records, sprites).
//
// Every bundle owns one AssetLife token. Unloading the bundle with destroy marks
// the token dead, and every AssetRef made from that bundle then reads null, the
// way a destroyed object's handle does. Unloading without destroy leaves the
// token alive, and the refs keep their objects (they share ownership of them),
// so records stay readable after the bundle is gone. Built-in resources use a
// token that never dies.
//
// \threadsafety refs may be copied on any thread; Kill() and reads are atomic,
// but the game reads refs on the main thread only, which is where bundles are
// unloaded, so a ref that reads non-null stays valid for the rest of that step.

#include <atomic>
#include <memory>

namespace plumora {

struct AssetLife {
  std::atomic<bool> alive{true};
  void Kill() { alive.store(false, std::memory_order_release); }
  bool Alive() const { return alive.load(std::memory_order_acquire); }
};

template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(std::shared_ptr<const T> object, std::shared_ptr<AssetLife> life)
      : object_(std::move(object)), life_(std::move(life)) {}

  // \returns the object, or null when empty or its bundle was unloaded with destroy.
  const T* get() const { return object_ && (!life_ || life_->Alive()) ? object_.get() : nullptr; }
  const T* operator->() const { return get(); }
  const T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // True for a ref that never pointed at anything (an empty picture field), as
  // opposed to one whose bundle was destroyed.
  bool IsEmpty() const { return object_ == nullptr; }

  // The shared object regardless of the bundle's state; for the bundle's own
  // bookkeeping and for tests.
  const std::shared_ptr<const T>& Shared() const { return object_; }
  const std::shared_ptr<AssetLife>& Life() const { return life_; }

  friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.object_ == b.object_; }

 private:
  std::shared_ptr<const T> object_;
  std::shared_ptr<AssetLife> life_;
};

}  // namespace plumora
