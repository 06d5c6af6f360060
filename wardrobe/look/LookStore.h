#pragma once
// The one home of what the player made on the current stage, and the only
// code that writes its saved keys (the key texts and value forms of
// records/SaveKeys.h; players' files hold them).
//
// The category controls are its views. While the stage is built each view
// reads its part (Read*), works out what it will show from its own rules (a
// default item, a removable category, colours for every layer) and settles
// it (Settle*): repairs are written back, nothing is recorded as a step.
// From then on a player's action is a command (Wear, TakeOff, PaintLayer,
// PaintLink, SetOddEye, RandomColors, or any other change of a part). The
// store writes the keys that changed, tells every view watching that part,
// and records the action as one undo step. Several commands between
// BeginStep and EndStep (a reset, which runs over many frames) are one step.
//
// Undo and Redo put a whole earlier look back: the keys as they were (a key
// that did not exist is deleted again) and every changed part redrawn by its
// views; then onRestored tells the panels to show the look afresh. The
// history lives in memory only and keeps the last kHistory steps.
//
// Saving: the store reaches the device a short, fixed time after the first
// unsaved change (one write per burst of taps), when the game loses focus or
// goes to the background, besides the game's own save moments; a game killed
// a second after a tap keeps that tap.
//
// Ownership: a component of the play scene; `Instance` while it lives. The
// watchers are actions bound to their views' handles, so a view that is gone
// is skipped.
// \threadsafety main thread only.

#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneSingleton.h"
#include "wardrobe/look/Harmony.h"
#include "wardrobe/look/StageLook.h"

namespace plumora {

class LookStore : public SceneSingleton<LookStore> {
 public:
  // Undo keeps at least this many steps of a visit.
  static constexpr std::size_t kHistory = 200;
  // Seconds from the first unsaved change to the write.
  static constexpr double kSaveDelay = 1.0;
  // A part or linked colour once read: views keep it to send their commands.
  using Slot = std::size_t;

  // Undo or Redo became possible or impossible.
  Event onHistoryChanged;
  // An undo or redo has put a look back and its views have redrawn.
  Event onRestored;

  // The whole look as it stands (made on demand).
  StageLook look() const;
  // The part of a title or slot (all keys missing when never read).
  const PartLook& Part(const std::string& title) const;
  const PartLook& Part(Slot part) const { return parts_[part].look; }
  // The colour of a linked colour's slot.
  const std::string& Link(Slot link) const { return links_[link].color; }

  // --- building: reading and settling the saved keys, no steps ---
  // The part's slot (made on first use); its keys as they are saved now.
  Slot PartSlot(const std::string& title);
  PartLook ReadPart(Slot part);
  Slot LinkSlot(const LinkId& link);
  std::optional<std::string> ReadLink(Slot link);
  // Takes `part` as the part's look, writing the keys that differ from what
  // is saved (a field left unset keeps what is saved).
  void SettlePart(Slot slot, const PartLook& part);
  void SettleLink(Slot link, const std::string& color);
  // `changed` runs whenever the part (or linked colour) changes after it was settled.
  void WatchPart(Slot part, Action changed);
  void WatchLink(Slot link, Action changed);

  // --- commands: one step each unless inside BeginStep / EndStep ---
  // Wears `item` in `colors` (its colour layers' identifiers); "" takes off.
  void Wear(Slot part, const std::string& item, const std::vector<std::string>& colors);
  // Nothing worn: the item and its colours become "".
  void TakeOff(Slot part);
  // Colour layer `layer` of the worn item; nothing when it has no such layer.
  void PaintLayer(Slot part, std::size_t layer, const std::string& color);
  // All colour layers of the worn item at once (the random-colour button).
  void PaintLayers(Slot part, const std::vector<std::string>& colors);
  void PaintLink(Slot link, const std::string& color);
  // Writes the flag only when it changes.
  void SetOddEye(Slot part, bool on);
  // Any change of a part at once (a shuffle, a code).
  void ChangePart(Slot part, PartLook look);

