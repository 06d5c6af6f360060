#pragma once
// The play scene's category controls: item, hair and eyebrow entries get an
// ItemControl, skin entries a SkinControl, eye entries an EyeControl, the
// background slots a BGControl each, linked colours a LinkColorControl.
//
// \threadsafety main thread only.

#include "stage/CategoryControls.h"

namespace plumora {

class WardrobeControls : public CategoryControls {
 public:
  EntryActions AddItemControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                              std::vector<std::string> linkedPaints, const std::string& title) override;
  EntryActions AddSkinControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom) override;
  EntryActions AddEyeControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                             const std::string& title) override;
  SlotActions AddBGControl(Object& target) override;
  Component* AddLinkColor(Object& target, const std::string& character, const std::string& link,
                          AssetRef<LinkColor> record) override;
};

}  // namespace plumora
