/*
 * Loads the packed demo content once and keeps it for the whole test program. Demo() fills a
 * single DemoContent through a Loader: first the catalogue, the note and the shared background
 * records, then the stages the catalogue names, and last the built-in resources and palettes. A
 * load that fails adds a line to problems and leaves an empty reference, so loading goes on and
 * the tests can report the failures together.
 */
#include "tests/demo/DemoContent.h"

#include <cctype>
#include <fstream>

#include "engine/core/Text.h"
#include "records/StageNames.h"
#include "tests/testkit/TempDir.h"

namespace plumora::demo_test {
namespace fs = std::filesystem;

namespace {

class Loader {
 public:
  explicit Loader(DemoContent& d) : d_(d) {}

  // Keeps the opened bundle in d_.open, since records and sprites taken from it must not outlive
  // it. Returns null after noting the problem.
  std::shared_ptr<Bundle> Open(const std::string& path) {
    auto bundle = Bundle::Open(d_.served / path, fs::path(path).filename().string());
    if (!bundle) {
      d_.problems.push_back(path + ": " + bundle.error());
      return nullptr;
    }
    d_.open.push_back(bundle.value());
    return bundle.value();
  }

  template <class T>
  AssetRef<T> Record(const std::string& path, const std::string& name) {
    auto bundle = Open(path);
    if (!bundle) return {};
    auto r = bundle->LoadRecord<T>(name);
    if (!r) {
      d_.problems.push_back(path + ": record " + name + ": " + r.error());
      return {};
    }
    return r.value();
  }

  void Stage(const plumora::Stage& entry) {
    DemoStage s;
    s.catalogue = entry;
    const std::string& n = entry.name;
    std::ifstream version(d_.served / n / "version");
    std::string line;
    // A first line of "version:12" gives 12, the text after the eight-character prefix. Without
    // that prefix contentVersion stays -1.
    if (std::getline(version, line) && line.rfind("version:", 0) == 0) s.contentVersion = std::stoi(line.substr(8));

    if (auto cover = Open(n + "/" + n + "_cover")) {
      auto t = cover->LoadSprite("Title"), c = cover->LoadSprite("Cover");
      if (t) s.title = t.value();
      if (c) s.cover = c.value();
      if (!t || !c) d_.problems.push_back(n + "_cover: Title or Cover missing");
    }
    s.setting = Record<StageSetting>(n + "/" + stage_names::StageSettingBundle(n), "Stage");
    if (s.setting) {
      std::map<std::string, AssetRef<CustomItem>> byTitle;
      for (const auto& character : s.setting->characters)
        for (const auto& category : character.categories)
          for (const auto& menu : category.customItems) {
            // Entries whose titles differ only in case share one record. A failed load is stored
            // as an empty reference too, so its problem is listed once per stage.
            std::string t = ToLower(menu.title);
            if (!byTitle.count(t))
              byTitle[t] = Record<CustomItem>(n + "/" + stage_names::CategoryBundle(n, menu.title), "Custom");
            s.entries.push_back(DemoEntry{menu.title, character.name, byTitle[t]});
          }
      for (const auto& slot : stage_names::kBGSlots)
        if ((*s.setting).*slot.flag)
          s.subs[std::string(slot.StageFolder())] = Record<CustomBG>(n + "/" + slot.StageBundle(n), "Custom");
    }
    // With an error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(d_.served / n, ec))
      if (f.path().extension().empty() && f.path().filename() != "version") s.bundleNames.push_back(f.path().filename());
    d_.stages.push_back(std::move(s));
  }

 private:
  DemoContent& d_;
};

}  // namespace

const DemoContent& Demo() {
  static const DemoContent content = [] {
    DemoContent d;
    d.served = PLUMORA_DEMO_SERVED_DIR;
    d.resources = testkit::SourceDir() / "resources";
    // Holds a reference to the local d, so it has to finish its work before d is returned.
    Loader load(d);
    d.game = load.Record<GameSetting>("gamesetting", "GameSetting");
    d.note = load.Record<NoteSetting>("gamesetting", "Note");
    for (const auto& slot : stage_names::kBGSlots)
      d.shared[std::string(slot.name)] = load.Record<CustomBG>(std::string(slot.name), "Custom");
    if (d.game)
      for (const auto& stage : d.game->gameStages) load.Stage(stage);
    d.builtIn = std::make_unique<Resources>(d.resources);
    auto palettes = PaletteSet::Load(d.resources);
    if (palettes)
      d.palettes = palettes.value();
    else
      d.problems.push_back(palettes.error());
    return d;
  }();
  return content;
}

}  // namespace plumora::demo_test
