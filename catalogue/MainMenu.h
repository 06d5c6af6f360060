#pragma once
// The main menu's controller: the catalogue one stage at a time (title
// picture, cover picture, page counter, favourite mark, tag buttons),
// stepping through it, favourites, the favourites and tag lists (SubMenu, on
// the same object), the note popup and starting the shown stage.
//
// Lives on an object of the "MainMenu" scene; published in Instance when the
// object is created. Every field but stageList, currentStage and tagObjs is a
// scene setting. Content store completions hold a handle, so one that arrives
// after the scene is gone does nothing.
// \threadsafety main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/NoteSetting.h"
#include "records/Stage.h"
#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/core/SceneSingleton.h"
#include "engine/io/Bundle.h"
#include "engine/io/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace plumora {

class MainMenu : public SceneSingleton<MainMenu> {
 public:
  // Builds the note popup from the catalogue's note record at the top of the
  // scene (a new root) and returns its root; the popup carries a NoteControl.
  using NoteBuilder = std::function<Object*(World& world, const NoteSetting& note)>;

  std::vector<Stage> stageList;       // the catalogue, in catalogue order
  Handle<UiImage> titleImg;
  Handle<UiImage> coverImg;
  Handle<Text> pageText;
  Handle<Object> favActiveBtn;        // active exactly when the shown stage is a favourite
  // The stepping buttons towards the first stage and towards the last; each
  // set is disabled while the shown stage is the one it steps to.
  std::vector<Handle<Selectable>> backSteps;
  std::vector<Handle<Selectable>> forwardSteps;
  int currentStage = -1;              // index into stageList of the shown stage; -1: none
  // Template of one tag button: inactive, with a Button and a child "Text"
  // carrying a Text (and, optionally, a TagWord). Copies go under its parent.
  Handle<Object> tagPrefab;
  std::vector<Handle<Object>> tagObjs;
  NoteBuilder notePrefab;
  // The catalogue has been listed (stageList is filled).
  Event onListed;

  void Start() override;

  // Shows the stage `step` places away from the shown one, clamped to the catalogue.
  void GotoStage(int step);
  void GotoStart();
  void GotoEnd();
  // Starts the shown stage under its catalogue name. Nothing is shown: nothing happens.
  void CallPlay();
  // Toggles the shown stage's favourite flag.
  void ActiveFav();
  // Sets the favourite flag of the stage with the given lower-case name.
  void ActiveFav(const std::string& stage, bool active);
  // The stage's favourite flag, validated: anything but an integer 0 or 1 reads
  // as 0 and is written back.
  bool IsFavourite(const std::string& stagelc);
  // Opens the favourites list.
  void CallFavMenu();
  // Opens the note popup once the catalogue bundle is loaded.
  void CallNote();
  void OpenNote(std::shared_ptr<Bundle> bundle);
  // The player-made cover of a stage (its PNG as Base64 under the stage's
  // cover key), or an empty ref when there is none or it cannot be decoded
  // (logged). The picture is opaque RGB at the PNG's size. A key holding
  // something other than a text is removed at this first read.
  SpriteRef LoadCover(const std::string& stagelc);

 private:
  void LoadedGameSetting(std::shared_ptr<Bundle> bundle);
  void CallStage(int index);
  void UpdateSteps();
  void GetCoverAsset(int index, std::shared_ptr<Bundle> bundle);
  void CreateTags(const std::vector<std::string>& words);
  void OpenTag(const std::string& word);
  static bool CheckTag(const std::string& word, const Stage& stage);
  static SpriteRef CreateSprite(Image texture, const std::string& name);
  std::string ShownName() const;  // lower-cased; "" when nothing is shown
};

}  // namespace plumora
