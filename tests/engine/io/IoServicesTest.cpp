#include "engine/io/IoServices.h"

#include <gtest/gtest.h>

namespace plumora {
namespace {

// In a release build too: the program stops with a line naming the service,
// instead of reading through a null pointer.
TEST(IoServicesDeathTest, AServiceUsedBeforeItIsInstalledIsALoggedErrorThatStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  IoServices::Uninstall();
  EXPECT_DEATH(IoServices::Prefs(), "IoServices: the preferences store is used but not installed");
  EXPECT_DEATH(IoServices::Cache(), "IoServices: the bundle cache is used but not installed");
  EXPECT_DEATH(IoServices::BuiltIn(), "IoServices: the built-in resource store is used but not installed");
}

}  // namespace
}  // namespace plumora
