#pragma once
// One entry of the favourites or tag list: the stage's title and cover
// pictures, a play button (StartPlayGame) and, in the favourites list, an
// un-favourite button (CallUnFav). Both are scene bindings of the entry
// template, which is a prefab so that each copy's buttons act on that copy.
//
// Ownership: a component on the entry's object, which belongs to SubMenu's
// subGroup. The cover completion holds a handle: when the entry is removed
// before its pictures arrive (the page was turned, the panel closed), the
// pictures are not set. \threadsafety main thread only.

#include <memory>
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/io/Bundle.h"
#include "engine/ui/Graphic.h"

namespace plumora {

class SubCover : public Component {
 public:
  std::string stage;  // lower-case stage name
  Handle<UiImage> coverImg;
  Handle<UiImage> titleImg;
  Handle<Object> favBtn;  // the un-favourite button; hidden in tag lists

  void SetupFavList(const std::string& name);
  void SetupTagList(const std::string& name);
  void CallUnFav();
  void StartPlayGame();

 private:
  static void GetCoverAsset(Handle<SubCover> entry, const std::string& name, std::shared_ptr<Bundle> bundle);
};

}  // namespace plumora
