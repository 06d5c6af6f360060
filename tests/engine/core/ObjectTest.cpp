/*
 * Exercises the object tree of a World: lookup and positions, activity, deferred destruction,
 * component life cycle and copying. Each test builds its objects in its own HeadlessWorld and
 * calls Step to run frames, which is also when pending destruction takes effect. Where call order
 * matters, Recorder components write their callbacks to a shared Journal, and the test compares
 * its lines. The Journal is declared before the world, so it outlives the components that hold a
 * pointer to it.
 */
#include <gtest/gtest.h>

#include "tests/engine/core/Recorder.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

using testing::Journal;
using testing::Recorder;
using testkit::HeadlessWorld;

TEST(Object, TreeOrderFindAndPositions) {
  HeadlessWorld w;
  Object* root = w->CreateObject("root");
  Object* a = w->CreateObject("a", root);
  Object* b = w->CreateObject("b", root);
  Object* c = w->CreateObject("c", b);
  root->localPosition = {1, 2, 3};
  b->localPosition = {10, 0, 0};
  c->localPosition = {0, 5, -1};

  EXPECT_EQ(root->Children().ToVector(), (std::vector<Object*>{a, b}));
  EXPECT_EQ(root->Find("b/c"), c);
  // Find follows a path from the direct children, so a grandchild needs "b/c"; FindDescendant
  // searches deeper by bare name.
  EXPECT_EQ(root->Find("c"), nullptr);
  EXPECT_EQ(root->FindDescendant("c"), c);
  // World position is the sum of the local ones up the tree: x = 1 + 10 + 0, y = 2 + 0 + 5, z = 3
  // + 0 - 1.
  EXPECT_EQ(c->Position(), (Vec3{11, 7, 2}));
  c->SetPosition({0, 0, 0});
  // SetPosition takes a world position and subtracts the parent's, here (11, 2, 3), to get the
  // local one.
  EXPECT_EQ(c->localPosition, (Vec3{-11, -2, -3}));

  b->SetAsFirstSibling();
  EXPECT_EQ(root->Children().ToVector(), (std::vector<Object*>{b, a}));
  EXPECT_EQ(a->SiblingIndex(), 1);
  // An index below zero counts as the first place.
  a->SetSiblingIndex(-5);
  EXPECT_EQ(root->Children().ToVector(), (std::vector<Object*>{a, b}));

  root->SetParent(c);  // a cycle is refused
  EXPECT_EQ(root->parent(), nullptr);
  c->SetParent(a);
  EXPECT_EQ(c->parent(), a);
  EXPECT_EQ(b->childCount(), 0u);
}

TEST(Object, ActiveInHierarchyAndFindActive) {
  HeadlessWorld w;
  Object* root = w->CreateObject("root");
  Object* panel = w->CreateObject("Selected", root);
  Object* other = w->CreateObject("Selected");
  // Two objects share the name; once the root is switched off, the panel is skipped although its
  // own flag stays on, and the search moves on to the other.
  EXPECT_EQ(w->FindActive("Selected"), panel);
  root->SetActive(false);
  EXPECT_FALSE(panel->activeInHierarchy());
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(w->FindActive("Selected"), other);
  other->SetActive(false);
  EXPECT_EQ(w->FindActive("Selected"), nullptr);
}

TEST(Object, DestroyIsDeferredIdempotentAndNullsHandles) {
  Journal j;
  HeadlessWorld w;
  Object* root = w->CreateObject("root");
  Object* child = w->CreateObject("child", root);
  child->AddComponent<Recorder>(&j, "c");
  Handle<Object> hr(root), hc(child);
  Handle<Recorder> rec(child->GetComponent<Recorder>());

  w->Destroy(root);
  // Destroying twice, or destroying a child that already goes with its parent, must still lead to
  // a single OnDestroy, counted below.
  w->Destroy(root);
  w->Destroy(child);
  EXPECT_TRUE(hr && hc && rec) << "nothing goes before the end of the frame";
  Object* late = w->CreateObject("late", nullptr);  // made after the destroy: unaffected
  w.Step();
  EXPECT_FALSE(hr);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(rec);
  EXPECT_EQ(hr.get(), nullptr);
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "c.OnDestroy"), 1);
  ASSERT_EQ(w->Roots().size(), 1u);
  EXPECT_EQ(w->Roots()[0], late);
}

TEST(Object, HandleOfReusedSlotStaysNull) {
  HeadlessWorld w;
  Handle<Object> old(w->CreateObject("a"));
  w->Destroy(old.get());
  w.Step();
  for (int i = 0; i < 10; ++i) w->CreateObject("b");  // reuse freed slots
  // A handle that remembered only its slot would now point at one of the new objects.
  EXPECT_FALSE(old);
}

TEST(Object, LifeCycleOrderAndRuntimeAddRemove) {
  Journal j;
  HeadlessWorld w;
  Object* o = w->CreateObject("o");
  o->AddComponent<Recorder>(&j, "a");
  EXPECT_EQ(j.lines, (std::vector<std::string>{"a.Awake"})) << "Awake runs at once outside a build";
  w.Step();
  auto* b = o->AddComponent<Recorder>(&j, "b");
  w.Step();
  // Asked for before the frame begins, so b gets no Update in frame 3, yet its OnDestroy comes
  // only after a's LateUpdate.
  w->Destroy(b);
  w.Step();
  w->SendFocus(false);
  w->SendQuit();
  EXPECT_EQ(j.lines, (std::vector<std::string>{
                         "a.Awake", "a.Start", "a.Update", "a.LateUpdate",                       // frame 1
                         "b.Awake", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate",  // frame 2
                         "a.Update", "a.LateUpdate", "b.OnDestroy",  // frame 3: b is on its way out
                         "a.Blur", "a.Quit"}));
  EXPECT_EQ(o->GetComponent<Recorder>(), *o->Components().begin());
}

