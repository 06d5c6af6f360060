#pragma once
// The world: the object tree, the scenes, the frame loop and the routine
// scheduler. One world per run (tests make one per test).
//
// A frame, in order:
//   1. platform events (pointer input, focus, quit)     -- FramePlatform::PollEvents
//   2. completions from worker threads                  -- mainQueue()
//   3. Start of components not yet started
//   4. Update
//   5. routines waiting for the next frame, for time or for a condition
//   6. LateUpdate
//   7. drawing and presenting                           -- FramePlatform::Draw
//      (a platform may skip a frame that looks like the last one)
//   8. routines waiting for the end of the frame
//   9. deferred destroys; a scene load that was asked for completes, and the
//      new scene's components start
//
// \threadsafety main thread only, except mainQueue().Post.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/MainQueue.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace plumora {

// The platform side of a frame: input and drawing. Headless worlds have none.
class FramePlatform {
 public:
  virtual ~FramePlatform() = default;
  virtual void PollEvents(World& /*world*/) {}
  virtual void Draw(World& /*world*/) {}
};

// Builds a scene's objects. Awake of everything built runs when it returns.
using SceneBuilder = std::function<void(World& world)>;

// The state of an asynchronous scene load.
struct SceneLoad {
  std::string name;
  bool isDone = false;
};

class World {
 public:
  // `clock` must outlive the world; null means the steady clock.
  explicit World(Clock* clock = nullptr);
  ~World();  // destroys every object (OnDestroy runs)
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // --- objects ---
  // A new active object at the end of `parent`'s children (null: a new root).
  Object* CreateObject(std::string name, Object* parent = nullptr);
  // Destroys at the end of the frame; idempotent. Objects made later in the
  // frame are not affected.
  void Destroy(Object* object);
  void Destroy(Component* component);
  // A copy of a template object under `parent`: built again by its prefab
  // (name, local position and activity taken from the original). Only a tree
  // of plain values (images, texts, rect transforms: components whose Clone
  // gives a copy) may lack a prefab; it is cloned as it stands, children that
  // carry a prefab being built by it. Awake of the copy's components runs
  // after the copy is complete.
  // \returns the copy, or null with an error logged when a component of a
  // prefab-less tree cannot be cloned (nothing is made then).
  Object* Instantiate(const Object& original, Object* parent);
  // Keeps a root object (and its subtree) when a scene loads in single mode.
  void DontDestroyOnLoad(Object* root);
  // The first active object with the name, searching every root depth first.
  Object* FindActive(std::string_view name) const;
  std::vector<Object*> Roots() const;
  std::size_t RootCount() const { return roots_.size(); }
  Object* Root(std::size_t index) const { return index < roots_.size() ? roots_[index].get() : nullptr; }
  template <class T>
  T* FindComponent(bool includeInactive = false) const {
    for (auto& r : roots_)
      if (auto* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  // --- component lists ---
  // The engine looks for a few kinds of component every frame (cameras,
  // canvases). Such a kind calls Track from its OnAttach, and the world keeps
  // the list, so no frame walks the tree to find them.
  template <class T>
  void Track(T* component) {
    std::size_t slot = TrackSlot<T>();
    if (tracked_.size() <= slot) tracked_.resize(slot + 1);
    tracked_[slot].emplace_back(static_cast<Component*>(component));
  }
  // The tracked components of kind T that are not being destroyed (nor their
  // objects) and whose objects are active in the hierarchy, into `out`
  // (cleared first; keep it to reuse its storage): ordered by `before`, equals
  // in hierarchy order (depth first, an object's components in the order they
  // were added).
  template <class T, class Before>
  void CollectTracked(std::vector<T*>& out, Before before) const {
    out.clear();
    std::size_t slot = TrackSlot<T>();
    if (slot >= tracked_.size()) return;
    for (const Handle<Component>& h : tracked_[slot]) {
      Component* c = h.get();
      if (!c || c->destroyPending() || c->object().destroyPending() || !c->object().activeInHierarchy()) continue;
      out.push_back(static_cast<T*>(c));
    }
    // Insertion sort: stable, allocates nothing, and these lists are short.
    for (std::size_t i = 1; i < out.size(); ++i)
      for (std::size_t j = i; j > 0; --j) {
        T* a = out[j - 1];
        T* b = out[j];
        bool swap = before(*b, *a) || (!before(*a, *b) && InHierarchyOrder(b->object(), a->object()));
        if (!swap) break;
        std::swap(out[j - 1], out[j]);
      }
  }
  template <class T>
  void CollectTracked(std::vector<T*>& out) const {
    CollectTracked(out, [](const T&, const T&) { return false; });
  }
  // Whether `a` comes before `b` in a depth-first walk of the roots (a parent
  // before its children, siblings in order).
  static bool InHierarchyOrder(const Object& a, const Object& b);

  // --- scenes ---
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return scenes_.count(name) > 0; }
  // Builds the scene now (single mode). Used for the first scene at start.
  bool LoadScene(const std::string& name);
  // Single mode: at the end of this frame everything not kept by
  // DontDestroyOnLoad is destroyed and the scene is built; then isDone is set.
  // \returns null (and logs an error) for an unknown name.
  std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }

