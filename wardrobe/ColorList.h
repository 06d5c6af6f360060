#pragma once
// Colour lists as the category controls save them: the colour identifiers of
// an item's colour layers, in layer order, joined by "," (no spaces); the
// empty text for no colours.
//
// \threadsafety main thread only (random colours come from the palette service).

#include <cstddef>
#include <string>
#include <vector>

namespace plumora {

std::string JoinColors(const std::vector<std::string>& colors);
// "" gives no entries; a text without "," one entry.
std::vector<std::string> SplitColors(const std::string& text);
// A saved list matched to an item's `layerCount` colour layers by position:
// an entry that is not a valid identifier, and every missing entry, is a new
// random colour; extra entries are dropped.
std::vector<std::string> ColorsForLayers(const std::string& saved, std::size_t layerCount);

}  // namespace plumora