TEST(Object, DisabledOrInactiveComponentsWaitForStart) {
  Journal j;
  HeadlessWorld w;
  Object* o = w->CreateObject("o");
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>(&j, "r");
  // Awake has already run despite the inactive object; Start and the updates wait, however many
  // frames pass.
  w.Step(3);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"r.Awake"}));
  o->SetActive(true);
  r->enabled = false;
  w.Step();
  // The object is active again, but the disabled component alone is enough to hold Start back.
  EXPECT_EQ(j.lines.size(), 1u);
  r->enabled = true;
  w.Step();
  EXPECT_EQ(j.lines, (std::vector<std::string>{"r.Awake", "r.Start", "r.Update", "r.LateUpdate"}));
}

TEST(Object, BuildScopeHoldsAwakeUntilTheTreeIsComplete) {
  Journal j;
  HeadlessWorld w;
  struct Peer : Component {
    Journal* j;
    Handle<Object> other;
    explicit Peer(Journal* journal) : j(journal) {}
    void Awake() override { j->Add(other ? "peer set" : "peer missing"); }
  };
  {
    // Outside such a scope AddComponent runs Awake at once, and Peer would report "peer missing"
    // because its handle is set a line later. Awake runs when the scope closes, so the journal is
    // checked after the brace.
    World::BuildScope scope(w.world());
    Object* a = w->CreateObject("a");
    auto* p = a->AddComponent<Peer>(&j);
    p->other = w->CreateObject("b");  // set after AddComponent, as a scene builder does
    EXPECT_TRUE(j.lines.empty());
  }
  EXPECT_EQ(j.lines, (std::vector<std::string>{"peer set"}));
}

TEST(Object, InstantiateThroughPrefabRebindsToTheCopy) {
  HeadlessWorld w;
  struct Button : Component {
    Handle<Object> label;
  };
  // The prefab builds the tree and binds the button to its own label.
  Prefab prefab = [](World& world, Object* parent) {
    Object* root = world.CreateObject("Tab", parent);
    Object* label = world.CreateObject("Label", root);
    root->AddComponent<Button>()->label = label;
    return root;
  };
  Object* list = w->CreateObject("list");
  Object* tmpl = prefab.Instantiate(w.world(), list);
  // The prefab's function does not set this position, so the copy can only have it from the
  // template.
  tmpl->localPosition = {4, 5, 6};

  Object* copy = w->Instantiate(*tmpl, list);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Tab");
  EXPECT_EQ(copy->localPosition, (Vec3{4, 5, 6}));
  // Copying the handle as it stands would leave the new button tied to the template's label.
  EXPECT_EQ(copy->GetComponent<Button>()->label.get(), copy->Find("Label"));
  EXPECT_NE(copy->GetComponent<Button>()->label.get(), tmpl->Find("Label"));
  // A copy must itself remain copyable in the same way, with its button bound to its own label.
  Object* copyOfCopy = w->Instantiate(*copy, list);
  EXPECT_EQ(copyOfCopy->GetComponent<Button>()->label.get(), copyOfCopy->Find("Label"));
  EXPECT_EQ(list->childCount(), 3u);
}

TEST(Object, InstantiateClonesLeafComponents) {
  Journal j;
  HeadlessWorld w;
  Object* leaf = w->CreateObject("img");
  leaf->AddComponent<Recorder>(&j, "r");
  Object* child = w->CreateObject("inner", leaf);
  child->SetActive(false);
  Object* copy = w->Instantiate(*leaf, nullptr);
  // No prefab made this object, so its component is cloned; the clone is journalled as r' and gets
  // its own Awake.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"r.Awake", "r'.Awake"}));
  ASSERT_NE(copy->Find("inner"), nullptr);
  EXPECT_FALSE(copy->Find("inner")->activeSelf());

  // A component that only a prefab can build, deep in the tree: nothing is
  // copied, not even the parts that could be.
  struct NoClone : Component {};
  child->AddComponent<NoClone>();
  // A copy with no parent would become a root, so an unchanged count shows that no half-built tree
  // was left behind.
  std::size_t roots = w->Roots().size();
  EXPECT_EQ(w->Instantiate(*leaf, nullptr), nullptr);
  EXPECT_EQ(w->Roots().size(), roots);
  EXPECT_TRUE(w.log().ContainsPart("cannot copy object 'img': 'inner' has a component"));
}

TEST(Object, OnDestroyMayDestroyOthersInTheSamePass) {
  HeadlessWorld w;
  struct Chain : Component {
    Handle<Object> next;
    void OnDestroy() override {
      if (next) world().Destroy(next.get());
    }
  };
  Object* a = w->CreateObject("a");
  Object* b = w->CreateObject("b");
  a->AddComponent<Chain>()->next = b;
  Handle<Object> hb(b);
  w->Destroy(a);
  // One step must be enough: b is queued from a's OnDestroy while the pass is already running, and
  // has to go in that same pass.
  w.Step();
  EXPECT_FALSE(hb);
  EXPECT_TRUE(w->Roots().empty());
}

}  // namespace
}  // namespace plumora
