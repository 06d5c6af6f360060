/*
 * Runs ShowFavPanel on a new SubMenu in a new headless world for each case, then reads the
 * resulting pages from pageList.
 */
#include "catalogue/SubMenu.h"

#include <gtest/gtest.h>

#include "tests/testkit/HeadlessWorld.h"

namespace plumora {
namespace {

// A list is cut into pages of maxShowList entries; 0 or less keeps it whole.
TEST(SubMenu, ListsSplitIntoPagesOfMaxShowList) {
  struct Case {
    int maxShowList;
    std::size_t entries;
    std::vector<std::size_t> pages;
  };
  // Seven entries at 5 per page give 5 and 2; exactly five give one page with no empty one after
  // it; no entries still give one empty page.
  const Case cases[] = {
      {5, 7, {5, 2}}, {2, 4, {2, 2}}, {5, 5, {5}}, {0, 7, {7}}, {-3, 3, {3}}, {5, 0, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.maxShowList << " per page, " << c.entries << " entries");
    testkit::HeadlessWorld headless;
    auto* menu = headless.world().CreateObject("Lists")->AddComponent<SubMenu>();
    menu->maxShowList = c.maxShowList;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < c.entries; ++i) names.push_back("stage" + std::to_string(i));
    menu->ShowFavPanel(names);
    std::vector<std::size_t> sizes;
    // Sizes alone would miss a swapped or repeated entry, so the pages are also joined and
    // compared with the input.
    std::vector<std::string> joined;
    for (const auto& page : menu->pageList) {
      sizes.push_back(page.size());
      joined.insert(joined.end(), page.begin(), page.end());
    }
    EXPECT_EQ(sizes, c.pages);
    EXPECT_EQ(joined, names) << "every entry once, in order";
  }
}

}  // namespace
}  // namespace plumora
