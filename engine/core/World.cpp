#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/RoutineState.h"

namespace plumora {

World::World(Clock* clock) : clock_(clock) {
  if (!clock_) {
    ownClock_ = std::make_unique<SteadyClock>();
    clock_ = ownClock_.get();
  }
  startNow_ = lastNow_ = clock_->Now();
}

World::~World() {
  tearingDown_ = true;
  // Kill routines first so no frame resumes into a half-destroyed tree.
  for (auto& r : routines_) Kill(r.get());
  while (!roots_.empty()) DestroyNow(roots_.back().get());
  routines_.clear();
}

World& World::Of(RoutineState& state) { return *state.world; }

// ---------------------------------------------------------------- objects

Object* World::CreateObject(std::string name, Object* parent) {
  auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  Object* raw = owned.get();
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  return raw;
}

void World::Register(Component* component) {
  components_.emplace_back(component);
  if (buildDepth_ > 0) {
    pendingAwake_.emplace_back(component);
  } else {
    component->awoken_ = true;
    component->Awake();
  }
}

World::BuildScope::~BuildScope() {
  if (--world_.buildDepth_ == 0) world_.FlushAwake();
}

void World::FlushAwake() {
  // Awake may add components (which then wake at once, the depth being 0).
  std::vector<Handle<Component>> batch;
  batch.swap(pendingAwake_);
  for (auto& h : batch) {
    Component* c = h.get();
    if (c && !c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
  }
}

void World::Destroy(Object* object) {
  if (!object || object->destroyPending_) return;
  object->destroyPending_ = true;
  destroyObjects_.emplace_back(object);
}

void World::Destroy(Component* component) {
  if (!component || component->destroyPending_) return;
  component->destroyPending_ = true;
  destroyComponents_.emplace_back(component);
}

void World::DontDestroyOnLoad(Object* root) {
  if (!root) return;
  if (root->parent_) {
    Log::Error("DontDestroyOnLoad only works for root objects: " + root->name());
    return;
  }
  root->surviveSceneLoad_ = true;
}

Object* World::FindActive(std::string_view name) const {
  struct Search {
    static Object* In(Object* o, std::string_view name) {
      if (!o->activeSelf()) return nullptr;
      if (o->name() == name) return o;
      for (auto& c : o->children_)
        if (Object* f = In(c.get(), name)) return f;
      return nullptr;
    }
  };
  for (auto& r : roots_)
    if (Object* f = Search::In(r.get(), name)) return f;
  return nullptr;
}

std::vector<Object*> World::Roots() const {
  std::vector<Object*> out;
  for (auto& r : roots_) out.push_back(r.get());
  return out;
}

Object* World::Instantiate(const Object& original, Object* parent) {
  BuildScope scope(*this);
  if (original.prefab_) {
    Object* copy = original.prefab_.Instantiate(*this, parent);
    if (!copy) return nullptr;
    copy->name_ = original.name_;
    copy->localPosition = original.localPosition;
    copy->active_ = original.active_;
    return copy;
  }
  if (const Object* stuck = FirstUncopyable(original)) {
    Log::Error("cannot copy object '" + original.name_ + "': '" + stuck->name_ +
               "' has a component that only its prefab can build, and no prefab");
    return nullptr;
  }
  return CloneTree(original, parent);
}

// A tree without a prefab is copied only when every component in it is a
// plain value (Clone gives a copy); anything else must be built again.
const Object* World::FirstUncopyable(const Object& object) {
  for (auto& c : object.components_)
    if (!c->destroyPending_ && !c->Clone()) return &object;
  for (auto& ch : object.children_)
    if (!ch->prefab_)
      if (const Object* stuck = FirstUncopyable(*ch)) return stuck;
  return nullptr;
}

Object* World::CloneTree(const Object& original, Object* parent) {
  Object* copy = CreateObject(original.name_, parent);
  copy->localPosition = original.localPosition;
  copy->active_ = original.active_;
  for (auto& c : original.components_) {
    if (c->destroyPending_) continue;
    std::unique_ptr<Component> clone = c->Clone();
    clone->enabled = c->enabled;
    copy->Attach(std::move(clone));
  }
  for (auto& ch : original.children_)
    if (ch->prefab_) {
      Instantiate(*ch, copy);
    } else {
      CloneTree(*ch, copy);
    }
  return copy;
}

// ------------------------------------------------------------------ scenes

void World::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool World::LoadScene(const std::string& name) {
  if (!scenes_.count(name)) {
    Log::Error("scene '" + name + "' is not registered");
    return false;
  }
  BuildScene(name);
  return true;
}

std::shared_ptr<SceneLoad> World::LoadSceneAsync(const std::string& name) {
  if (!scenes_.count(name)) {
    Log::Error("scene '" + name + "' is not registered");
    return nullptr;
  }
  auto load = std::make_shared<SceneLoad>();
  load->name = name;
  pendingLoads_.push_back(load);
  return load;
}

void World::BuildScene(const std::string& name) {
  // Single mode: everything not marked to survive goes first.
  std::vector<Object*> leaving;
  for (auto& r : roots_)
    if (!r->surviveSceneLoad_) leaving.push_back(r.get());
  for (Object* o : leaving) DestroyNow(o);
  sceneName_ = name;
  BuildScope scope(*this);
  scenes_.at(name)(*this);
}

// ------------------------------------------------------------------- frame

double World::FrameWallMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameBegan_).count();
}

