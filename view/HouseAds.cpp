/*
 * Advertises the game's own stages with pictures from their content bundles. WhenReady holds a
 * callback back until the content store knows the catalogue. LoadCard then reads the stage list,
 * picks a stage other than the one being played and loads its cover and title into a card.
 * ShowFullScreen and ShowBanner build that card's view under the canvas and keep a handle to it,
 * so that a later call can find or remove it.
 */
#include "view/HouseAds.h"

#include "records/GameSetting.h"
#include "records/SaveKeys.h"
#include "content/DataStorage.h"
#include "content/GameControl.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "stage/StageControl.h"
#include "view/ViewPanels.h"

namespace plumora {

HouseAds::HouseAds() : layer_(std::make_unique<HouseAdLayer>(*this, *this)) {}
HouseAds::~HouseAds() = default;

namespace {

// A catalogue entry with a zero hash counts as not known yet, just like a missing store or entry.
bool CatalogueKnown() {
  DataStorage* store = DataStorage::Get();
  if (!store) return false;
  const AssetConfig* config = store->Find(std::string(GameSetting::kBundleName));
  return config && !config->hash.IsZero();
}

}  // namespace

void HouseAds::WhenReady(std::function<void()> ready) { StartRoutine(WaitReady(std::move(ready))); }

Routine HouseAds::WaitReady(std::function<void()> ready) {
  if (!CatalogueKnown()) co_await WaitUntil([] { return CatalogueKnown(); });
  if (ready) ready();
}

void HouseAds::LoadStages(std::function<void(bool)> done) {
  // The list is read once and kept. `done` then runs inside this call, so callers must be ready
  // for an immediate answer.
  if (!stages_.empty()) return done(true);
  if (!CatalogueKnown()) return done(false);
  const std::string name(GameSetting::kBundleName);
  // The content store is there: CatalogueKnown needs it.
  DataStorage::Instance->CallDownload(
      name,
      BindTo(this,
             [name, done](HouseAds& self, std::shared_ptr<Bundle> bundle) {
               auto setting = bundle->LoadRecord<GameSetting>(GameSetting::kRecordName);
               // Taken before the bundle is unloaded. If the record cannot be read, stages_ stays
               // empty and the next call downloads again.
               if (setting) self.stages_ = setting.value()->gameStages;
               if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(name, false);
               done(!self.stages_.empty());
             }),
      [done] { done(false); });
}

void HouseAds::LoadCard(HouseAdCardLoaded done) {
  LoadStages(BindTo(this, [done](HouseAds& self, bool ok) {
    if (!ok) return done(std::nullopt, "the catalogue cannot be read");
    std::string playing = ToLower(GameControl::CurrentStage());
    std::vector<std::string> others;
    for (const Stage& s : self.stages_)
      if (ToLower(s.name) != playing) others.push_back(ToLower(s.name));
    // Must come before the modulo below, which would otherwise divide by zero. next_ keeps
    // counting between calls: with three other stages, 0, 1, 2, 3 pick the first, second, third
    // and first again.
    if (others.empty()) return done(std::nullopt, "no other stage to show");
    // Each stage in turn; the game's random source is left to the game.
    self.LoadCardOf(others[self.next_++ % others.size()], done);
  }));
}

void HouseAds::LoadCardOf(const std::string& stagelc, HouseAdCardLoaded done) {
  DataStorage* store = DataStorage::Get();
  if (!store) return done(std::nullopt, "no content store");
  const std::string bundle = SaveKeys::CoverBundle(stagelc);
  auto failed = [done, bundle] { done(std::nullopt, "the pictures of " + bundle + " cannot be loaded"); };
  auto loaded = [done, stagelc, bundle](std::shared_ptr<Bundle> b) {
    HouseAdCard card{stagelc, {}, {}};
    if (auto cover = b->LoadSprite("Cover")) card.cover = cover.value();
    if (auto title = b->LoadSprite("Title")) card.title = title.value();
    // The store is looked up again, as it may have gone while the download ran. The sprites are
    // taken from the bundle before it is unloaded.
    if (DataStorage* store = DataStorage::Get()) store->UnloadAssetBundle(bundle, false);
    // The cover is required; a card without a title is still delivered.
    if (!card.cover) return done(std::nullopt, bundle + " has no cover");
    done(std::move(card), "");
  };
  // The manifest comes first and the bundle is downloaded from its callback, whichever value the
  // bool has. A failure of either step ends in `failed`.
  store->CallManifest(
      bundle, SaveKeys::StageBundlePath(stagelc, bundle),
      [bundle, loaded, failed](bool) {
        if (DataStorage* store = DataStorage::Get()) store->CallDownload(bundle, loaded, failed);
      },
      failed);
}

bool HouseAds::ShowFullScreen(const HouseAdCard& card, Action clicked, Action closed) {
  Object* parent = canvas.get();
  if (!parent) return false;
  // One card at a time; a card already marked for destruction counts as gone, so its successor can
  // be built in the same frame.
  if (Object* shown = fullScreen_.get(); shown && !shown->destroyPending()) return false;
  // "Dress up!" is a press on the advertised stage: the card closes and the
  // stage opens as the menu's Play opens it (a stage being played is
  // unloaded under the cover first).
  auto dressUp = BindTo(this, [clicked, closed, stage = card.stage](HouseAds& ads) {
    // A press reports the click and then the closing, before the card is destroyed and the stage
    // opened.
    if (clicked) clicked();
    if (closed) closed();
    if (Object* shown = ads.fullScreen_.get()) ads.world().Destroy(shown);
    GameControl* game = GameControl::Get();
    if (!game) return;
    StageControl* playing = StageControl::Get();
    game->GotoPlay(stage, playing ? Action(Bind(playing, &StageControl::UnloadAll)) : Action());
  });
  // dressUp already holds its own copy of `closed`, so the original can be moved into the card.
  fullScreen_ = BuildHouseAd(world(), parent, card, dressUp, std::move(closed))->handle();
  return true;
}

void HouseAds::ShowBanner(const HouseAdCard& card) {
  Object* parent = canvas.get();
  if (!parent) return;
  // Comes after the canvas check, so a call without a canvas leaves the present strip alone.
  RemoveBanner();
  Object* strip = BuildBannerStrip(world(), parent, card);
  strip->SetAsFirstSibling();  // full-screen cards lie over it
  banner_ = strip->handle();
}

void HouseAds::RemoveBanner() {
  if (Object* old = banner_.get()) world().Destroy(old);
  banner_ = nullptr;
}

}  // namespace plumora
