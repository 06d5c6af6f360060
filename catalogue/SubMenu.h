#pragma once
// The list panel of the main menu: the favourites list or a tag's result
// list, split into pages of maxShowList entries, one numbered page button
// per page (a tab group) and one SubCover entry per stage of the shown page.
//
// Lives on the same object as MainMenu; published in Instance when the
// object is created. Every field but stageList, pageList, currentPage and
// isTag is a scene setting. The page buttons' tab group is pagePrefab's
// group; the template itself is not one of its buttons.
// \threadsafety main thread only.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class TabGroup;

class SubMenu : public SceneSingleton<SubMenu> {
 public:
  Handle<Object> subPanel;   // shown while a list is open
  Handle<Object> subGroup;   // parent of the shown page's entries
  Handle<Object> subPrefab;  // template of one entry (a prefab carrying a SubCover)
  std::vector<std::string> stageList;              // lower-case names, in catalogue order
  std::vector<std::vector<std::string>> pageList;  // consecutive runs of stageList
  int maxShowList = 5;       // entries per page; 0 or less: one page
  int currentPage = 0;
  // Template of one page button: an inactive TabBtn of the page group with a
  // child "number" carrying a Text. Copies go under its parent, which is
  // shown only for a list of two pages or more.
  Handle<Object> pagePrefab;
  bool isTag = false;
  Handle<Text> header;
  // Fired each time a page of the list has been made anew (its old entries
  // are then being destroyed: they leave at the end of the frame).
  Event onListShown;


  void ShowFavPanel(const std::vector<std::string>& names);
  void ShowTagPanel(const std::vector<std::string>& names, const std::string& word);
  // Drops the stage from the open list and shows the list again, staying on
  // the shown page while it exists (else the new last page).
  void CallRemove(const std::string& name);
  void CloseDownloadedPanel();

 private:
  void Show();
  // The heading's text, fitted when the heading has a FitToText.
  void SetHeader(const std::string& text);
  void RemoveAt(const std::string& name);
  void SplitList();
  void CreatePageList();
  void CreateSubMenuList(int page);
  void FillPage(int page);
  void ClearList();
  TabGroup* PageGroup() const;
};

}  // namespace plumora
