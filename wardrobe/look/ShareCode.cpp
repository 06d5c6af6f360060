/*
 * Turns the look kept by LookStore into a text code, and puts an entered code back onto a stage.
 * Both directions describe the stage through StageLayout, and look_code does the coding against
 * that layout. Entering has two phases that share `held`: Enter checks the text and parks the
 * result, then ApplyHeld, which needs the stage's categories already described to the store,
 * decodes it completely before sending the store any command.
 */
#include "wardrobe/look/ShareCode.h"

#include <optional>
#include <set>

#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "engine/services/DeviceServices.h"
#include "engine/services/ShareSheet.h"
#include "records/SaveKeys.h"
#include "stage/StageControl.h"
#include "wardrobe/ColorControl.h"
#include "wardrobe/ColorStore.h"
#include "wardrobe/look/LookStore.h"
#include "widgets/Warning.h"

namespace plumora::share_code {
namespace {

std::optional<look_code::Checked> held;
std::string startCode;

void Tell(const std::string& message) {
  Log::Info("Look code refused: " + message);
  if (Warning* dialog = Warning::Get()) dialog->CallWarning(message);
}

void Share(const std::string& code) {
  ShareSheet* sheet = DeviceServices::Current().share;
  if (!sheet) {
    Log::Error("no share sheet to hand the look code to");
    return;
  }
  ShareSheet::Request request;
  request.AddFile(std::vector<std::uint8_t>(code.begin(), code.end()), "look-code.txt");
  sheet->Share(std::move(request), [](bool shown) {
    if (!shown) Log::Error("the look code could not be shared");
  });
}

}  // namespace

look_code::Layout StageLayout(const LookStore& store, const ColorControl* colors) {
  look_code::Layout layout;
  std::set<std::string> titles;
  // Categories of linked colours alone have no part and are skipped. When two categories share a
  // title, the first one's items stand and the later one adds nothing.
  for (const LookStore::Choices& c : store.choices())
    if (c.part && titles.insert(c.title).second) {
      look_code::Layout::Part& part = layout.parts.emplace_back();
      part.title = c.title;
      for (const LookStore::ItemChoice& item : c.items) part.items.push_back(item.name);
    }
  // Every linked colour of the stage (some belong to no category's choices), by name.
  for (const auto& [id, color] : store.look().links) layout.links.push_back(id);
  if (colors)
    for (const auto& [name, palette] : colors->colorStores)
      if (const ColorStore* p = palette.get()) layout.palettes.push_back({name, p->GetCount()});
  return layout;
}

std::string CodeOfShownStage() {
  StageControl* stage = StageControl::Get();
  LookStore* store = LookStore::Get();
  if (!stage || !stage->isPlay || !store) return "";
  const std::string name = GameControl::CurrentStage();
  Preferences& prefs = IoServices::Prefs();
  const std::string versionKey = SaveKeys::StageVersion(ToLower(name));
  // A stage with no integer saved under this key is coded as version 0.
  const std::int32_t version = prefs.HoldsInt(versionKey) ? prefs.GetInt(versionKey) : 0;
  return look_code::Encode(name, version, StageLayout(*store, ColorControl::Get()), store->look());
}

void ShowCode() {
  const std::string code = CodeOfShownStage();
  if (code.empty()) return;
  Log::Info("Look code: " + code);
  // The dialog shows the grouped form; the action keeps its own copy of the ungrouped code, so it
  // does not depend on this function's local.
  if (Warning* dialog = Warning::Get())
    dialog->CallAskWarning("Your look code:\n" + look_code::Grouped(code) + "\nShare it?", [code] { Share(code); }, Action());
}

std::string Enter(const std::string& text, const std::vector<std::string>& stages) {
  look_code::Checked checked = look_code::Check(text, stages);
  if (checked.problem != look_code::Problem::kNone) {
    Tell(look_code::Message(checked.problem));
    return "";
  }
  Log::Info("Look code for " + checked.stage + ": " + text);
  // Copied before the move below, after which `checked` should not be read.
  std::string stage = checked.stage;
  held = std::move(checked);
  return stage;
}

bool Holding() { return held.has_value(); }

bool ApplyHeld() {
  if (!held) return false;
  // Emptied before the checks, so a code for another stage, or one that fails to decode, is
  // dropped too and is not tried again.
  look_code::Checked code = std::move(*held);
  held.reset();
  LookStore* store = LookStore::Get();
  if (!store || code.stage != GameControl::CurrentStage()) return false;
  auto restored = look_code::Read(code, StageLayout(*store, ColorControl::Get()));
  if (!restored) {
    Tell(look_code::Message(look_code::Problem::kDamaged));
    return false;
  }
  // Without this bracket, a code with three parts and two links would take five undos instead of
  // one.
  store->BeginStep();
  for (const auto& [title, part] : restored->parts) store->ChangePart(store->PartSlot(title), part);
  for (const auto& [id, color] : restored->links) store->PaintLink(store->LinkSlot(id), color);
  store->EndStep();
  store->onRestored.Invoke();
  Log::Info("Look code put on " + code.stage);
  return true;
}

void SetStartCode(std::string text) { startCode = std::move(text); }

// Leaves the stored text empty, so a second call returns "".
std::string TakeStartCode() { return std::exchange(startCode, std::string()); }

}  // namespace plumora::share_code