  void BeginStep();
  void EndStep();

  bool CanUndo() const { return cursor_ > 0; }
  bool CanRedo() const { return cursor_ < history_.size(); }
  void Undo();
  void Redo();

  // The colours an item was last shown in this visit (worn or listed), if it was.
  std::optional<std::vector<std::string>> Remembered(Slot part, const std::string& item) const;
  void Remember(Slot part, const std::string& item, const std::vector<std::string>& colors);

  // --- shuffling ---
  struct ItemChoice {
    std::string name;
    std::size_t colorLayers = 0;
  };
  // What a shuffle may do with one category of a character's menu.
  struct Choices {
    std::string character;  // the menu's name (the character record's, "BG" for the background)
    std::string title;      // the category's title: its lock goes by it
    std::optional<Slot> part;  // none: a category of linked colours alone (the skin)
    std::vector<ItemChoice> items;
    bool removable = false;
    std::vector<Slot> links;  // linked colours painted with the category
    std::string linkPalette;  // when set, `links` take any colour of this palette instead
  };
  // The colours a shuffle draws from.
  struct Colors {
    std::vector<DrawableColor> drawable;
    std::map<std::string, std::vector<std::string>> palettes;  // each palette's drawable identifiers
  };
  // Told while the stage is built, in menu order.
  void Describe(Choices choices);
  const std::vector<Choices>& choices() const { return choices_; }
  // A locked category keeps its item and colours through shuffles.
  void SetLocked(const std::string& title, bool locked);
  bool IsLocked(const std::string& title) const { return locked_.count(title) > 0; }
  Event onLocksChanged;
  // Dresses every unlocked category of the character at random (a removable
  // one may come out empty) and paints it in one scheme of colours, all from
  // `seed`: one step. The same seed, content and locks give the same look.
  void Shuffle(const std::string& character, std::uint64_t seed, const Colors& colors);

  // Writes the preferences store to the device now (the game's atomic save).
  void SaveNow();

  void OnApplicationFocus(bool hasFocus) override;

 private:
  struct PartState {
    std::string title;
    PartLook look;
    std::string selectedKey, colorsKey, oddEyeKey;
    std::deque<Action> watchers;  // a deque: a view told of a change may watch more
    std::map<std::string, std::string, std::less<>> remembered;  // colour list texts by item name
  };
  struct LinkState {
    LinkId id;
    std::string color;
    std::string key;
    std::deque<Action> watchers;
  };
  // A step holds only what it changed: those parts and links as they were
  // before it and as it left them.
  struct PartChange {
    Slot slot;
    PartLook before, after;
  };
  struct LinkChange {
    Slot slot;
    std::string before, after;
  };
  struct Step {
    std::vector<PartChange> parts;
    std::vector<LinkChange> links;
  };

  void ChangeLink(Slot link, const std::string& color);
  // Writes the keys of the part that differ between the two looks of it.
  void WritePart(PartState& part, const PartLook& from, const PartLook& to);
  void WriteLink(LinkState& link);
  void RememberWorn(PartState& part);
  void PutBack(const Step& step, bool after);
  // Drops what could be redone and keeps `step` as the newest.
  void Record(Step step);
  void Changed();
  Routine SaveLater();

  // Deques: slots stay where they are as more are made.
  std::deque<PartState> parts_;
  std::deque<LinkState> links_;
  std::map<std::string, Slot, std::less<>> partSlots_;
  std::map<LinkId, Slot> linkSlots_;

  std::deque<Step> history_;
  std::size_t cursor_ = 0;  // steps before it are done; from it on they are undone
  int depth_ = 0;
  Step open_;  // the step under way: each part and link as it was when first touched
  bool saveDue_ = false;
  std::vector<Choices> choices_;
  std::set<std::string, std::less<>> locked_;
};

}  // namespace plumora
