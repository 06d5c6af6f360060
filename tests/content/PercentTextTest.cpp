#include <gtest/gtest.h>

#include "content/StartControl.h"

namespace plumora {
namespace {

// The loading bar writes progress x 100 with exactly two decimals.
TEST(PercentText, TwoDecimalsAlways) {
  const std::pair<float, const char*> cases[] = {
      {0.0f, "0.00"}, {0.425f, "42.50"}, {1.0f, "100.00"}, {0.00001f, "0.00"}, {0.123456f, "12.35"}, {0.5f, "50.00"},
  };
  for (auto [progress, text] : cases) EXPECT_EQ(PercentText(progress), text) << progress;
}

}  // namespace
}  // namespace plumora
