#pragma once
// Dresses a character's eyes (an eye entry of its menu). Works like an item
// category (see ItemControl) with these differences: the eye parts follow
// fixed linked colours (eye liner, eye ball, eye white, and for odd eyes a
// second eye ball and eye white for the right eye), the category always
// wears an item, and there is neither a take-off nor a random-colour button.
//
// Odd eyes: the odd-eye tab after the eye entry lists two buttons, on and
// off. With odd eyes on, the right eye's "ballR" and "whiteR" layers follow
// "subeyeball" and "subwhiteeye" instead of "eyeball" and "whiteeye", and
// their paint slots are offered too. The flag is part of the look
// (stage + "_" + title + "_oddEye", 1 or 0), so a returning player finds
// the odd eyes as they left them.
//
// A link layer named "skin" (an eyelid) is drawn on the character in the
// skin colour but left off the item button.
//
// Ownership: a component on its category object (made by the character
// menu); `character` is weak; actions handed out hold handles.
// \threadsafety main thread only; bundle completions arrive on it too.

#include <memory>
#include <string>
#include <vector>

#include "engine/io/AssetRef.h"
#include "records/CustomItem.h"
#include "records/Item.h"
#include "stage/CharacterMenu.h"
#include "wardrobe/DressControl.h"

namespace plumora {

class Bundle;
class LinkColorControl;

// `selected` is always an item once made (the default when nothing valid is saved).
class EyeControl : public CategoryBundleControl<EyeControl> {
 public:
  // Odd eyes as drawn (the look's flag).
  bool isOddEye = false;
  std::vector<std::string> linkPaints;  // the five eye colours, in paint-slot order (set by CreateItem)

  // Restores the saved eyes, colours and odd-eye flag (repairing and writing
  // back what is missing or bad) and dresses them.
  void CreateItem(CharacterMenu* characterMenu, AssetRef<CustomItem> customSetting, const std::string& customTitle);
  // The odd-eye tab's list: the "on" and "off" buttons, the current one selected.
  void ShowOddEyeList();
  // Switches odd eyes; nothing happens (and nothing is written) when already so.
  void ActiveOddEye(bool on);
  // The stage reset: the default eyes again; odd eyes stay as they are.
  void CallReset();

  // The linked colour a link layer named `layer` follows (compared as
  // written: "ballR" and "whiteR" switch with odd eyes; other names are
  // linked colours themselves).
  static std::string LinkName(const std::string& layer, bool oddEye);

 protected:
  const std::vector<Item>& Items() const override;
  const Item* DefaultItem() const override;
  LinkColorControl* LinkOfLayer(const std::string& layer) const override;
  bool ButtonShowsLink(const Layer& layer) const override;
  std::vector<std::string> SlotLinks() const override;
  bool OffersRandomColor() const override { return false; }
  void ShowDetails(const PartLook& part) override;

 private:
  friend class CategoryBundleControl<EyeControl>;  // lists through CreateItemList
  void CreateItemList(std::shared_ptr<Bundle> asset);
  LinkColorControl* Link(const std::string& name) const;

  AssetRef<CustomItem> custom_;
};

}  // namespace plumora
