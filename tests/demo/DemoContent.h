#pragma once
// The packed demo content, read back from the folder the build packs it into,
// and the built-in resources beside it. Loaded once per test program: the
// bundles are opened the way the game opens them and stay open, so every
// record and picture taken from them stays usable.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "engine/io/Bundle.h"
#include "engine/io/Resources.h"
#include "records/StageRecords.h"
#include "wardrobe/PaletteSet.h"

namespace plumora::demo_test {

struct DemoEntry {
  std::string title;
  std::string character;  // the character record's name
  AssetRef<CustomItem> custom;
};

struct DemoStage {
  Stage catalogue;
  int contentVersion = -1;  // from <stage>/version
  SpriteRef title, cover;
  AssetRef<StageSetting> setting;
  std::vector<DemoEntry> entries;                    // every entry of every character, in menu order
  std::map<std::string, AssetRef<CustomBG>> subs;    // "subbg" ... for the set flags
  std::vector<std::string> bundleNames;              // every bundle of the stage found in the folder
};

struct DemoContent {
  std::filesystem::path served;     // .../plumora-4
  std::filesystem::path resources;  // the source tree's resources/
  std::vector<std::string> problems;  // loading failures, one line each
  AssetRef<GameSetting> game;
  AssetRef<NoteSetting> note;
  std::map<std::string, AssetRef<CustomBG>> shared;  // "bgasset", "propasset", "effectasset"
  std::vector<DemoStage> stages;
  std::unique_ptr<Resources> builtIn;
  std::optional<PaletteSet> palettes;
  std::vector<std::shared_ptr<Bundle>> open;  // keeps the records alive
};

// Loads (once) and returns the demo content.
const DemoContent& Demo();

}  // namespace plumora::demo_test