void World::Frame() {
  frameBegan_ = std::chrono::steady_clock::now();
  double now = clock_->Now();
  float delta = static_cast<float>(std::max(0.0, now - lastNow_));
  lastNow_ = now;
  time_.deltaTime = std::min(delta, maxDelta_);
  time_.time += time_.deltaTime;
  ++time_.frameCount;

  if (platform_) platform_->PollEvents(*this);  // 1
  mainQueue_.Drain();                           // 2
  RunStarts();                                  // 3
  RunUpdates(false);                            // 4
  ResumeRoutines();                             // 5
  RunUpdates(true);                             // 6
  if (platform_) platform_->Draw(*this);        // 7
  ResumeEndOfFrame();                           // 8
  ProcessDestroys();                            // 9
  if (!pendingLoads_.empty()) {
    auto load = pendingLoads_.front();
    pendingLoads_.erase(pendingLoads_.begin());
    BuildScene(load->name);
    load->isDone = true;
    // The new scene starts now rather than in the next frame: what its Start
    // asks for (a bundle from the cache, a request) is on its way a frame
    // sooner. Nothing has updated yet, so Start still comes first.
    RunStarts();
  }
  CompactLists();
}

void World::RunStarts() {
  std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i].get();
    if (!c || c->started_ || c->destroyPending_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
    if (c->object_->destroyPending_) continue;
    c->started_ = true;
    c->Start();
  }
}

void World::RunUpdates(bool late) {
  std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i].get();
    if (!c || !c->started_ || c->destroyPending_ || !c->isActiveAndEnabled()) continue;
    if (late) {
      c->LateUpdate();
    } else {
      c->Update();
    }
  }
}

void World::SendFocus(bool hasFocus) {
  std::vector<Handle<Component>> snapshot = components_;
  for (auto& h : snapshot)
    if (Component* c = h.get(); c && c->awoken_ && !c->destroyPending_) c->OnApplicationFocus(hasFocus);
}

void World::SendQuit() {
  std::vector<Handle<Component>> snapshot = components_;
  for (auto& h : snapshot)
    if (Component* c = h.get(); c && c->awoken_ && !c->destroyPending_) c->OnApplicationQuit();
}

// ---------------------------------------------------------------- routines

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
  Routine::FrameHandle frame = routine.Release();
  if (!frame) return {};
  if (!owner || tearingDown_) {
    frame.destroy();
    return {};
  }
  auto state = std::make_unique<RoutineState>();
  state->id = ++nextRoutineId_;
  state->world = this;
  state->owner = Handle<Component>(owner);
  state->frame = frame;
  frame.promise().state = state.get();
  RoutineState* raw = state.get();
  routines_.push_back(std::move(state));
  Resume(raw);
  return {raw->id};
}

void World::Resume(RoutineState* s) {
  s->wait = RoutineWait::None;
  s->ownsChild = false;
  s->until = nullptr;
  s->running = true;
  s->frame.resume();
  s->running = false;
  if (s->killed) {
    Finish(s);
  } else if (s->frame.done()) {
    Finish(s);
    ResumeWaitersOf(s->id);
  }
}

void World::ResumeWaitersOf(std::uint64_t id) {
  // A routine awaiting this one goes on in the frame it ended: polling it in
  // the next frame would cost a frame per level of nesting. (A killed routine's
  // waiters still notice at their next check: resuming them inside a
  // StopRoutine call would run game code where no one expects it.)
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineState* w = routines_[i].get();
    if (w->wait == RoutineWait::Routine && w->waitRoutine == id && !w->finished && !w->killed && !w->running)
      Resume(w);
  }
}

void World::Finish(RoutineState* s) {
  if (s->frame) {
    s->frame.destroy();
    s->frame = {};
  }
  s->until = nullptr;
  s->finished = true;
}

void World::Kill(RoutineState* s) {
  if (s->finished) return;
  s->killed = true;
  // A routine run with `co_await Child()` belongs to the one awaiting it.
  if (s->wait == RoutineWait::Routine && s->ownsChild)
    if (RoutineState* child = FindRoutine(s->waitRoutine)) Kill(child);
  if (!s->running) Finish(s);  // a running routine is destroyed when it next suspends
}

RoutineState* World::FindRoutine(std::uint64_t id) const {
  for (auto& r : routines_)
    if (r->id == id) return r.get();
  return nullptr;
}

void World::StopRoutine(RoutineHandle routine) {
  if (RoutineState* s = FindRoutine(routine.id)) Kill(s);
}

void World::StopRoutinesOf(const Component* owner) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineState* s = routines_[i].get();
    if (!s->finished && s->owner.id() == owner->registryId()) Kill(s);
  }
}

