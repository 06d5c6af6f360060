/*
 * Shows a list of stage names as numbered pages. Opening a list stores the names and the kind of
 * list, splits them into pageList, then builds the page buttons and the entries of the first page.
 * A page button only refills the entries, while a removal splits the names again and rebuilds
 * both. stageList is the source; pageList is derived from it and has to be split anew after each
 * change.
 */
#include "catalogue/SubMenu.h"

#include <algorithm>

#include "catalogue/SubCover.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "widgets/FitToText.h"
#include "widgets/TabBtn.h"
#include "widgets/TabGroup.h"

namespace plumora {

void SubMenu::SetHeader(const std::string& text) {
  Text* h = header.get();
  if (!h) return;
  if (auto* fit = h->object().GetComponent<FitToText>())
    fit->SetText(text);
  else
    h->text = text;
}

void SubMenu::ShowFavPanel(const std::vector<std::string>& names) {
  SetHeader("Favorites");
  isTag = false;
  stageList = names;
  Show();
}

void SubMenu::ShowTagPanel(const std::vector<std::string>& names, const std::string& word) {
  std::string upper = word;
  // Changes ASCII letters only, so the bytes of other UTF-8 characters stay intact.
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  SetHeader("Search for [" + upper + "]");
  isTag = true;
  stageList = names;
  Show();
}

void SubMenu::Show() {
  SplitList();
  if (Object* panel = subPanel.get()) panel->SetActive(true);
  currentPage = 0;
  CreatePageList();
  CreateSubMenuList(0);
}

void SubMenu::SplitList() {
  pageList.clear();
  // An empty list still gets one empty page, so page 0 exists and CallRemove never arrives at page
  // -1.
  if (stageList.empty()) {
    pageList.emplace_back();
    return;
  }
  std::vector<std::string> page;
  for (const std::string& name : stageList) {
    page.push_back(name);
    // With maxShowList 5, 12 names give pages of 5, 5 and 2. The size is at least 1 here, so a
    // limit of 0 or less never matches and all names end up in the last push as one page.
    if (static_cast<int>(page.size()) == maxShowList) {
      pageList.push_back(std::move(page));
      page.clear();
      Log::Info("Page : " + std::to_string(pageList.size()));
      for (const std::string& n : pageList.back()) Log::Info(n);
    }
  }
  if (!page.empty()) pageList.push_back(std::move(page));
}

TabGroup* SubMenu::PageGroup() const {
  Object* prefab = pagePrefab.get();
  TabBtn* tab = prefab ? prefab->GetComponent<TabBtn>() : nullptr;
  return tab ? tab->tabGroup.get() : nullptr;
}

void SubMenu::CreatePageList() {
  TabGroup* group = PageGroup();
  Object* prefab = pagePrefab.get();
  if (!group || !prefab) return;
  group->ClearButton();
  for (int i = 0; i < static_cast<int>(pageList.size()); ++i) {
    Object* copy = world().Instantiate(*prefab, prefab->parent());
    if (!copy) return;
    copy->SetActive(true);
    if (Object* number = copy->Find("number"))
      if (auto* text = number->GetComponent<Text>()) text->text = std::to_string(i + 1);
    auto* tab = copy->GetComponent<TabBtn>();
    group->AddTab(tab);
    // Captures i by value, so each button keeps its own zero-based page; its label shows i + 1.
    tab->onTabSelected.AddListener(BindTo(this, [i](SubMenu& s) { s.CreateSubMenuList(i); }));
  }
  if (currentPage >= 0 && currentPage < static_cast<int>(group->tabButtons.size()))
    if (TabBtn* shown = group->tabButtons[currentPage].get()) shown->GetSelectState();
  // One page needs no page buttons: their row shows from two pages on.
  if (Object* row = prefab->parent()) row->SetActive(pageList.size() > 1);
}

void SubMenu::CreateSubMenuList(int page) {
  // Has to come before FillPage: it destroys every child of subGroup, new entries included.
  ClearList();
  currentPage = page;
  FillPage(page);
  onListShown.Invoke();
}

void SubMenu::FillPage(int page) {
  Object* group = subGroup.get();
  Object* prefab = subPrefab.get();
  if (!group || !prefab || page < 0 || page >= static_cast<int>(pageList.size())) return;
  for (const std::string& name : pageList[page]) {
    Object* copy = world().Instantiate(*prefab, group);
    if (!copy) return;
    copy->SetActive(true);
    auto* entry = copy->GetComponent<SubCover>();
    if (!entry) continue;
    if (isTag)
      entry->SetupTagList(name);
    else
      entry->SetupFavList(name);
  }
}

void SubMenu::CallRemove(const std::string& name) {
  RemoveAt(name);
  SplitList();
  int pages = static_cast<int>(pageList.size());
  // Example: six names at five per page, with the second page shown (1). Removing one leaves a
  // single page, 1 >= 1 holds, and page 0 is shown.
  if (currentPage < 0 || currentPage >= pages) currentPage = pages - 1;
  CreatePageList();
  CreateSubMenuList(currentPage);
}

void SubMenu::RemoveAt(const std::string& name) {
  auto it = std::find(stageList.begin(), stageList.end(), name);
  if (it != stageList.end()) stageList.erase(it);
}

void SubMenu::ClearList() {
  if (Object* group = subGroup.get())
    for (Object* child : group->Children()) world().Destroy(child);
}

// Leaves currentPage and isTag as they are, since opening the next list sets both.
void SubMenu::CloseDownloadedPanel() {
  ClearList();
  stageList.clear();
  pageList.clear();
  if (Object* panel = subPanel.get()) panel->SetActive(false);
}

}  // namespace plumora
