/*
 * Pins down the firing rules of Event: order of listeners, changes made while firing, and actions
 * whose target has been destroyed. Two tests need nothing but an Event; the last takes a
 * HeadlessWorld, since targets die only through Destroy and a following Step.
 */
#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

TEST(Event, SceneBindingsFireBeforeRuntimeListenersInOrder) {
  Event e;
  std::vector<std::string> out;
  e.AddListener([&] { out.push_back("run1"); });
  e.AddSceneBinding([&] { out.push_back("scene1"); });
  e.AddListener([&] { out.push_back("run2"); });
  e.AddSceneBinding([&] { out.push_back("scene2"); });
  e.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"scene1", "scene2", "run1", "run2"}));

  out.clear();
  e.RemoveAllListeners();
  e.Invoke();
  EXPECT_EQ(out, (std::vector<std::string>{"scene1", "scene2"})) << "only run-time listeners go";
  Event empty;
  empty.Invoke();  // nothing to do, nothing breaks
}

TEST(Event, FiringUsesASnapshot) {
  Event e;
  int added = 0, second = 0;
  Event::ListenerId self = 0;
  // The id is declared before the lambda, which captures it by reference and so reads the value
  // assigned here once the event fires.
  self = e.AddListener([&] {
    e.AddListener([&] { ++added; });
    e.RemoveListener(self);
  });
  e.AddListener([&] { ++second; });
  e.Invoke();
  EXPECT_EQ(added, 0) << "a listener added while firing waits for the next firing";
  EXPECT_EQ(second, 1) << "removing while firing does not skip the rest";
  e.Invoke();
  // The listener removed itself in the first firing; had it stayed, it would add another now and
  // the count below would be 3.
  EXPECT_EQ(added, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(e.ListenerCount(), 2u);
}

TEST(Event, BoundActionsDoNothingOnceTheTargetIsGone) {
  testkit::HeadlessWorld w;
  struct Counter : Component {
    int n = 0;
    void Add(int k) { n += k; }
  };
  struct Tally : Counter {};
  auto* c = w->CreateObject("c")->AddComponent<Counter>();
  auto* t = w->CreateObject("t")->AddComponent<Tally>();
  Event e;
  e.AddListener(Bind(c, &Counter::Add, 2));
  e.AddListener(BindTo(c, [](Counter& t) { t.n *= 10; }));
  e.AddListener(Bind(t, &Counter::Add, 3));  // an inherited method, bound to the derived target
  e.Invoke();
  // Listeners run in the order added: (0 + 2) * 10 = 20, where the reverse would give 2.
  EXPECT_EQ(c->n, 20);
  EXPECT_EQ(t->n, 3);
  w->Destroy(&c->object());
  w->Destroy(&t->object());
  // Destruction is deferred, so without this step the targets would still be alive and the last
  // Invoke would prove nothing.
  w.Step();
  e.Invoke();  // must not touch freed memory (ASan would say so)
}

}  // namespace
}  // namespace plumora
