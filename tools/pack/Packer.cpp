#include "tools/pack/Packer.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <set>

#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "engine/core/Text.h"
#include "engine/io/BoundedJson.h"
#include "engine/io/Bundle.h"
#include "engine/io/Png.h"
#include "engine/io/Resources.h"
#include "engine/io/WorkerPool.h"
#include "records/ContentLimits.h"
#include "records/StageNames.h"
#include "records/StageRecords.h"
#include "tools/pack/Manifest.h"
#include "tools/pack/RasterCache.h"
#include "tools/pack/SvgDeclaredSize.h"
#include "tools/pack/SvgRasterizer.h"
#include "tools/pack/ZipWriter.h"

namespace plumora::pack {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kPictureSettingsFile = "pictures.json";
constexpr const char* kSavedByName =
    "the game saves the chosen item by name and finds the first item of that name, so a player who chose "
    "this one would find the other at the next visit";
// Names become file names on the server and in the game's cache (with
// ".manifest" and temporary suffixes added), so they stay well inside the
// 255 bytes most file systems allow.
constexpr std::size_t kMaxStageName = 64;
constexpr std::size_t kMaxBundleName = 128;
const char* const kEyeLinkColors[] = {"eyeliner", "eyeball", "subeyeball", "whiteeye", "subwhiteeye"};
// Eye items name these link layers after the eye part; the eye control maps them.
const char* const kEyePartLayers[] = {"ballL", "ballR", "whiteL", "whiteR"};

// Bundle names end up in addresses and cache folders; keep them to characters
// that need no escaping anywhere.
bool IsPlainName(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

bool SafeRelative(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The names a list holds, each with the field it is written in.
struct NamedField {
  std::string name;
  std::string field;
};

// The second and later uses of one name in `names`, each naming the first.
// The game finds a saved name by the first of the list that has it, so a
// later one could be chosen but never found again.
std::vector<std::pair<const NamedField*, const NamedField*>> Repeats(const std::vector<NamedField>& names) {
  std::map<std::string, const NamedField*> first;
  std::vector<std::pair<const NamedField*, const NamedField*>> out;
  for (const NamedField& n : names)
    if (auto [it, fresh] = first.emplace(n.name, &n); !fresh) out.emplace_back(&n, it->second);
  return out;
}

// Levenshtein distance, for the names a typo may have meant (short names only).
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// The value at a reader's error path ("characters[0].categories[1].title").
const json* ValueAt(const json& root, const std::string& path) {
  const json* at = &root;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '.') ++i;
    if (i < path.size() && path[i] == '[') {
      std::size_t close = path.find(']', i);
      if (close == std::string::npos || !at->is_array()) return nullptr;
      std::size_t index = 0;
      for (std::size_t k = i + 1; k < close; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(path[k]))) return nullptr;
        index = index * 10 + static_cast<std::size_t>(path[k] - '0');
        if (index > (1u << 24)) return nullptr;
      }
      if (index >= at->size()) return nullptr;
      at = &(*at)[index];
      i = close + 1;
      continue;
    }
    std::size_t end = path.find_first_of(".[", i);
    if (end == std::string::npos) end = path.size();
    if (!at->is_object()) return nullptr;
    auto it = at->find(path.substr(i, end - i));
    if (it == at->end()) return nullptr;
    at = &*it;
    i = end;
  }
  return at;
}

// A type error says what was written: "removable: expected true or false, got "yes"".
std::string WithValue(const json& doc, const std::string& error) {
  std::size_t colon = error.find(": expected ");
  if (colon == std::string::npos) return error;
  const json* value = ValueAt(doc, error.substr(0, colon));
  if (!value) return error;
  std::string shown = value->dump();
  if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
  return error + ", got " + shown;
}

std::vector<NamedField> ItemNames(const std::vector<Item>& items, const std::string& prefix = "") {
  std::vector<NamedField> names;
  for (std::size_t k = 0; k < items.size(); ++k)
    names.push_back({items[k].name, prefix + "items[" + std::to_string(k) + "].name"});
  return names;
}

