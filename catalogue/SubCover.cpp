/*
 * Fills one list entry with a stage's pictures and serves its buttons. Set-up stores the stage
 * name and asks DataStorage for the cover bundle; the completion sets the title and cover, then
 * unloads the bundle. The buttons later pass on the stored name.
 */
#include "catalogue/SubCover.h"

#include "catalogue/MainMenu.h"
#include "records/SaveKeys.h"
#include "catalogue/SubMenu.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace plumora {

void SubCover::SetupFavList(const std::string& name) {
  stage = name;
  DataStorage* store = DataStorage::Get();
  if (!store) return;
  Handle<SubCover> self(this);
  // Runs the completion at once when the bundle is already loaded, and not at all when its name is
  // unregistered or the load fails; the entry then keeps the pictures it has.
  store->ReloadAssetBundle(SaveKeys::CoverBundle(name), [self, name](std::shared_ptr<Bundle> bundle) {
    GetCoverAsset(self, name, std::move(bundle));
  });
}

void SubCover::SetupTagList(const std::string& name) {
  stage = name;
  if (Object* button = favBtn.get()) button->SetActive(false);
  SetupFavList(name);
}

void SubCover::GetCoverAsset(Handle<SubCover> entry, const std::string& name, std::shared_ptr<Bundle> bundle) {
  if (SubCover* self = entry.get()) {
    if (UiImage* title = self->titleImg.get())
      if (auto sprite = bundle->LoadSprite("Title")) title->sprite = sprite.value();
    if (UiImage* cover = self->coverImg.get()) {
      MainMenu* menu = MainMenu::Get();
      // A player-made cover takes precedence over the bundle's "Cover".
      SpriteRef own = menu ? menu->LoadCover(name) : SpriteRef();
      if (own)
        cover->sprite = own;
      else if (auto sprite = bundle->LoadSprite("Cover"))
        cover->sprite = sprite.value();
    }
  }
  // Unloaded whether or not the entry is still there: nobody else will.
  if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(SaveKeys::CoverBundle(name), false);
}

void SubCover::CallUnFav() {
  Log::Info(stage);
  std::string name = stage;  // this entry goes away below
  if (MainMenu* menu = MainMenu::Get()) menu->ActiveFav(name, false);
  // This already destroys the entry along with its page; the Destroy below also covers a missing
  // SubMenu.
  if (SubMenu* list = SubMenu::Get()) list->CallRemove(name);
  world().Destroy(&object());
}

void SubCover::StartPlayGame() {
  if (GameControl* game = GameControl::Get()) game->GotoPlay(stage);
}

}  // namespace plumora
