#pragma once
// The names of the game's three scenes. The scene flow switches between them
// by name; scenes/ registers a builder under each.

namespace plumora {

inline constexpr const char* kStartScene = "Start";
inline constexpr const char* kMainMenuScene = "MainMenu";
inline constexpr const char* kPlayScene = "PlayScene";

}  // namespace plumora
