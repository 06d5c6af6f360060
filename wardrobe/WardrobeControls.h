#pragma once
// The play scene's category controls: item, hair and eyebrow entries get an
// ItemControl, skin entries a SkinControl, linked colours a
// LinkColorControl. Eye entries and the background slots keep their simple
// controls (StandInControls) for now.
//
// \threadsafety main thread only.

#include "wardrobe/StandInControls.h"

namespace plumora {

class WardrobeControls : public StandInControls {
 public:
  EntryActions AddItemControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom,
                              std::vector<std::string> linkedPaints, const std::string& title) override;
  EntryActions AddSkinControl(Object& target, CharacterMenu& menu, AssetRef<CustomItem> custom) override;
  Component* AddLinkColor(Object& target, const std::string& key, AssetRef<LinkColor> record) override;
};

}  // namespace plumora
