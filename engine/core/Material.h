#pragma once
// A material: which shader draws a picture, and its named colour properties.
// Plain data; the renderer turns it into GL state. The game asks for a new
// material per colour choice, so materials are cheap shared objects.
//
// Shaders: "Sprite" (the default: texture times tint) and "FourTone" (reads the
// picture's red channel as a tone and maps it through "_DarkColor" (0),
// "_ShadeColor" (1/3), "_BaseColor" (2/3) and "_LightColor" (1)).
//
// \threadsafety main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace plumora {

// The four tones of the four-tone shader, darkest first.
enum class Tone { Dark, Shade, Base, Light };

class Material {
 public:
  static constexpr const char* kSpriteShader = "Sprite";
  static constexpr const char* kFourToneShader = "FourTone";
  // The property names of the tones (in Tone order) and of a sprite material's tint.
  static constexpr const char* kToneNames[4] = {"_DarkColor", "_ShadeColor", "_BaseColor", "_LightColor"};
  static constexpr const char* kTintName = "_Color";

  explicit Material(std::string shader = kSpriteShader) : shader_(std::move(shader)) {}

  const std::string& shader() const { return shader_; }
  // The tones and the tint sit in fixed slots, so drawing reads them without
  // looking a name up; other names are kept in a map.
  void SetColor(std::string_view property, Color color) {
    if (Color* slot = Slot(property)) {
      *slot = color;
      set_ |= 1u << (slot - fixed_);
    } else {
      others_[std::string(property)] = color;
    }
    ++revision_;
  }
  void SetTone(Tone tone, Color color) { SetColor(kToneNames[static_cast<int>(tone)], color); }
  bool HasColor(std::string_view property) const {
    if (const Color* slot = Slot(property)) return (set_ >> (slot - fixed_)) & 1u;
    return others_.find(property) != others_.end();
  }
  // \returns the colour, or opaque white when the property was never set.
  Color GetColor(std::string_view property) const {
    if (const Color* slot = Slot(property)) return *slot;
    auto it = others_.find(property);
    return it == others_.end() ? Color{} : it->second;
  }
  // A tone (opaque white when never set).
  Color tone(Tone tone) const { return fixed_[static_cast<int>(tone)]; }
  // The tint, when one was set.
  bool hasTint() const { return (set_ >> kTint) & 1u; }
  Color tint() const { return fixed_[kTint]; }
  // Changes with every SetColor, so a renderer can cache uniforms.
  std::uint64_t revision() const { return revision_; }

 private:
  static constexpr int kTint = 4;
  static int SlotOf(std::string_view property) {
    for (int i = 0; i < 4; ++i)
      if (property == kToneNames[i]) return i;
    return property == kTintName ? kTint : -1;
  }
  Color* Slot(std::string_view property) {
    int i = SlotOf(property);
    return i < 0 ? nullptr : &fixed_[i];
  }
  const Color* Slot(std::string_view property) const {
    int i = SlotOf(property);
    return i < 0 ? nullptr : &fixed_[i];
  }

  std::string shader_;
  Color fixed_[5];      // the four tones, then the tint; opaque white until set
  unsigned set_ = 0;    // which of fixed_ were set
  std::map<std::string, Color, std::less<>> others_;
  std::uint64_t revision_ = 1;
};

using MaterialRef = std::shared_ptr<Material>;

}  // namespace plumora
