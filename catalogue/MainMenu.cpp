/*
 * Drives the main menu's catalogue: which stage is shown, its title, cover, tags and favourite
 * mark, and the lists opened from it. Start asks for the settings bundle, and its callback fills
 * stageList and picks the first stage to show. Every change of stage then goes through CallStage,
 * which updates the page at once and asks for the cover bundle, whose pictures and tags arrive
 * later in GetCoverAsset. currentStage is the shared state: -1 means nothing is shown, and late
 * callbacks are checked against it. Lower-cased stage names form the preference keys and bundle
 * names.
 */
#include "catalogue/MainMenu.h"

#include "records/GameSetting.h"
#include "records/SaveKeys.h"
#include "catalogue/SubMenu.h"
#include "catalogue/TagWord.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "content/SceneControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/io/Base64.h"
#include "engine/io/IoServices.h"
#include "engine/io/Png.h"
#include "engine/io/Preferences.h"
#include "engine/ui/Selectable.h"

namespace plumora {

void MainMenu::Start() {
  if (GameControl* game = GameControl::Get()) game->TellSaveProblem();
  DataStorage* store = DataStorage::Get();
  if (!store) return;
  store->ReloadAssetBundle(
      std::string(GameSetting::kBundleName),
      BindTo(this, [](MainMenu& m, std::shared_ptr<Bundle> b) { m.LoadedGameSetting(std::move(b)); }));
}

void MainMenu::LoadedGameSetting(std::shared_ptr<Bundle> bundle) {
  const std::string name(GameSetting::kBundleName);
  auto setting = bundle->LoadRecord<GameSetting>(GameSetting::kRecordName);
  if (setting)
    stageList = setting.value()->gameStages;
  else
    Log::Error("the catalogue cannot be read: " + setting.error());
  if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(name, false);
  // Back to "nothing shown" before a stage is picked; otherwise CallStage would return early for
  // an index equal to the old one.
  currentStage = -1;
  UpdateSteps();

  GameControl* game = GameControl::Get();
  std::string current = game ? game->currentStage : std::string();
  if (current.empty()) {
    if (!stageList.empty()) CallStage(0);
  } else {
    // Names are compared exactly, case included. If none matches, currentStage stays -1 and no
    // cover is requested.
    for (int i = 0; i < static_cast<int>(stageList.size()); ++i)
      if (stageList[i].name == current) CallStage(i);
  }

  // Reached even when the record could not be read, so the scene change is ended either way.
  if (SceneControl* flow = SceneControl::Get()) flow->CallEndLoadScene();
  if (game && game->callNote) {
    CallNote();
    // Cleared once used, so that the note opens once per request and not on each later load of the
    // menu.
    game->callNote = false;
  }
  onListed.Invoke();
}

// The index must lie inside stageList, as it is used unchecked; the callers here clamp it or test
// for an empty list first. Asking for the stage already shown does nothing, so stepping on at
// either end does not reload the cover.
void MainMenu::CallStage(int index) {
  if (index == currentStage) return;
  currentStage = index;
  UpdateSteps();
  const Stage& stage = stageList[index];
  const std::string stagelc = ToLower(stage.name);
  if (Text* page = pageText.get()) page->text = std::to_string(index + 1) + "/" + std::to_string(stageList.size());

  // The title and the cover are both shown (the cover unless the player made
  // their own): they start decoding as the bundle opens.
  const bool ownCover = IoServices::Prefs().HasKey(SaveKeys::PlayerCover(stagelc));
  if (DataStorage* store = DataStorage::Get())
    store->ReloadAssetBundle(
        SaveKeys::CoverBundle(stagelc),
        BindTo(this, [index](MainMenu& m, std::shared_ptr<Bundle> b) { m.GetCoverAsset(index, std::move(b)); }),
        !ownCover);

  if (Object* mark = favActiveBtn.get()) mark->SetActive(IsFavourite(stagelc));
}

// Reading can also write: a missing or unusable mark is stored as 0 before the answer is given.
bool MainMenu::IsFavourite(const std::string& stagelc) {
  Preferences& prefs = IoServices::Prefs();
  const std::string fav = SaveKeys::Favourite(stagelc);
  const bool valid = prefs.HoldsInt(fav) && (prefs.GetInt(fav) == 0 || prefs.GetInt(fav) == 1);
  if (!valid) {
    // Missing, or not the flag 0 or 1 (a text "1", a 7): not a favourite, written back at once.
    if (prefs.HasKey(fav)) Log::Error("the saved favourite mark of " + stagelc + " is not 0 or 1; it is reset to 0");
    prefs.SetInt(fav, 0);
  }
  return prefs.GetInt(fav) == 1;
}

void MainMenu::UpdateSteps() {
  // With nothing shown, either way steps onto the catalogue.
  const int last = static_cast<int>(stageList.size()) - 1;
  // With three stages last is 2: stage 0 allows only forward, stage 2 only back, and -1 allows
  // both. An empty list gives last = -1, and both are off.
  const bool back = currentStage != 0 && last >= 0;
  const bool forward = currentStage < last;
  for (auto& b : backSteps)
    if (Selectable* s = b.get()) s->interactable = back;
  for (auto& b : forwardSteps)
    if (Selectable* s = b.get()) s->interactable = forward;
}

void MainMenu::GetCoverAsset(int index, std::shared_ptr<Bundle> bundle) {
  if (index < 0 || index >= static_cast<int>(stageList.size())) return;
  const std::string stagelc = ToLower(stageList[index].name);
  // Pictures that arrive after the player stepped on belong to a stage no
  // longer shown; they would put the wrong title over the shown stage.
  if (index == currentStage) {
    if (UiImage* title = titleImg.get())
      if (auto sprite = bundle->LoadSprite("Title")) title->sprite = sprite.value();
    if (UiImage* cover = coverImg.get()) {
      // The player's own picture wins; an empty result, whatever the cause, falls through to the
      // bundle's cover.
      if (SpriteRef own = LoadCover(stagelc))
        cover->sprite = own;
      else if (auto sprite = bundle->LoadSprite("Cover"))
        cover->sprite = sprite.value();
    }
  }
  // Also done for a stage no longer shown, since its bundle was loaded all the same.
  if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(SaveKeys::CoverBundle(stagelc), false);
  if (index == currentStage) CreateTags(stageList[index].tags);
}

SpriteRef MainMenu::LoadCover(const std::string& stagelc) {
  Preferences& prefs = IoServices::Prefs();
  const std::string key = SaveKeys::PlayerCover(stagelc);
  if (!prefs.HasKey(key)) return {};
  if (!prefs.HoldsString(key)) {
    // Nothing can make a picture of it, and it would be read (and logged) on
    // every showing: removed, so the cover bundle's picture is shown from now on.
    Log::Error("the saved cover of " + stagelc + " is not a text; it is removed");
    prefs.DeleteKey(key);
    return {};
  }
  auto bytes = DecodeBase64(prefs.GetString(key));
  if (!bytes) {
    Log::Error("the saved cover of " + stagelc + " is not Base64");
    return {};
  }
  auto image = DecodePng(*bytes);
  if (!image) {
    Log::Error("the saved cover of " + stagelc + " is not a usable PNG: " + image.error());
    return {};
  }
  return CreateSprite(std::move(image).value(), stagelc + "Cover");
}

// The image is taken by value, so it can be changed here and then moved into the sprite. Pixels
// are four bytes with alpha last: for two pixels, bytes 3 and 7 become 255.
SpriteRef MainMenu::CreateSprite(Image texture, const std::string& name) {
  // Covers are kept as RGB: whatever alpha the PNG had is dropped.
  for (std::size_t i = 3; i < texture.pixels.size(); i += 4) texture.pixels[i] = 255;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = name;
  sprite->image = std::make_shared<const Image>(std::move(texture));
  // Made from the preferences store, not a bundle: nothing unloads it.
  return SpriteRef(std::move(sprite), nullptr);
}

void MainMenu::CreateTags(const std::vector<std::string>& words) {
  // Only the copies made by the previous call are destroyed; the prefab stays, to be copied again.
  for (auto& tag : tagObjs)
    if (Object* o = tag.get()) world().Destroy(o);
  tagObjs.clear();
  Object* prefab = tagPrefab.get();
  if (!prefab) return;
  for (const std::string& word : words) {
    Object* copy = world().Instantiate(*prefab, prefab->parent());
    if (!copy) return;
    // The copy is switched on explicitly, so the prefab itself can stay inactive.
    copy->SetActive(true);
    if (Object* label = copy->Find("Text")) {
      if (auto* tagWord = label->GetComponent<TagWord>())
        tagWord->AddText(word);
      else if (auto* text = label->GetComponent<Text>())
        text->text = word;
    }
    Button* button = copy->GetComponent<Button>();
    if (!button) button = copy->AddComponent<Button>();
    // The word is captured by value because the click comes long after this loop has ended.
    button->onClick.AddListener(BindTo(this, [word](MainMenu& m) { m.OpenTag(word); }));
    tagObjs.push_back(copy->handle());
  }
}

void MainMenu::OpenTag(const std::string& word) {
  std::vector<std::string> names;
  for (const Stage& stage : stageList)
    if (CheckTag(word, stage)) names.push_back(ToLower(stage.name));
  if (SubMenu* list = SubMenu::Get()) list->ShowTagPanel(names, word);
}

bool MainMenu::CheckTag(const std::string& word, const Stage& stage) {
  for (const std::string& tag : stage.tags)
    if (tag == word) return true;
  return false;
}

// Moves by a signed number of stages and stops at the ends. With five stages, step 4 from index 3
// gives 7, clamped to 4; from -1, a step of 1 or of -1 lands on 0.
void MainMenu::GotoStage(int step) {
  if (stageList.empty()) return;
  int last = static_cast<int>(stageList.size()) - 1;
  // Widened, so that a huge step cannot overflow.
  long long target = static_cast<long long>(currentStage) + step;
  if (target < 0)
    target = 0;
  else if (target > last)
    target = last;
  CallStage(static_cast<int>(target));
}

void MainMenu::GotoStart() {
  if (!stageList.empty()) CallStage(0);
}

void MainMenu::GotoEnd() {
  if (!stageList.empty()) CallStage(static_cast<int>(stageList.size()) - 1);
}

// Hands over the name as the catalogue spells it, not lower-cased as for keys.
void MainMenu::CallPlay() {
  if (currentStage < 0) return;
  if (GameControl* game = GameControl::Get()) game->GotoPlay(stageList[currentStage].name);
}

// An empty result means that no stage is shown; ActiveFav relies on this.
std::string MainMenu::ShownName() const {
  if (currentStage < 0) return {};
  return ToLower(stageList[currentStage].name);
}

void MainMenu::ActiveFav() {
  std::string stagelc = ShownName();
  if (stagelc.empty()) return;
  ActiveFav(stagelc, !IsFavourite(stagelc));
}

// The stage name must already be lower-cased, as it forms the key and is compared with ShownName.
// Marking a stage other than the shown one is saved but leaves the visible mark alone.
void MainMenu::ActiveFav(const std::string& stage, bool active) {
  Log::Info(stage);
  IoServices::Prefs().SetInt(SaveKeys::Favourite(stage), active ? 1 : 0);
  if (stage == ShownName())
    if (Object* mark = favActiveBtn.get()) mark->SetActive(active);
}

void MainMenu::CallFavMenu() {
  std::vector<std::string> names;
  Preferences& prefs = IoServices::Prefs();
  for (const Stage& stage : stageList) {
    std::string stagelc = ToLower(stage.name);
    // HasKey comes first so that building the list does not write a 0 for every stage without a
    // mark.
    if (prefs.HasKey(SaveKeys::Favourite(stagelc)) && IsFavourite(stagelc)) names.push_back(stagelc);
  }
  if (auto* list = object().GetComponent<SubMenu>()) list->ShowFavPanel(names);
}

// Loads the settings bundle again, because LoadedGameSetting has already unloaded it by the time
// this is called from there.
void MainMenu::CallNote() {
  DataStorage* store = DataStorage::Get();
  if (!store) return;
  store->ReloadAssetBundle(std::string(GameSetting::kBundleName),
                           BindTo(this, [](MainMenu& m, std::shared_ptr<Bundle> b) { m.OpenNote(std::move(b)); }));
}

void MainMenu::OpenNote(std::shared_ptr<Bundle> bundle) {
  auto note = bundle->LoadRecord<NoteSetting>(NoteSetting::kRecordName);
  if (!note)
    Log::Error("the note cannot be read: " + note.error());
  else if (notePrefab)
    notePrefab(world(), *note.value());
  if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(std::string(GameSetting::kBundleName), false);
}

}  // namespace plumora