  // Awake of components added while a scope lives is held back until the
  // outermost scope ends (scene builders and template copies use it).
  class BuildScope {
   public:
    explicit BuildScope(World& world) : world_(world) { ++world_.buildDepth_; }
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    World& world_;
  };

  // --- frame ---
  void Frame();
  const Time& time() const { return time_; }
  // Real milliseconds since this frame began, whatever clock the world runs
  // on: work spread over frames reads it to keep each frame short.
  double FrameWallMs() const;
  MainQueue& mainQueue() { return mainQueue_; }
  void SetPlatform(FramePlatform* platform) { platform_ = platform; }
  FramePlatform* platform() const { return platform_; }
  // The longest delta a frame reports (a stalled frame must not make routines jump).
  void SetMaxDeltaTime(float seconds) { maxDelta_ = seconds; }

  // Application events, delivered to every live component.
  void SendFocus(bool hasFocus);
  void SendQuit();
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // --- routines (use Component::StartRoutine) ---
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineHandle routine);
  void StopRoutinesOf(const Component* owner);
  bool IsRoutineRunning(RoutineHandle routine) const;
  std::size_t RunningRoutineCount() const;
  // Counts a WaitReady wait begun (the routine pass goes on while new ones begin).
  void NoteReadyWait() { ++readyWaits_; }

  // Internal: the world a coroutine frame runs in.
  static World& Of(RoutineState& state);

 private:
  friend class Object;
  friend struct NextFrame;
  friend struct WaitSeconds;
  friend struct EndOfFrame;
  friend struct WaitUntil;
  friend struct WaitFor;
  friend class Routine;

  static std::size_t NextTrackSlot();
  template <class T>
  static std::size_t TrackSlot() {
    static const std::size_t slot = NextTrackSlot();
    return slot;
  }
  void Register(Component* component);
  void FlushAwake();
  void RunStarts();
  void RunUpdates(bool late);
  void ResumeRoutines();
  void ResumeEndOfFrame();
  void Resume(RoutineState* state);
  void ResumeWaitersOf(std::uint64_t id);
  void Finish(RoutineState* state);
  void Kill(RoutineState* state);
  RoutineState* FindRoutine(std::uint64_t id) const;
  void ProcessDestroys();
  void DestroyNow(Object* object);
  void DestroyComponentNow(Component* component);
  void ReleaseSubtree(Object* object);
  void CompactLists();
  void BuildScene(const std::string& name);
  Object* CloneTree(const Object& original, Object* parent);
  static const Object* FirstUncopyable(const Object& object);

  Clock* clock_;
  std::unique_ptr<Clock> ownClock_;
  double startNow_ = 0;
  double lastNow_ = 0;
  std::chrono::steady_clock::time_point frameBegan_ = std::chrono::steady_clock::now();
  float maxDelta_ = 0.25f;
  Time time_;
  MainQueue mainQueue_;
  FramePlatform* platform_ = nullptr;
  bool quitRequested_ = false;

  std::vector<std::unique_ptr<Object>> roots_;
  std::vector<Handle<Component>> components_;  // creation order
  std::vector<Handle<Component>> pendingAwake_;
  std::vector<std::vector<Handle<Component>>> tracked_;  // by TrackSlot, creation order
  int buildDepth_ = 0;
  std::vector<Handle<Object>> destroyObjects_;
  std::vector<Handle<Component>> destroyComponents_;

  std::map<std::string, SceneBuilder> scenes_;
  std::string sceneName_;
  std::vector<std::shared_ptr<SceneLoad>> pendingLoads_;

  std::vector<std::unique_ptr<RoutineState>> routines_;  // start order
  std::uint64_t nextRoutineId_ = 0;
  std::uint64_t readyWaits_ = 0;
  std::uint64_t waitSerial_ = 0;
  bool tearingDown_ = false;
};

}  // namespace plumora
