/*
 * Keeps a stage's look in memory as slots for categories and linked colours, and mirrors it into
 * the preferences. A caller first gets a slot, then settles it with a starting value, which leaves
 * no history. Later commands go through ChangePart or ChangeLink, which write the keys, note the
 * old value for undo and then run the slot's watchers. Undo and Redo put recorded values back by a
 * separate path, so they record nothing themselves. Key writes mark a save as due, and it follows
 * after a short delay or as soon as the application loses focus.
 */
#include "wardrobe/look/LookStore.h"

#include <algorithm>

#include "content/GameControl.h"
#include "engine/core/Log.h"
#include "engine/io/IoServices.h"
#include "engine/io/Preferences.h"
#include "records/SaveKeys.h"
#include "wardrobe/ColorList.h"

namespace plumora {
namespace {

// Returned by reference for an unknown title, so it has to outlive the call, as does the empty
// name below.
const PartLook kNoPart;
const std::string kNothing;

// An absent value deletes the key instead of storing an empty text, which keeps "never chosen"
// apart from "taken off".
void WriteText(Preferences& prefs, const std::string& key, const std::optional<std::string>& value) {
  if (value)
    prefs.SetString(key, *value);
  else
    prefs.DeleteKey(key);
}

// By index: an action may add watchers (a deque keeps the others in place).
void RunAll(const std::deque<Action>& actions) {
  // The size is read again on each round, so a watcher added by an earlier one still runs in this
  // pass.
  for (std::size_t i = 0; i < actions.size(); ++i)
    if (actions[i]) actions[i]();
}

}  // namespace

// An item that was never chosen and one that was taken off both read as the empty name.
const std::string& PartLook::worn() const { return item ? *item : kNothing; }

StageLook LookStore::look() const {
  StageLook whole;
  for (const PartState& part : parts_) whole.parts.emplace(part.title, part.look);
  for (const LinkState& link : links_) whole.links.emplace(link.id, link.color);
  return whole;
}

const PartLook& LookStore::Part(const std::string& title) const {
  auto it = partSlots_.find(title);
  return it == partSlots_.end() ? kNoPart : parts_[it->second].look;
}

// A slot is an index into parts_, and asking again for the same title gives the same one. The
// preference keys are built on the first request, from the stage current at that moment, and are
// kept from then on.
LookStore::Slot LookStore::PartSlot(const std::string& title) {
  auto it = partSlots_.find(title);
  if (it != partSlots_.end()) return it->second;
  const std::string& stage = GameControl::CurrentStage();
  PartState& part = parts_.emplace_back();
  part.title = title;
  part.selectedKey = SaveKeys::Selected(stage, title);
  part.colorsKey = SaveKeys::Colours(stage, title);
  part.oddEyeKey = SaveKeys::OddEye(stage, title);
  return partSlots_.emplace(title, parts_.size() - 1).first->second;
}

LookStore::Slot LookStore::LinkSlot(const LinkId& id) {
  auto it = linkSlots_.find(id);
  if (it != linkSlots_.end()) return it->second;
  LinkState& link = links_.emplace_back();
  link.id = id;
  link.key = SaveKeys::LinkColour(GameControl::CurrentStage(), id.first, id.second);
  return linkSlots_.emplace(id, links_.size() - 1).first->second;
}

PartLook LookStore::ReadPart(Slot slot) {
  Preferences& prefs = IoServices::Prefs();
  const PartState& state = parts_[slot];
  PartLook part;
  // A key holding the other type (written from outside) reads like a missing one.
  if (prefs.HoldsString(state.selectedKey)) part.item = prefs.GetString(state.selectedKey);
  if (prefs.HoldsString(state.colorsKey)) part.colors = prefs.GetString(state.colorsKey);
  if (prefs.HoldsInt(state.oddEyeKey)) part.oddEye = prefs.GetInt(state.oddEyeKey);
  return part;
}

std::optional<std::string> LookStore::ReadLink(Slot slot) {
  Preferences& prefs = IoServices::Prefs();
  const std::string& key = links_[slot].key;
  if (!prefs.HasKey(key)) return std::nullopt;
  return prefs.GetString(key);
}

// Fields set in `part` win and unset ones fall back to the saved value: an item given without
// colours takes the saved colours. Neither history nor watchers are involved.
void LookStore::SettlePart(Slot slot, const PartLook& part) {
  PartLook saved = ReadPart(slot);
  PartState& state = parts_[slot];
  state.look = part;
  if (!state.look.item) state.look.item = saved.item;
  if (!state.look.colors) state.look.colors = saved.colors;
  if (!state.look.oddEye) state.look.oddEye = saved.oddEye;
  // Compared with what was saved, as state.look already holds the new value; only keys that differ
  // or have the wrong type are written.
  WritePart(state, saved, state.look);
  RememberWorn(state);
}

void LookStore::SettleLink(Slot slot, const std::string& color) {
  LinkState& link = links_[slot];
  link.color = color;
  Preferences& prefs = IoServices::Prefs();
  if (!prefs.HoldsString(link.key) || prefs.GetString(link.key) != color) WriteLink(link);
}

void LookStore::WatchPart(Slot slot, Action changed) { parts_[slot].watchers.push_back(std::move(changed)); }

void LookStore::WatchLink(Slot slot, Action changed) { links_[slot].watchers.push_back(std::move(changed)); }

// Starts from a copy of the present look so that the odd-eye flag survives a change of item. An
// empty item always gets empty colours, whatever the caller passes.
void LookStore::Wear(Slot slot, const std::string& item, const std::vector<std::string>& colors) {
  PartLook part = parts_[slot].look;
  part.item = item;
  part.colors = item.empty() ? std::string() : JoinColors(colors);
  ChangePart(slot, std::move(part));
}

void LookStore::TakeOff(Slot slot) { Wear(slot, "", {}); }

void LookStore::PaintLayer(Slot slot, std::size_t layer, const std::string& color) {
  const PartLook& now = parts_[slot].look;
  if (now.worn().empty()) return;
  std::vector<std::string> colors = SplitColors(now.colors.value_or(""));
  // Layers count from 0, so with two stored colours layer 2 is ignored. Painting the same colour
  // again adds no undo step.
  if (layer >= colors.size() || colors[layer] == color) return;
  colors[layer] = color;
  PartLook part = now;
  part.colors = JoinColors(colors);
  ChangePart(slot, std::move(part));
}

void LookStore::PaintLayers(Slot slot, const std::vector<std::string>& colors) {
  PartLook part = parts_[slot].look;
  if (part.worn().empty()) return;
  part.colors = JoinColors(colors);
  ChangePart(slot, std::move(part));
}

void LookStore::PaintLink(Slot slot, const std::string& color) { ChangeLink(slot, color); }

void LookStore::SetOddEye(Slot slot, bool on) {
  PartLook part = parts_[slot].look;
  // A flag that was never set goes on even if it already reads as `on`, so that an explicit 0 or 1
  // gets stored.
  if (part.odd() == on && part.oddEye) return;
  part.oddEye = on ? 1 : 0;
  ChangePart(slot, std::move(part));
}

// Steps nest: only the outermost EndStep records, so commands that open their own step can be
// combined into one undo.
void LookStore::BeginStep() { ++depth_; }

void LookStore::EndStep() {
  // An EndStep without a matching BeginStep is ignored, which keeps the depth from wrapping below
  // zero.
  if (depth_ == 0 || --depth_ > 0) return;
  Step step = std::move(open_);
  open_ = {};
  // What the step changed and then changed back is no change.
  std::erase_if(step.parts, [this](PartChange& c) {
    // `before` dates from the first touch and `after` is taken only now, so A to B to C is
    // recorded as A to C, and A to B to A is dropped.
    c.after = parts_[c.slot].look;
    return c.after == c.before;
  });
  std::erase_if(step.links, [this](LinkChange& c) {
    c.after = links_[c.slot].color;
    return c.after == c.before;
  });
  if (step.parts.empty() && step.links.empty()) return;
  Record(std::move(step));
}

void LookStore::Record(Step step) {
  // Drops the undone steps, as a new change ends their redo. With five steps and two undone the
  // cursor is 3: the list is cut to three, then grows to four, and the cursor becomes 4.
  history_.resize(cursor_);
  history_.push_back(std::move(step));
  if (history_.size() > kHistory) history_.pop_front();
  cursor_ = history_.size();
  onHistoryChanged.Invoke();
}

void LookStore::ChangePart(Slot slot, PartLook look) {
  PartState& state = parts_[slot];
  if (state.look == look) return;
  if (depth_ == 0) {
    // A command on its own is its own step: no gathering of what it touched.
    Step step;
    // Needs the old look, so it comes before the assignment below. Recording ahead of the watchers
    // places any change they make after this one in the history.
    step.parts.push_back({slot, state.look, look});
    WritePart(state, state.look, look);
    state.look = std::move(look);
    RememberWorn(state);
    Record(std::move(step));
    RunAll(state.watchers);
    return;
  }
  // Only the first touch of a slot in a step is noted; a later one would replace the look that
  // undo must return to.
  if (std::none_of(open_.parts.begin(), open_.parts.end(), [slot](const PartChange& c) { return c.slot == slot; }))
    open_.parts.push_back({slot, state.look, {}});
  WritePart(state, state.look, look);
  state.look = std::move(look);
  RememberWorn(state);
  RunAll(state.watchers);
}

void LookStore::ChangeLink(Slot slot, const std::string& color) {
  LinkState& link = links_[slot];
  if (link.color == color) return;
  if (depth_ == 0) {
    Step step;
    step.links.push_back({slot, link.color, color});
    link.color = color;
    WriteLink(link);
    Record(std::move(step));
    RunAll(link.watchers);
    return;
  }
  if (std::none_of(open_.links.begin(), open_.links.end(), [slot](const LinkChange& c) { return c.slot == slot; }))
    open_.links.push_back({slot, link.color, {}});
  link.color = color;
  WriteLink(link);
  RunAll(link.watchers);
}

// Keeps the latest colours for each item worn in this category, so Remembered can offer them when
// the item is chosen again.
void LookStore::RememberWorn(PartState& part) {
  if (!part.look.worn().empty()) part.remembered[part.look.worn()] = part.look.colors.value_or("");
}

// `from` stands for what the keys hold now. Each key is compared separately, and however many are
// written, the save is requested once.
void LookStore::WritePart(PartState& part, const PartLook& from, const PartLook& to) {
  Preferences& prefs = IoServices::Prefs();
  bool wrote = false;
  // A key of the wrong type is rewritten even when the look reads the same.
  if (from.item != to.item || (to.item && !prefs.HoldsString(part.selectedKey))) {
    WriteText(prefs, part.selectedKey, to.item);
    wrote = true;
  }
  if (from.colors != to.colors || (to.colors && !prefs.HoldsString(part.colorsKey))) {
    WriteText(prefs, part.colorsKey, to.colors);
    wrote = true;
  }
  if (from.oddEye != to.oddEye) {
    if (to.oddEye)
      prefs.SetInt(part.oddEyeKey, *to.oddEye);
    else
      prefs.DeleteKey(part.oddEyeKey);
    wrote = true;
  }
  if (wrote) Changed();
}

void LookStore::WriteLink(LinkState& link) {
  IoServices::Prefs().SetString(link.key, link.color);
  Changed();
}

// All values are set before the first watcher runs, so a watcher that looks at other slots sees
// the whole restored look and not a mixture.
void LookStore::PutBack(const Step& step, bool after) {
  for (const PartChange& change : step.parts) {
    PartState& state = parts_[change.slot];
    const PartLook& part = after ? change.after : change.before;
    WritePart(state, state.look, part);
    state.look = part;
    RememberWorn(state);
  }
  for (const LinkChange& change : step.links) {
    LinkState& link = links_[change.slot];
    link.color = after ? change.after : change.before;
    WriteLink(link);
  }
  // Links first: a part redrawn after them joins its link layers to the colours put back.
  for (const LinkChange& change : step.links) RunAll(links_[change.slot].watchers);
  for (const PartChange& change : step.parts) RunAll(parts_[change.slot].watchers);
  onRestored.Invoke();
}

// The cursor counts the steps in force. At 3, Undo lowers it to 2 and restores the `before` of
// history_[2]; Redo then applies that step's `after` and raises it to 3. Both do nothing while a
// step is open.
void LookStore::Undo() {
  if (!CanUndo() || depth_ > 0) return;
  --cursor_;
  PutBack(history_[cursor_], false);
  onHistoryChanged.Invoke();
}

void LookStore::Redo() {
  if (!CanRedo() || depth_ > 0) return;
  PutBack(history_[cursor_], true);
  ++cursor_;
  onHistoryChanged.Invoke();
}

// No value means nothing is remembered for the item, which differs from an item remembered with
// its colours.
std::optional<std::vector<std::string>> LookStore::Remembered(Slot slot, const std::string& item) const {
  const auto& known = parts_[slot].remembered;
  auto it = known.find(item);
  if (it == known.end()) return std::nullopt;
  return SplitColors(it->second);
}

void LookStore::Remember(Slot slot, const std::string& item, const std::vector<std::string>& colors) {
  parts_[slot].remembered[item] = JoinColors(colors);
}

void LookStore::Describe(Choices choices) { choices_.push_back(std::move(choices)); }

void LookStore::SetLocked(const std::string& title, bool locked) {
  if (locked == IsLocked(title)) return;
  if (locked)
    locked_.insert(title);
  else
    locked_.erase(title);
  onLocksChanged.Invoke();
}

// The result depends on the order of the dice calls: the same seed repeats a look only with the
// same choices, order, locks and colours. A locked category draws no numbers, so locking one
// shifts what later ones get.
void LookStore::Shuffle(const std::string& character, std::uint64_t seed, const Colors& colors) {
  Log::Info("Shuffle " + character + " with seed " + std::to_string(seed));
  LookDice dice(seed);
  const HarmonyScheme scheme = harmony::Pick(colors.drawable, dice);
  auto draw = [&] { return harmony::Draw(scheme, colors.drawable, dice); };
  // Gathers the whole shuffle into one step, so a single Undo reverses it. Watchers still run at
  // each change.
  BeginStep();
  for (const Choices& c : choices_) {
    if (c.character != character || IsLocked(c.title)) continue;
    if (c.part) {
      // Being bare counts as one more outcome when the item is removable: four items give n = 5,
      // and k = 4 takes the item off, as likely as any single item.
      const auto n = static_cast<std::uint32_t>(c.items.size() + (c.removable ? 1 : 0));
      if (n > 0) {
        const std::uint32_t k = dice.Below(n);
        if (k >= c.items.size()) {
          TakeOff(*c.part);
        } else {
          std::vector<std::string> paints(c.items[k].colorLayers);
          for (std::string& p : paints) p = draw();
          Wear(*c.part, c.items[k].name, paints);
        }
      }
    }
    for (Slot link : c.links) {
      // A missing or unknown palette name falls back to the harmony scheme. A palette that is
      // found but empty leaves the link's colour as it was.
      auto palette = c.linkPalette.empty() ? colors.palettes.end() : colors.palettes.find(c.linkPalette);
      std::string color;
      if (palette == colors.palettes.end())
        color = draw();
      else if (!palette->second.empty())
        color = palette->second[dice.Below(static_cast<std::uint32_t>(palette->second.size()))];
      if (!color.empty()) PaintLink(link, color);
    }
  }
  EndStep();
  onRestored.Invoke();
}

// The first change starts the delay and later ones join it without extending it, so a run of quick
// changes ends in one save.
void LookStore::Changed() {
  if (saveDue_) return;
  saveDue_ = true;
  StartRoutine(SaveLater());
}

Routine LookStore::SaveLater() {
  co_await WaitSeconds(kSaveDelay);
  // The flag is already down if a loss of focus saved in the meantime.
  if (saveDue_) SaveNow();
}

void LookStore::SaveNow() {
  // Lowered so that the next change can start a new delay.
  saveDue_ = false;
  if (GameControl* game = GameControl::Get()) game->SavePreferences();
}

void LookStore::OnApplicationFocus(bool hasFocus) {
  if (!hasFocus) SaveNow();
}

}  // namespace plumora
