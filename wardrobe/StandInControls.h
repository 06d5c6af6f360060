#pragma once
// Stand-ins for the category and linked-colour controls, until the wardrobe's
// own controls replace them: each entry draws its default item on the stage
// (outline and colour layers in the default sprite material) and lists its
// items as plain item buttons; nothing is coloured, chosen or saved, and no
// reset action is left.
//
// \threadsafety main thread only.

#include "stage/CategoryControls.h"

namespace plumora {

class StandInControls : public CategoryControls {
 public:
  EntryActions AddItemControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                              std::vector<std::string> linkedPaints, const std::string& title) override;
  EntryActions AddSkinControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom) override;
  EntryActions AddEyeControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                             const std::string& title) override;
  SlotActions AddBGControl(Object& target) override;
  Component* AddLinkColor(Object& target, const std::string& key, AssetRef<LinkColor> record) override;
};

}  // namespace plumora
