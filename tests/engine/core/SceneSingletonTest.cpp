/*
 * Checks that a SceneSingleton publishes the latest component to awake through a static Instance,
 * clears it only when that component is destroyed, and logs an error from Get when there is none.
 * Instance is static and outlives each test's world, so both tests destroy the Stores they add and
 * leave it null.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneSingleton.h"
#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

struct Journal {
  std::vector<std::string> lines;
};

class Store : public SceneSingleton<Store> {
 public:
  explicit Store(Journal* j) : journal(j) {}
  Journal* journal;

 protected:
  // Records whether Instance is already set when the hook runs: derived classes may rely on being
  // published by then.
  void OnAwake() override { journal->lines.push_back("awake, published: " + std::string(Instance == this ? "yes" : "no")); }
  void OnRelease() override { journal->lines.push_back("release"); }
};

// A singleton spelled `instance`, as two of the game's are.
class Reset : public SceneSingleton<Reset> {
 public:
  // A reference bound to the base's static pointer, so both spellings name one variable and cannot
  // drift apart.
  static inline Reset*& instance = Instance;
};

TEST(SceneSingleton, TheNewestIsPublishedAndOnlyItsOwnDestroyClearsIt) {
  Journal j;
  testkit::HeadlessWorld w;
  Object* first = w->CreateObject("first");
  Store* a = first->AddComponent<Store>(&j);
  Object* second = w->CreateObject("second");
  Store* b = second->AddComponent<Store>(&j);
  EXPECT_EQ(Store::Instance, b);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"awake, published: yes", "awake, published: yes"}));

  w->Destroy(first);
  w.Step();
  EXPECT_EQ(Store::Instance, b) << "destroying an older one leaves the newest published";
  w->Destroy(second);
  w.Step();
  EXPECT_EQ(Store::Instance, nullptr);
  EXPECT_EQ(j.lines.back(), "release");
  (void)a;

  Reset* r = w->CreateObject("reset")->AddComponent<Reset>();
  EXPECT_EQ(Reset::instance, r);
}

TEST(SceneSingleton, AMissingInstanceIsReportedOnceUntilOneHasComeAndGone) {
  Journal j;
  testkit::HeadlessWorld w;
  EXPECT_EQ(Store::Get(), nullptr);
  EXPECT_EQ(Store::Get(), nullptr);
  EXPECT_EQ(w.log().Texts(LogLevel::Error), std::vector<std::string>{"Store is missing"});

  Object* o = w->CreateObject("store");
  Store* s = o->AddComponent<Store>(&j);
  EXPECT_EQ(Store::Get(), s);
  w->Destroy(o);
  w.Step();
  EXPECT_EQ(Store::Get(), nullptr);
  // The first error came from the two early calls together. A store coming and going allowed the
  // report again, so this Get added the second.
  EXPECT_EQ(w.log().Count("Store is missing"), 2u);
}

}  // namespace
}  // namespace plumora