std::optional<std::string> ReadText(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::vector<std::uint8_t>> ReadBytes(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct PictureSettings {
  float pixelsPerUnit = 100;
  float pivotX = 0.5f;
  float pivotY = 0.5f;
  SvgSize svg;
};

struct PictureUse {
  std::string ref;    // the entry name the record uses ("items/shirt.png")
  std::string file;   // the record file that uses it, for problem lines
  std::string field;  // where in that record
};

struct SourceRecord {
  std::string name;
  std::string type;
  json doc;  // null for a sprite record
  std::string spriteRef;  // for a sprite record: its picture
};

struct Picture {
  PictureSettings settings;
  std::vector<std::uint8_t> png;
  std::uint32_t width = 0, height = 0;  // decoded
};

struct SourceBundle;

// One picture of one bundle, read (and rasterised) on any thread.
struct PictureJob {
  enum class Kind { Png, Svg, Missing };
  SourceBundle* bundle = nullptr;
  Kind kind = Kind::Missing;
  std::string ref;
  std::string svgRef;
  fs::path png, svg;
  std::string useFile, useField;  // where a missing picture is used
  Picture picture;
  std::string error;
  bool cached = false;
  bool skipped = false;  // an SVG left alone: the rasteriser cannot run (reported once)
  std::optional<Hash128> cacheKey;  // an SVG's raster cache entry
};

enum class Role { Catalogue, Background, Cover, StageSetting, Category, StageBackground };

struct SourceBundle {
  std::string name;
  std::string path;       // below the output folder
  fs::path folder;        // in the content tree
  std::string folderRel;  // for problem lines
  Role role;
  std::vector<SourceRecord> records;
  std::vector<PictureUse> uses;
  std::map<std::string, Picture> pictures;  // by ref, filled after checking
  json pictureSettings = json::object();
  bool outside = false;  // the folder is a link out of the tree: reported once, nothing read from it
};

class Packing {
 public:
  Packing(const PackOptions& options, const PackProgress& progress, PackReport& report)
      : options_(options), progress_(progress), report_(report), resources_(options.resources),
        rasterCache_(options.rasterCache) {
    std::error_code ec;
    contentRoot_ = fs::canonical(options.content, ec);
  }
  // Whatever stopped the run, a staging folder does not outlive it.
  ~Packing() {
    std::error_code ec;
    if (!staging_.empty()) fs::remove_all(staging_, ec);
  }

  void Run();

 private:
  void Problem(const std::string& file, const std::string& field, const std::string& what) {
    report_.problems.push_back(field.empty() ? file + ": " + what : file + ": " + field + ": " + what);
  }
  void Warning(const std::string& line) { report_.warnings.push_back(line); }
  void Say(const std::string& line) {
    if (progress_.detail) progress_.detail(line);
  }
  void Step(const std::string& line) {
    if (progress_.stage) progress_.stage(line);
  }

  // Where `p` really is when that is outside the content tree (a symbolic
  // link, of the file or of a folder on its way, pointing elsewhere): a tree
  // is packed from what it holds, never from whatever a link reaches.
  std::optional<fs::path> Outside(const fs::path& p) const {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec || contentRoot_.empty()) return std::nullopt;
    auto [root, at] = std::mismatch(contentRoot_.begin(), contentRoot_.end(), real.begin(), real.end());
    if (root == contentRoot_.end()) return std::nullopt;
    return real;
  }
  // A file of the tree, read only when it lies inside it; `rel` names it in
  // the problem line of one that does not.
  std::optional<std::string> ReadSource(const fs::path& file, const std::string& rel) {
    if (auto real = Outside(file)) {
      OutsideProblem(rel, *real);
      return std::nullopt;
    }
    return ReadText(file);
  }
  void OutsideProblem(const std::string& rel, const fs::path& real) {
    Problem(rel, "", "is a symbolic link to " + real.string() + ", outside the content tree; refused");
  }

  // Lexically, so a folder that is a link is named where it is written.
  std::string Rel(const fs::path& p) const {
    fs::path r = p.lexically_normal().lexically_relative(options_.content.lexically_normal());
    return r.empty() ? p.string() : r.generic_string();
  }

  SourceBundle& AddBundle(std::string name, std::string path, const fs::path& folder, Role role);
  template <class T>
  std::optional<T> ReadRecord(SourceBundle& bundle, const std::string& recordName, bool required);
  void ReadBackgrounds();
  void ReadStage(const Stage& stage);
  void CheckCharacter(const std::string& stageFile, const std::string& field, const CharacterSetting& character,
                      const std::map<std::string, std::pair<std::string, CustomItem>>& entries);
  // \returns whether the built-in record exists; a missing one is a problem
  // line the first time it is asked for (`hint` is added to that line).
  bool CheckResource(const std::string& file, const std::string& field, const std::string& path, bool oddEye,
                     const std::string& hint = "");
  // Refuses a name used twice in one list, naming both places.
  void RefuseRepeats(const std::string& file, const std::vector<NamedField>& names, const std::string& what,
                     const std::string& why);
  void CheckPalettes();
  void PlanPictures(SourceBundle& bundle);
  // Reads a picture, checks it against its bundle's limits and takes an SVG's
  // raster from the raster cache; then the SVGs left are rasterised.
  // \threadsafety any thread, one job each.
  void PreparePictureJob(PictureJob& job) const;
  void RasterisePictureJob(PictureJob& job) const;
  void TakePicture(PictureJob& job);
  void ReadPictures();
  void Write();
  // Writes `rel` (below the output folder) into the staging folder; a failure
  // is added to `problems`. \threadsafety any thread.
  bool WriteIfChanged(const std::string& rel, const std::vector<std::uint8_t>& bytes,
                      std::vector<std::string>& problems) const;
  // Keeps the bundle at `rel` also under "<rel>.<hash>", a name whose bytes
  // never change: a cache key for that hash can only ever hold them. Older
  // releases' names stay (the staging folder starts from the old output).
  // \threadsafety any thread.
  void WriteContentAddressed(const std::string& rel, const Hash128& hash, const std::vector<std::uint8_t>& bytes,
                             std::vector<std::string>& problems) const;
  bool StageExistingOutput();
  void MoveStagingIntoPlace();
  std::vector<std::uint8_t> BuildArchive(const SourceBundle& bundle) const;

  const PackOptions& options_;
  const PackProgress& progress_;
  PackReport& report_;
  Resources resources_;
  RasterCache rasterCache_;
  std::vector<SourceBundle> bundles_;
  std::map<std::string, std::int64_t> versions_;  // stage folder -> content version
  std::map<std::string, bool> checkedResources_;  // built-in record path -> found
  std::vector<PictureJob> pictureJobs_;  // while the pictures are read
  fs::path contentRoot_;  // the tree's real path, for Outside
  std::map<std::string, std::vector<NamedField>> sharedBGNames_;  // by slot
  fs::path staging_;  // beside the output; swapped in only when every write succeeded
};

SourceBundle& Packing::AddBundle(std::string name, std::string path, const fs::path& folder, Role role) {
  SourceBundle b;
  b.name = std::move(name);
  b.path = std::move(path);
  b.folder = folder;
  b.folderRel = Rel(folder);
  b.role = role;
  if (auto real = Outside(folder)) {
    OutsideProblem(b.folderRel, *real);
    b.outside = true;
  } else if (auto text = ReadSource(folder / kPictureSettingsFile, b.folderRel + "/" + kPictureSettingsFile)) {
    auto doc = ParseBoundedJson(*text);
    if (!doc || !doc->is_object())
      Problem(b.folderRel + "/" + kPictureSettingsFile, "", doc ? "must be a JSON object" : doc.error());
    else
      b.pictureSettings = std::move(doc).value();
  }
  bundles_.push_back(std::move(b));
  return bundles_.back();
}

template <class T>
std::optional<T> Packing::ReadRecord(SourceBundle& bundle, const std::string& recordName, bool required) {
  fs::path file = bundle.folder / (recordName + ".json");
  std::string rel = bundle.folderRel + "/" + recordName + ".json";
  if (bundle.outside) return std::nullopt;
  if (auto real = Outside(file)) {
    OutsideProblem(rel, *real);
    return std::nullopt;
  }
  auto text = ReadText(file);
  if (!text) {
    if (required) Problem(rel, "", "missing (the bundle " + bundle.name + " needs its \"" + recordName + "\" record)");
    return std::nullopt;
  }
  auto doc = ParseBoundedJson(*text);
  if (!doc) {
    Problem(rel, "", doc.error());
    return std::nullopt;
  }
  T record;
  std::vector<PictureUse> uses;
  RecordReader* current = nullptr;
  RecordReader reader(doc.value(), [&](const std::string& ref, std::string& error) {
    if (!SafeRelative(ref) || ref.size() < 5 || ref.substr(ref.size() - 4) != ".png") {
      error = "picture \"" + ref + "\" must be a relative path ending in .png";
    } else {
      uses.push_back(PictureUse{ref, rel, current ? current->CurrentPath() : std::string()});
    }
    return SpriteRef();
  });
  current = &reader;
  reader.KeepGoing();  // every wrong field of the file in one run
  if (!reader.ReadRoot(record)) {
    for (const std::string& error : reader.errors()) Problem(rel, "", WithValue(doc.value(), error));
    return std::nullopt;
  }
  record.name = recordName;
  bundle.uses.insert(bundle.uses.end(), uses.begin(), uses.end());
  bundle.records.push_back(SourceRecord{recordName, std::string(T::kTypeName), std::move(doc).value(), {}});
  return record;
}

void Packing::RefuseRepeats(const std::string& file, const std::vector<NamedField>& names, const std::string& what,
                            const std::string& why) {
  for (auto [again, first] : Repeats(names))
    Problem(file, again->field, what + " \"" + again->name + "\" is also the name of " + first->field + "; " + why);
}

// Colours are saved as palette name + "+" + index: two palettes of one name
// would make one of them unreachable.
void Packing::CheckPalettes() {
  const fs::path file = options_.resources / "Palettes.json";
  auto text = ReadText(file);
  if (!text) return;  // the game says so at start; no content of the tree depends on it
  auto doc = ParseBoundedJson(*text);
  if (!doc || !doc->is_object() || !doc->contains("palettes") || !(*doc)["palettes"].is_array()) return;
  std::vector<NamedField> names;
  const json& palettes = (*doc)["palettes"];
  for (std::size_t i = 0; i < palettes.size(); ++i)
    if (palettes[i].is_object() && palettes[i].contains("name") && palettes[i]["name"].is_string())
      names.push_back({palettes[i]["name"].get<std::string>(), "palettes[" + std::to_string(i) + "].name"});
  RefuseRepeats(file.string(), names, "palette",
                "saved colours name their palette, so one of the two could never be found");
}

bool Packing::CheckResource(const std::string& file, const std::string& field, const std::string& path, bool oddEye,
                            const std::string& hint) {
  if (auto it = checkedResources_.find(path); it != checkedResources_.end()) return it->second;
  bool ok = oddEye ? static_cast<bool>(resources_.Load<OddEye>(path)) : static_cast<bool>(resources_.Load<LinkColor>(path));
  checkedResources_[path] = ok;
  if (!ok)
    Problem(file, field,
            "needs the built-in record " + path + " (" + (options_.resources / (path + ".json")).string() +
                " is missing or unreadable)" + hint);
  return ok;
}

void Packing::CheckCharacter(const std::string& stageFile, const std::string& field,
                             const CharacterSetting& character,
                             const std::map<std::string, std::pair<std::string, CustomItem>>& entries) {
  // A misspelt name is reported once, where it is written; the entries and
  // link layers that follow it are checked as if it were spelt right.
  std::set<std::string> links;
  for (const std::string& link : character.linkColors) links.insert(ToLower(link));
  // The names this character's entries need, to tell what a misspelt name meant.
  std::set<std::string> needed;
  for (const auto& category : character.categories)
    for (const auto& entry : category.customItems) {
      auto it = entries.find(ToLower(entry.title));
      if (it == entries.end()) continue;
      const CustomItem& custom = it->second.second;
      using Type = CustomItem::Type;
      if (custom.type == Type::Skin) needed.insert("skin");
      if (custom.type == Type::Hair) needed.insert("hair");
      if (custom.type == Type::Eyebrow) needed.insert("eyebrow");
      if (custom.type == Type::Eyes) needed.insert(std::begin(kEyeLinkColors), std::end(kEyeLinkColors));
      auto addLayers = [&](const Item& item) {
        for (const Layer& layer : item.linkLayer) needed.insert(ToLower(layer.name));
      };
      if (custom.defaultItem) addLayers(*custom.defaultItem);
      for (const Item& item : custom.items) addLayers(item);
    }
  for (std::size_t i = 0; i < character.linkColors.size(); ++i) {
    const std::string& link = character.linkColors[i];
    std::string f = field + ".linkColors[" + std::to_string(i) + "]";
    if (link != ToLower(link)) {
      Problem(stageFile, f, "linked colour \"" + link + "\" must be written in lower case");
      continue;
    }
    if (!SafeRelative(link) || link.find('/') != std::string::npos) {
      Problem(stageFile, f, "\"" + link + "\" is not a linked-colour name");
      continue;
    }
    // The needed name a typo most likely meant: one that is missing and at
    // most two edits away. Its entries and layers are then checked as if it
    // were written, so the typo gives one line, not one per follow-on.
    std::string meant;
    std::size_t best = 3;
    for (const std::string& n : needed)
      if (!links.count(n))
        if (std::size_t d = EditDistance(link, n); d < best) best = d, meant = n;
    if (!CheckResource(stageFile, f, "LinkColor/" + link, false,
                       meant.empty() ? "" : "; did you mean \"" + meant + "\"?") &&
        !meant.empty())
      links.insert(meant);
  }
  if (character.categories.empty()) Problem(stageFile, field + ".categories", "a character needs at least one category");
  auto need = [&](const std::string& link, const std::string& f, const std::string& why) {
    if (!links.count(link))
      Problem(stageFile, f, "linked colour \"" + link + "\" is not in linkColors of character \"" + character.name +
                                "\" (" + why + ")");
  };
  for (std::size_t c = 0; c < character.categories.size(); ++c) {
    const auto& category = character.categories[c];
    std::string cf = field + ".categories[" + std::to_string(c) + "]";
    if (category.customItems.empty()) Problem(stageFile, cf + ".customItems", "a category needs at least one entry");
    for (std::size_t e = 0; e < category.customItems.size(); ++e) {
      const auto& entry = category.customItems[e];
      std::string ef = cf + ".customItems[" + std::to_string(e) + "]";
      auto it = entries.find(ToLower(entry.title));
      if (it == entries.end()) continue;  // its missing bundle is reported already
      const std::string& customFile = it->second.first;
      const CustomItem& custom = it->second.second;
      using Type = CustomItem::Type;
      switch (custom.type) {
        case Type::Skin:
          need("skin", ef, "entry \"" + entry.title + "\" is a Skin entry");
          break;
        case Type::Hair:
          need("hair", ef, "entry \"" + entry.title + "\" is a Hair entry");
          break;
        case Type::Eyebrow:
          need("eyebrow", ef, "entry \"" + entry.title + "\" is an Eyebrow entry");
          break;
        case Type::Eyes:
          for (const char* link : kEyeLinkColors) need(link, ef, "entry \"" + entry.title + "\" is an Eyes entry");
          CheckResource(stageFile, ef, std::string(stage_records::kOddEyePath), true);
          break;
        default:
          break;
      }
      // Link layers are checked against every character that shares the entry.
      auto checkItem = [&](const Item& item, const std::string& itemField) {
        for (std::size_t l = 0; l < item.linkLayer.size(); ++l) {
          const std::string& layer = item.linkLayer[l].name;
          if (custom.type == Type::Eyes &&
              std::find(std::begin(kEyePartLayers), std::end(kEyePartLayers), layer) != std::end(kEyePartLayers))
            continue;
          std::string lf = itemField + ".linkLayer[" + std::to_string(l) + "].name";
          if (!links.count(ToLower(layer)))
            Problem(customFile, lf, "link layer \"" + layer + "\" follows a linked colour that is not in linkColors of character \"" +
                                        character.name + "\" (" + stageFile + ")");
        }
      };
      if (custom.defaultItem) checkItem(*custom.defaultItem, "defaultItem");
      for (std::size_t k = 0; k < custom.items.size(); ++k) checkItem(custom.items[k], "items[" + std::to_string(k) + "]");
    }
  }
}

void Packing::ReadBackgrounds() {
  for (const auto& slot : stage_names::kBGSlots) {
    const std::string name(slot.name);
    fs::path folder = options_.content / name;
    if (!fs::is_directory(folder)) {
      Problem(name, "", "missing (the shared background bundle " + std::string(name) + " is required)");
      continue;
    }
    auto& bundle = AddBundle(name, name, folder, Role::Background);
    if (auto bg = ReadRecord<CustomBG>(bundle, std::string(stage_records::kCustomRecord), true)) {
      RefuseRepeats(bundle.folderRel + "/Custom.json", ItemNames(bg->items), "item", kSavedByName);
      sharedBGNames_[name] = ItemNames(bg->items);
      for (std::size_t k = 0; k < bg->items.size(); ++k)
        if (!bg->items[k].linkLayer.empty())
          Problem(bundle.folderRel + "/Custom.json", "items[" + std::to_string(k) + "].linkLayer",
                  "background items have no link layers");
    }
  }
}

void Packing::ReadStage(const Stage& stage) {
  const std::string s = stage.name;
  fs::path folder = options_.content / "stages" / s;
  std::string rel = "stages/" + s;
  if (!fs::is_directory(folder)) {
    Problem("catalogue/GameSetting.json", "", "stage \"" + s + "\" has no folder " + rel);
    return;
  }

  // Content version for the version file.
  if (auto real = Outside(folder)) {
    OutsideProblem(rel, *real);
    return;
  }
  if (auto real = Outside(folder / "stage.json")) {
    OutsideProblem(rel + "/stage.json", *real);
  } else if (auto text = ReadText(folder / "stage.json")) {
    auto doc = ParseBoundedJson(*text);
    if (!doc || !doc->is_object() || !doc->contains("version") || !(*doc)["version"].is_number_integer() ||
        (*doc)["version"].get<std::int64_t>() < 0 || (*doc)["version"].get<std::int64_t>() > 0x7fffffff)
      Problem(rel + "/stage.json", "version", "must be a whole number from 0 to 2147483647");
    else
      versions_[s] = (*doc)["version"].get<std::int64_t>();
  } else {
    Problem(rel + "/stage.json", "", "missing (it holds the stage's content version)");
  }

  std::set<std::string> used = {"cover", "stagesetting"};

  // Cover: the sprites "Title" and "Cover".
  if (fs::is_directory(folder / "cover")) {
    auto& cover = AddBundle(s + "_cover", s + "/" + s + "_cover", folder / "cover", Role::Cover);
    for (const char* sprite : {"Title", "Cover"}) {
      std::string ref = std::string(sprite) + ".png";
      cover.uses.push_back(PictureUse{ref, cover.folderRel, sprite});
      cover.records.push_back(SourceRecord{sprite, "Sprite", nullptr, ref});
    }
  } else {
    Problem(rel + "/cover", "", "missing (the cover bundle holds the pictures Title and Cover)");
  }

  if (!fs::is_directory(folder / "stagesetting")) {
    Problem(rel + "/stagesetting", "", "missing (the stage settings bundle)");
    return;
  }
  const std::string settingsName = stage_names::StageSettingBundle(s);
  auto& settingsBundle = AddBundle(settingsName, s + "/" + settingsName, folder / "stagesetting",
                                   Role::StageSetting);
  std::string stageFile = settingsBundle.folderRel + "/Stage.json";
  auto setting = ReadRecord<StageSetting>(settingsBundle, std::string(stage_records::kStageRecord), true);
  if (!setting) return;

  // A character's name names its menu object and its saved linked colours.
  std::vector<NamedField> characterNames;
  for (std::size_t c = 0; c < setting->characters.size(); ++c)
    characterNames.push_back({setting->characters[c].name, "characters[" + std::to_string(c) + "].name"});
  RefuseRepeats(stageFile, characterNames, "character",
                "a character's name names its menu and its saved linked colours, so the two would share them");
  // One title is one category bundle, one category object and one set of
  // saved keys: the same title in two characters shares them (as intended),
  // but twice in one character it makes two tabs of one category object, and
  // two spellings of one lower-cased title share a bundle but not the keys.
  std::map<std::string, NamedField> spelling;  // titlelc -> first title
  for (std::size_t c = 0; c < setting->characters.size(); ++c) {
    std::vector<NamedField> titles;
    const auto& character = setting->characters[c];
    for (std::size_t g = 0; g < character.categories.size(); ++g)
      for (std::size_t e = 0; e < character.categories[g].customItems.size(); ++e) {
        const std::string& title = character.categories[g].customItems[e].title;
        std::string field = "characters[" + std::to_string(c) + "].categories[" + std::to_string(g) +
                            "].customItems[" + std::to_string(e) + "].title";
        titles.push_back({title, field});
        auto [it, fresh] = spelling.emplace(ToLower(title), NamedField{title, field});
        if (!fresh && it->second.name != title)
          Problem(stageFile, field, "title \"" + title + "\" differs from \"" + it->second.name + "\" (" +
                                        it->second.field + ") only in case: both would load the bundle " +
                                        stage_names::CategoryBundle(s, title) +
                                        " but save under different keys; write them alike");
      }
    RefuseRepeats(stageFile, titles, "title",
                  "one character cannot have two entries of one title (they would share one category object)");
  }

  // One category bundle per distinct lower-cased entry title.
  std::map<std::string, std::pair<std::string, CustomItem>> entries;
  std::set<std::string> missing;
  for (std::size_t c = 0; c < setting->characters.size(); ++c) {
    const auto& character = setting->characters[c];
    for (std::size_t g = 0; g < character.categories.size(); ++g) {
      const auto& category = character.categories[g];
      for (std::size_t e = 0; e < category.customItems.size(); ++e) {
        const std::string& title = category.customItems[e].title;
        std::string field = "characters[" + std::to_string(c) + "].categories[" + std::to_string(g) +
                            "].customItems[" + std::to_string(e) + "].title";
        std::string t = ToLower(title);
        if (!IsPlainName(t)) {
          Problem(stageFile, field, "title \"" + title + "\" must use only letters, digits, '.', '_' and '-'");
          continue;
        }
        if (s.size() + 1 + t.size() > kMaxBundleName) {
          Problem(stageFile, field, "title \"" + title.substr(0, 32) + "...\" is " + std::to_string(title.size()) +
                                        " bytes long; a stage name, \"_\" and a title together may have at most " +
                                        std::to_string(kMaxBundleName));
          continue;
        }
        bool reserved = t == "cover" || t == "stagesetting";
        for (const auto& slot : stage_names::kBGSlots) reserved = reserved || t == slot.StageFolder();
        if (reserved) {
          Problem(stageFile, field, "title \"" + title + "\" would name the stage's " + t + " bundle");
          continue;
        }
        if (entries.count(t) || missing.count(t)) continue;
        used.insert(t);
        fs::path entryFolder = folder / t;
        if (!fs::is_directory(entryFolder)) {
          Problem(stageFile, field, "entry \"" + title + "\" has no category folder " + rel + "/" + t);
          missing.insert(t);
          continue;
        }
        const std::string bundleName = stage_names::CategoryBundle(s, title);
        auto& bundle = AddBundle(bundleName, s + "/" + bundleName, entryFolder, Role::Category);
        std::string customFile = bundle.folderRel + "/Custom.json";
        auto custom = ReadRecord<CustomItem>(bundle, std::string(stage_records::kCustomRecord), true);
        if (!custom) {
          missing.insert(t);
          continue;
        }
        using Type = CustomItem::Type;
        if (CustomItem::TypeName(custom->type).empty())
          Warning(customFile + ": type " + std::to_string(static_cast<std::int32_t>(custom->type)) +
                  " is no entry type of this game; entry \"" + title + "\" gets no control");
        if ((custom->type == Type::Skin || custom->type == Type::Eyes) && !custom->defaultItem)
          Problem(customFile, "defaultItem",
                  std::string("a ") + std::string(CustomItem::TypeName(custom->type)) + " entry needs a defaultItem");
        RefuseRepeats(customFile, ItemNames(custom->items), "item", kSavedByName);
        entries.emplace(t, std::make_pair(customFile, std::move(*custom)));
      }
    }
  }
  for (std::size_t c = 0; c < setting->characters.size(); ++c)
    CheckCharacter(stageFile, "characters[" + std::to_string(c) + "]", setting->characters[c], entries);

  for (const auto& slot : stage_names::kBGSlots) {
    const std::string sub(slot.StageFolder());
    const std::string flag(slot.name);
    fs::path subFolder = folder / sub;
    if (!((*setting).*slot.flag)) {
      if (fs::is_directory(subFolder))
        Warning(rel + "/" + sub + ": not packed (" + flag + " is false in " + stageFile + ")");
      continue;
    }
    used.insert(sub);
    if (!fs::is_directory(subFolder)) {
      Problem(stageFile, flag, std::string("is true but the folder ") + rel + "/" + sub + " is missing");
      continue;
    }
    const std::string bundleName = slot.StageBundle(s);
    auto& bundle = AddBundle(bundleName, s + "/" + bundleName, subFolder, Role::StageBackground);
    auto bg = ReadRecord<CustomBG>(bundle, std::string(stage_records::kCustomRecord), true);
    if (bg) {
      const std::string customFile = bundle.folderRel + "/Custom.json";
      RefuseRepeats(customFile, ItemNames(bg->items), "item", kSavedByName);
      // The slot lists the shared items first: a stage item of a shared
      // item's name can be chosen but is not found again.
      std::map<std::string, std::string> shared;
      for (const NamedField& n : sharedBGNames_[flag]) shared.emplace(n.name, n.field);
      for (const NamedField& n : ItemNames(bg->items))
        if (auto it = shared.find(n.name); it != shared.end())
          Warning(customFile + ": " + n.field + ": item \"" + n.name + "\" has the name of " + flag + "/Custom.json: " +
                  it->second + ", which the " + flag + " slot lists first: a player who chooses this one finds the "
                  "shared one at the next visit");
    }
    if (bg)
      for (std::size_t k = 0; k < bg->items.size(); ++k)
        if (!bg->items[k].linkLayer.empty())
          Problem(bundle.folderRel + "/Custom.json", "items[" + std::to_string(k) + "].linkLayer",
                  "background items have no link layers");
  }

  std::error_code ec;
  for (const auto& child : fs::directory_iterator(folder, ec))
    if (child.is_directory() && !used.count(child.path().filename().string()))
      Warning(Rel(child.path()) + ": not used by the stage; not packed");
}

// Runs fn(0) .. fn(n - 1) on the engine's worker pool, each index once, and
// waits for all of them. The first exception a call throws is thrown again
// here, once every call has ended.
template <class F>
void ParallelFor(std::size_t n, F&& fn) {
  WorkerPool& pool = WorkerPool::Shared();
  std::vector<std::future<void>> done;
  done.reserve(n);
  for (std::size_t i = 0; i < n; ++i) done.push_back(pool.Submit([&fn, i] { fn(i); }));
  std::exception_ptr failure;
  for (auto& f : done) {
    try {
      f.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void Packing::PlanPictures(SourceBundle& bundle) {
  const json& settings = bundle.pictureSettings;
  PictureSettings defaults;
  auto apply = [](const json& j, PictureSettings& p) {
    if (!j.is_object()) return;
    if (auto it = j.find("pixelsPerUnit"); it != j.end() && it->is_number() && it->get<double>() > 0)
      p.pixelsPerUnit = it->get<float>();
    if (auto it = j.find("pivot"); it != j.end() && it->is_array() && it->size() == 2 && (*it)[0].is_number() &&
                                   (*it)[1].is_number()) {
      p.pivotX = std::clamp((*it)[0].get<float>(), 0.f, 1.f);
      p.pivotY = std::clamp((*it)[1].get<float>(), 0.f, 1.f);
    }
    if (auto it = j.find("width"); it != j.end() && it->is_number_integer()) p.svg.width = it->get<int>();
    if (auto it = j.find("height"); it != j.end() && it->is_number_integer()) p.svg.height = it->get<int>();
  };
  if (auto it = settings.find("default"); it != settings.end()) apply(*it, defaults);

  std::set<std::string> seen;  // one job per picture, not one per use
  for (const auto& use : bundle.uses) {
    if (!seen.insert(use.ref).second) continue;
    PictureJob job;
    job.bundle = &bundle;
    job.ref = use.ref;
    job.picture.settings = defaults;
    if (auto all = settings.find("pictures"); all != settings.end() && all->is_object())
      if (auto it = all->find(use.ref); it != all->end()) apply(*it, job.picture.settings);
    job.png = bundle.folder / use.ref;
    job.svg = job.png;
    job.svg.replace_extension(".svg");
    job.svgRef = use.ref.substr(0, use.ref.size() - 4) + ".svg";
    if (bundle.outside) continue;  // reported once, for the folder
    if (auto real = Outside(job.png); real && fs::exists(job.png)) {
      OutsideProblem(bundle.folderRel + "/" + job.ref, *real);
      continue;
    }
    if (auto real = Outside(job.svg); real && fs::exists(job.svg) && !fs::exists(job.png)) {
      OutsideProblem(bundle.folderRel + "/" + job.svgRef, *real);
      continue;
    }
    if (fs::is_regular_file(job.png)) {
      job.kind = PictureJob::Kind::Png;
    } else if (fs::is_regular_file(job.svg)) {
      job.kind = PictureJob::Kind::Svg;
    } else {
      job.kind = PictureJob::Kind::Missing;
      job.useFile = use.file;
      job.useField = use.field;
    }
    pictureJobs_.push_back(std::move(job));
  }
}

namespace {

// The line that refuses a picture over the game's limit for its bundle.
std::string TooLarge(const std::string& what, double width, double height, const std::string& bundle) {
  const BundleLimits limits = content_limits::ForBundle(bundle);
  return what + " " + std::to_string(static_cast<long long>(std::ceil(width))) + "x" +
         std::to_string(static_cast<long long>(std::ceil(height))) + "; the game accepts at most " +
         std::to_string(limits.png.maxWidth) + "x" + std::to_string(limits.png.maxHeight) + " in " +
         content_limits::BundleKind(bundle) + " (" + bundle + ")";
}

bool OverLimit(double width, double height, const std::string& bundle) {
  const BundleLimits limits = content_limits::ForBundle(bundle);
  return std::ceil(width) > limits.png.maxWidth || std::ceil(height) > limits.png.maxHeight;
}

}  // namespace

void Packing::PreparePictureJob(PictureJob& job) const {
  const std::string& bundle = job.bundle->name;
  if (job.kind == PictureJob::Kind::Png) {
    auto bytes = ReadBytes(job.png);
    if (!bytes) {
      job.error = "cannot be read";
      return;
    }
    std::uint32_t w = 0, h = 0;
    if (ReadPngSize(*bytes, w, h) && OverLimit(w, h, bundle)) {
      job.error = TooLarge("is", w, h, bundle);
      return;
    }
    auto image = DecodePng(*bytes, content_limits::ForBundle(bundle).png);
    if (!image) {
      job.error = image.error();
      return;
    }
    job.picture.png = std::move(*bytes);
    return;
  }
  if (job.kind != PictureJob::Kind::Svg) return;
  auto source = ReadBytes(job.svg);
  if (!source) {
    job.error = "cannot be read";
    return;
  }
  // Refused before the rasteriser spends seconds and gigabytes on it.
  const SvgSize& asked = job.picture.settings.svg;
  std::string_view text(reinterpret_cast<const char*>(source->data()), source->size());
  if (auto declared = DeclaredSvgSize(text)) {
    PixelSize out = RasterSize(*declared, asked);
    if (OverLimit(out.width, out.height, bundle)) {
      job.error = TooLarge(asked.width > 0 || asked.height > 0 ? "would rasterise at" : "declares its size as",
                           out.width, out.height, bundle) +
                  "; give it a smaller width and height in pictures.json";
      return;
    }
  } else if (asked.width > 0 && asked.height > 0 && OverLimit(asked.width, asked.height, bundle)) {
    job.error = TooLarge("would rasterise at up to", asked.width, asked.height, bundle) +
                "; give it a smaller width and height in pictures.json";
    return;
  }
  job.cacheKey = RasterCache::Key(*source, asked, options_.rsvgConvert);
  if (auto png = rasterCache_.Lookup(*job.cacheKey)) {
    job.picture.png = std::move(*png);
    job.cached = true;
  }
}

void Packing::RasterisePictureJob(PictureJob& job) const {
  if (job.kind != PictureJob::Kind::Svg || job.cached || job.skipped || !job.error.empty()) return;
  std::vector<std::uint8_t> written;
  auto image = RasterizeSvg(job.svg, job.picture.settings.svg, options_.rsvgConvert, &written);
  if (!image) {
    job.error = image.error();
    return;
  }
  if (OverLimit(image->width, image->height, job.bundle->name)) {
    job.error = TooLarge("rasterises at", image->width, image->height, job.bundle->name) +
                "; give it a smaller width and height in pictures.json";
    return;
  }
  // Stored as the rasteriser wrote it (after the decode above proved it sound):
  // re-encoding its pixels at zlib level 6 or below gave the same size on the
  // demo art, and level 9 saved 5 % for twice the packer's CPU time.
  job.picture.png = std::move(written);
  if (job.cacheKey) rasterCache_.Store(*job.cacheKey, job.picture.png);
}

void Packing::TakePicture(PictureJob& job) {
  SourceBundle& bundle = *job.bundle;
  switch (job.kind) {
    case PictureJob::Kind::Missing:
      Problem(job.useFile, job.useField,
              "picture \"" + job.ref + "\" not found (no " + bundle.folderRel + "/" + job.ref + " or " + job.svgRef +
                  ")");
      return;
    case PictureJob::Kind::Png:
      if (!job.error.empty()) {
        Problem(bundle.folderRel + "/" + job.ref, "", job.error);
        return;
      }
      break;
    case PictureJob::Kind::Svg:
      if (job.skipped) return;  // the rasteriser's one line says why
      if (job.cached) {
        ++report_.fromRasterCache;
        Say("  cached " + bundle.folderRel + "/" + job.svgRef);
      } else {
        Say("  rasterised " + bundle.folderRel + "/" + job.svgRef);
        if (!job.error.empty()) {
          Problem(bundle.folderRel + "/" + job.svgRef, "", job.error);
          return;
        }
        ++report_.rasterised;
        report_.rasterisedFiles.emplace_back(job.svg, job.picture.settings.svg);
      }
      break;
  }
  ReadPngSize(job.picture.png, job.picture.width, job.picture.height);
  bundle.pictures.emplace(job.ref, std::move(job.picture));
}

void Packing::ReadPictures() {
  for (auto& bundle : bundles_) PlanPictures(bundle);
  // Every picture of every bundle on every core (SVGs are rasterised by an
  // outside program, one run per picture); the results are taken in use
  // order, so the output and the problem lines stay the same whatever the timing.
  ParallelFor(pictureJobs_.size(), [&](std::size_t i) { PreparePictureJob(pictureJobs_[i]); });
  std::size_t toRasterise = 0;
  for (const PictureJob& job : pictureJobs_)
    if (job.kind == PictureJob::Kind::Svg && !job.cached && job.error.empty()) ++toRasterise;
  if (toRasterise > 0) {
    if (auto why = CheckRasterizer(options_.rsvgConvert)) {
      Problem(options_.rsvgConvert, "",
              "the SVG rasteriser cannot be used: " + *why + "; " + std::to_string(toRasterise) +
                  " SVG picture" + (toRasterise == 1 ? "" : "s") +
                  " need it (install librsvg2-bin, or name it with --rsvg-convert)");
      for (PictureJob& job : pictureJobs_)
        if (job.kind == PictureJob::Kind::Svg && !job.cached && job.error.empty()) job.skipped = true;
    }
  }
  ParallelFor(pictureJobs_.size(), [&](std::size_t i) { RasterisePictureJob(pictureJobs_[i]); });
  // Per bundle: the plain pictures' and missing pictures' lines first, then the SVGs'.
  for (std::size_t from = 0; from < pictureJobs_.size();) {
    std::size_t to = from;
    while (to < pictureJobs_.size() && pictureJobs_[to].bundle == pictureJobs_[from].bundle) ++to;
    for (bool svgs : {false, true})
      for (std::size_t i = from; i < to; ++i)
        if ((pictureJobs_[i].kind == PictureJob::Kind::Svg) == svgs) TakePicture(pictureJobs_[i]);
    from = to;
  }
  pictureJobs_.clear();
}

std::vector<std::uint8_t> Packing::BuildArchive(const SourceBundle& bundle) const {
  ZipWriter zip;
  json index = json::object();
  json records = json::array();
  std::vector<const SourceRecord*> sorted;
  for (const auto& r : bundle.records) sorted.push_back(&r);
  std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const SourceRecord* r : sorted) {
    if (r->type == "Sprite") {
      records.push_back({{"name", r->name}, {"type", r->type}, {"entry", r->spriteRef}});
      continue;
    }
    std::string entry = "records/" + r->name + ".json";
    records.push_back({{"name", r->name}, {"type", r->type}, {"entry", entry}});
    zip.Add(entry, r->doc.dump(), ZipWriter::Method::Deflate);
  }
  json pictures = json::array();
  for (const auto& [ref, picture] : bundle.pictures) {  // std::map: sorted
    pictures.push_back({{"entry", ref},
                        {"pixelsPerUnit", picture.settings.pixelsPerUnit},
                        {"pivot", {picture.settings.pivotX, picture.settings.pivotY}}});
    zip.Add(ref, picture.png, ZipWriter::Method::Store);
  }
  index["records"] = std::move(records);
  index["pictures"] = std::move(pictures);
  zip.Add(std::string(Bundle::kIndexEntry), index.dump(1), ZipWriter::Method::Deflate);
  return zip.Finish();
}

bool Packing::WriteIfChanged(const std::string& rel, const std::vector<std::uint8_t>& bytes,
                             std::vector<std::string>& problems) const {
  const fs::path file = staging_ / rel;
  const std::string shown = (options_.output / rel).string();
  // An unchanged file is the old output's own (hard-linked) file: left alone, it keeps its inode and time.
  if (auto old = ReadBytes(file); old && *old == bytes) return false;
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    problems.push_back(shown + ": cannot be written: " + ec.message());
    return false;
  }
  fs::path temp = file;
  temp += ".packing";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      problems.push_back(shown + ": cannot be written");
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, file, ec);
  if (ec) {
    problems.push_back(shown + ": cannot be written: " + ec.message());
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void Packing::WriteContentAddressed(const std::string& rel, const Hash128& hash,
                                    const std::vector<std::uint8_t>& bytes, std::vector<std::string>& problems) const {
  // A file of its own, not a link to the plain name's: a tool that later
  // overwrites the plain name in place (cp, scp) must not change these bytes.
  WriteIfChanged(rel + "." + hash.ToHex(), bytes, problems);
}

// The staging folder starts as a copy of the output made of hard links, so
// unchanged files are not rewritten and files the packer does not make stay.
bool Packing::StageExistingOutput() {
  std::error_code ec;
  fs::remove_all(staging_, ec);  // left by an interrupted run
  if (ec) {
    Problem(staging_.string(), "", "cannot be removed: " + ec.message());
    return false;
  }
  fs::create_directories(staging_, ec);
  if (ec) {
    Problem(staging_.string(), "", "the staging folder cannot be made: " + ec.message());
    return false;
  }
  fs::recursive_directory_iterator it(options_.output, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    fs::path target = staging_ / fs::relative(it->path(), options_.output);
    std::error_code step;
    auto type = it->symlink_status(step).type();
    if (type == fs::file_type::directory) {
      fs::create_directories(target, step);
    } else if (type == fs::file_type::symlink) {
      fs::copy_symlink(it->path(), target, step);
    } else if (type == fs::file_type::regular) {
      fs::create_hard_link(it->path(), target, step);
      if (step) {
        step.clear();
        fs::copy_file(it->path(), target, step);
      }
    }
    if (step) {
      Problem(it->path().string(), "", "cannot be staged: " + step.message());
      return false;
    }
  }
  if (ec) {
    Problem(options_.output.string(), "", "cannot be read: " + ec.message());
    return false;
  }
  return true;
}

void Packing::MoveStagingIntoPlace() {
  std::error_code ec;
  // One atomic swap where the file system offers it; the old output ends up in the staging folder.
  if (::renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, options_.output.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(staging_, ec);
    return;
  }
  fs::path old = staging_;
  old += "-old";
  fs::remove_all(old, ec);
  fs::rename(options_.output, old, ec);
  if (ec) {
    Problem(options_.output.string(), "", "cannot be replaced: " + ec.message());
    fs::remove_all(staging_, ec);
    return;
  }
  fs::rename(staging_, options_.output, ec);
  if (ec) {
    Problem(options_.output.string(), "", "cannot be replaced: " + ec.message());
    std::error_code back;
    fs::rename(old, options_.output, back);
    fs::remove_all(staging_, back);
    return;
  }
  fs::remove_all(old, ec);
}

void Packing::Write() {
  // Bundles are built, hashed and checked against the game's limits side by
  // side, all before anything is written; their lines and problems are
  // reported in bundle order.
  struct Output {
    PackedBundle packed;
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> problems;
  };
  std::vector<Output> outputs(bundles_.size());
  ParallelFor(bundles_.size(), [&](std::size_t i) {
    const SourceBundle& bundle = bundles_[i];
    Output& out = outputs[i];
    out.bytes = BuildArchive(bundle);
    const auto& bytes = out.bytes;
    PackedBundle& packed = out.packed;
    packed.name = bundle.name;
    packed.path = bundle.path;
    packed.hash = HashBytes(std::span<const std::uint8_t>(bytes));
    packed.crc = Crc32(std::span<const std::uint8_t>(bytes));
    packed.size = bytes.size();
    // The game opens every bundle with the limits of its use; one it would
    // refuse never leaves the packer.
    const BundleLimits limits = content_limits::ForBundle(bundle.name);
    if (auto opened = Bundle::OpenMemory(bytes, bundle.name, limits); !opened)
      out.problems.push_back(bundle.folderRel + ": the game would refuse the bundle " + bundle.name + ": " +
                             opened.error());
    std::uint64_t decoded = 0;
    for (const auto& [ref, picture] : bundle.pictures) decoded += std::uint64_t{picture.width} * picture.height * 4;
    if (decoded > limits.maxDecodedBytes)
      out.problems.push_back(bundle.folderRel + ": the pictures of the bundle " + bundle.name + " take " +
                             std::to_string(decoded) + " bytes decoded; the game accepts at most " +
                             std::to_string(limits.maxDecodedBytes) + " in " + content_limits::BundleKind(bundle.name));
  });
  for (const Output& out : outputs)
    for (const std::string& problem : out.problems) report_.problems.push_back(problem);
  if (!report_.ok()) return;

  if (!options_.checkOnly) {
    std::error_code ec;
    fs::create_directories(options_.output, ec);
    if (!fs::is_directory(options_.output)) {
      Problem(options_.output.string(), "", "the output folder cannot be made");
      return;
    }
    fs::path out = options_.output.lexically_normal();
    if (out.filename().empty()) out = out.parent_path();
    staging_ = out.parent_path() / ("." + out.filename().string() + ".staging");
    if (!StageExistingOutput()) {
      std::error_code ec;
      fs::remove_all(staging_, ec);
      return;
    }
  }
  ParallelFor(bundles_.size(), [&](std::size_t i) {
    if (options_.checkOnly) return;
    const SourceBundle& bundle = bundles_[i];
    Output& out = outputs[i];
    const auto& bytes = out.bytes;
    PackedBundle& packed = out.packed;
    packed.written = WriteIfChanged(bundle.path, bytes, out.problems);
    WriteContentAddressed(bundle.path, packed.hash, bytes, out.problems);
    ManifestInfo info{bundle.name, packed.crc, packed.hash, packed.size, bundle.records.size(), bundle.pictures.size()};
    std::string manifest = ManifestText(info);
    WriteIfChanged(bundle.path + ".manifest", std::vector<std::uint8_t>(manifest.begin(), manifest.end()), out.problems);
  });
  for (std::size_t i = 0; i < bundles_.size(); ++i) {
    const SourceBundle& bundle = bundles_[i];
    PackedBundle& packed = outputs[i].packed;
    Say("packing " + bundle.name + " (" + std::to_string(bundle.records.size()) + " records, " +
        std::to_string(bundle.pictures.size()) + " pictures)");
    for (const std::string& problem : outputs[i].problems) report_.problems.push_back(problem);
    report_.bytesTotal += packed.size;
    if (!options_.checkOnly) {
      if (packed.written) {
        ++report_.written;
        report_.bytesWritten += packed.size;
        Say("  wrote " + bundle.path + " (" + std::to_string(packed.size) + " bytes, hash " + packed.hash.ToHex() + ")");
      } else {
        ++report_.unchanged;
        Say("  unchanged " + bundle.path);
      }
    }
    report_.bundles.push_back(std::move(packed));
  }
  if (options_.checkOnly) return;
  std::vector<std::string> problems;
  for (const auto& [stage, version] : versions_) {
    std::string text = VersionFileText(version);
    if (WriteIfChanged(stage + "/version", std::vector<std::uint8_t>(text.begin(), text.end()), problems))
      Say("  wrote " + stage + "/version (" + std::to_string(version) + ")");
  }
  for (const std::string& problem : problems) report_.problems.push_back(problem);
  std::error_code ec;
  if (!report_.ok()) {
    fs::remove_all(staging_, ec);
    report_.written = 0;
    report_.bytesWritten = 0;
    for (auto& b : report_.bundles) b.written = false;
    return;
  }
  MoveStagingIntoPlace();
}

void Packing::Run() {
  if (!fs::is_directory(options_.content)) {
    Problem(options_.content.string(), "", "the content folder does not exist");
    return;
  }
  if (!fs::is_directory(options_.resources)) {
    Problem(options_.resources.string(), "", "the resources folder does not exist");
    return;
  }
  Step("reading " + options_.content.string());

  // Catalogue.
  std::vector<Stage> stages;
  bool catalogueRead = false;
  std::set<std::string> named;  // every stage the catalogue names, packed or refused
  fs::path catalogueFolder = options_.content / "catalogue";
  if (!fs::is_directory(catalogueFolder)) {
    Problem("catalogue", "", "missing (the catalogue bundle gamesetting)");
  } else {
    auto& catalogue = AddBundle(std::string(GameSetting::kBundleName), std::string(GameSetting::kBundleName),
                                catalogueFolder, Role::Catalogue);
    std::string file = catalogue.folderRel + "/GameSetting.json";
    auto game = ReadRecord<GameSetting>(catalogue, std::string(GameSetting::kRecordName), true);
    catalogueRead = game.has_value();
    if (game) {
      std::set<std::string> seen;
      for (std::size_t i = 0; i < game->gameStages.size(); ++i) {
        const auto& stage = game->gameStages[i];
        std::string field = "gameStages[" + std::to_string(i) + "].name";
        named.insert(ToLower(stage.name));  // a refused name's folder needs no second line
        if (stage.name.size() > kMaxStageName) {
          Problem(file, field, "stage name \"" + stage.name.substr(0, 32) + "...\" is " +
                                   std::to_string(stage.name.size()) + " bytes long; at most " +
                                   std::to_string(kMaxStageName) + " are allowed");
        } else if (stage.name != ToLower(stage.name)) {
          Problem(file, field, "stage name \"" + stage.name + "\" must be lower case");
        } else if (!IsPlainName(stage.name)) {
          Problem(file, field, "stage name \"" + stage.name + "\" must use only a-z, 0-9, '.', '_' and '-'");
        } else if (!seen.insert(stage.name).second) {
          Problem(file, field, "stage \"" + stage.name + "\" is listed twice");
        } else {
          stages.push_back(stage);
        }
      }
      if (game->gameStages.empty()) Problem(file, "gameStages", "the catalogue needs at least one stage");
    }
    ReadRecord<NoteSetting>(catalogue, std::string(NoteSetting::kRecordName), true);
  }

  std::error_code ec;
  if (!catalogueRead) {
    // Without a readable catalogue, check every stage folder anyway, so that
    // one bad catalogue field does not hide the rest of the tree's problems.
    std::vector<std::string> names;
    for (const auto& child : fs::directory_iterator(options_.content / "stages", ec))
      if (child.is_directory()) names.push_back(child.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      Stage stage;
      stage.name = name;
      stages.push_back(std::move(stage));
    }
  }

  ReadBackgrounds();
  for (const auto& stage : stages) ReadStage(stage);
  CheckPalettes();

  for (const auto& s : stages) named.insert(s.name);
  for (const auto& child : fs::directory_iterator(options_.content / "stages", ec))
    if (child.is_directory() && !named.count(child.path().filename().string()))
      Warning(Rel(child.path()) + ": not in the catalogue; not packed");

  Step("reading the pictures of " + std::to_string(bundles_.size()) + " bundles");
  ReadPictures();
  if (!report_.ok()) return;
  Step(std::string(options_.checkOnly ? "checking " : "writing ") + std::to_string(bundles_.size()) + " bundles");
  Write();
}

}  // namespace

PackReport Pack(const PackOptions& options, const PackProgress& progress) {
  PackReport report;
  // No input may abort the tool: a file-system call that throws (a name too
  // long for the system, a folder that vanished) becomes a problem line.
  try {
    Packing(options, progress, report).Run();
  } catch (const fs::filesystem_error& e) {
    std::string where = e.path1().empty() ? options.content.string() : e.path1().string();
    if (where.size() > 200) where = where.substr(0, 200) + "...";
    report.problems.push_back(where + ": I/O problem: " + e.code().message());
  } catch (const std::exception& e) {
    report.problems.push_back(options.content.string() + ": I/O problem: " + e.what());
  }
  return report;
}

}  // namespace plumora::pack