bool World::IsRoutineRunning(RoutineHandle routine) const {
  RoutineState* s = FindRoutine(routine.id);
  return s && !s->finished && !s->killed;
}

std::size_t World::RunningRoutineCount() const {
  std::size_t n = 0;
  for (auto& r : routines_)
    if (!r->finished && !r->killed) ++n;
  return n;
}

void World::ResumeRoutines() {
  // The first pass resumes every routine whose wait is over. Routines waiting
  // with WaitReady get further passes, as long as the pass before resumed one
  // of them or began a new such wait: a step's completion may already hold the
  // next step's result. The cap only stops a routine that waits on something
  // always true from holding the frame.
  constexpr int kMaxPasses = 1000;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    const std::uint64_t readyWaitsBefore = readyWaits_;
    bool resumedReady = false;
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count; ++i) {
      RoutineState* s = routines_[i].get();
      if (s->finished || s->killed || s->running) continue;
      const bool soon = s->wait == RoutineWait::Ready;
      if (!soon && (pass > 0 || s->waitFrame >= time_.frameCount)) continue;
      bool ready = false;
      switch (s->wait) {
        case RoutineWait::NextFrame: ready = true; break;
        case RoutineWait::Seconds: ready = time_.time >= s->wakeTime; break;
        case RoutineWait::Until:
        case RoutineWait::Ready: ready = !s->until || s->until(); break;
        case RoutineWait::Routine: ready = !IsRoutineRunning({s->waitRoutine}); break;
        case RoutineWait::EndOfFrame:
        case RoutineWait::None: break;
      }
      // The predicate may have killed this routine.
      if (ready && !s->finished && !s->killed) {
        Resume(s);
        resumedReady = resumedReady || soon;
      }
    }
    if (!resumedReady && readyWaits_ == readyWaitsBefore) break;
  }
}

void World::ResumeEndOfFrame() {
  std::uint64_t limit = waitSerial_;
  std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineState* s = routines_[i].get();
    if (s->finished || s->killed || s->running || s->wait != RoutineWait::EndOfFrame) continue;
    if (s->waitSerial > limit) continue;
    Resume(s);
  }
}

// ---------------------------------------------------------------- destroys

void World::ProcessDestroys() {
  // OnDestroy may ask for more destroys; they are done in this pass too.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    std::vector<Handle<Component>> comps;
    comps.swap(destroyComponents_);
    for (auto& h : comps)
      if (Component* c = h.get()) DestroyComponentNow(c);
    std::vector<Handle<Object>> objs;
    objs.swap(destroyObjects_);
    for (auto& h : objs)
      if (Object* o = h.get()) DestroyNow(o);
  }
}

void World::DestroyComponentNow(Component* c) {
  c->destroyPending_ = true;
  StopRoutinesOf(c);
  if (c->awoken_) c->OnDestroy();
  StopRoutinesOf(c);  // OnDestroy must not leave routines behind
  Object* owner = c->object_;
  auto& list = owner->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
  if (it != list.end()) list.erase(it);  // frees c; its handle goes null
}

void World::ReleaseSubtree(Object* o) {
  o->destroyPending_ = true;
  for (auto& c : o->components_) {
    c->destroyPending_ = true;
    StopRoutinesOf(c.get());
  }
  for (auto& c : o->components_)
    if (c->awoken_) c->OnDestroy();
  for (auto& c : o->components_) StopRoutinesOf(c.get());
  // OnDestroy may have added children; walk the list by index.
  for (std::size_t i = 0; i < o->children_.size(); ++i) ReleaseSubtree(o->children_[i].get());
}

void World::DestroyNow(Object* o) {
  ReleaseSubtree(o);
  std::unique_ptr<Object> owned = o->Detach();
  owned.reset();  // frees the subtree; every handle into it goes null
}

std::size_t World::NextTrackSlot() {
  static std::size_t next = 0;
  return next++;
}

bool World::InHierarchyOrder(const Object& a, const Object& b) {
  auto depth = [](const Object* o) {
    int d = 0;
    for (; o->parent(); o = o->parent()) ++d;
    return d;
  };
  const Object* pa = &a;
  const Object* pb = &b;
  int da = depth(pa), db = depth(pb);
  for (; da > db; --da) pa = pa->parent();
  for (; db > da; --db) pb = pb->parent();
  if (pa == pb) return pa == &a && &a != &b;  // one holds the other: the ancestor comes first
  while (pa->parent() != pb->parent()) {
    pa = pa->parent();
    pb = pb->parent();
  }
  return pa->SiblingIndex() < pb->SiblingIndex();
}

void World::CompactLists() {
  std::erase_if(components_, [](const Handle<Component>& h) { return h.get() == nullptr; });
  for (auto& list : tracked_) std::erase_if(list, [](const Handle<Component>& h) { return h.get() == nullptr; });
  std::erase_if(routines_, [](const std::unique_ptr<RoutineState>& r) { return r->finished; });
}

}  // namespace plumora
