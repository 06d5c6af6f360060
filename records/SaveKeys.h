#pragma once
// Every key the game keeps in the preferences store, in one place: one
// function per key. Every part that reads or writes a key builds it here.
//
//   stage    the current stage name as GameControl holds it (currentStage)
//   stagelc  a stage name lower-cased
//   title    a category entry's title, exactly as written
//   slot     "bgasset", "propasset" or "effectasset"

#include <string>
#include <string_view>

namespace plumora::SaveKeys {

// The first-run marker (integer 0): when missing, the saved state and the
// bundle cache are wiped.
inline constexpr std::string_view kFirstRunMarker = "plumora4";

// Integer: the catalogue version of the stage's cover bundle last downloaded.
std::string CoverVersion(std::string_view stagelc);
// Text: the player-made cover (PNG as standard Base64).
std::string PlayerCover(std::string_view stagelc);
// Integer flag: the stage is a favourite.
std::string Favourite(std::string_view stagelc);
// Integer: the content version for which all the stage's bundles were complete.
std::string StageVersion(std::string_view stagelc);
// Integer 0: the stage has been played before.
std::string PlayedBefore(std::string_view stage);
// Text: one colour identifier of a character's linked colour.
std::string LinkColour(std::string_view stage, std::string_view character, std::string_view link);
// Text: the worn item of a category.
std::string Selected(std::string_view stage, std::string_view title);
// Text: the colour list of a category's worn item.
std::string Colours(std::string_view stage, std::string_view title);
// Integer flag: odd eyes on (written, never read).
std::string OddEye(std::string_view stage, std::string_view title);
// Background slots use the category forms with the slot name as the title.
inline std::string SlotSelected(std::string_view stage, std::string_view slot) { return Selected(stage, slot); }
inline std::string SlotColours(std::string_view stage, std::string_view slot) { return Colours(stage, slot); }

// Bundle names and paths below the content server's base address.
std::string CoverBundle(std::string_view stagelc);          // stagelc + "_cover"
std::string StageBundlePath(std::string_view stagelc, std::string_view bundle);  // stagelc + "/" + bundle

}  // namespace plumora::SaveKeys
