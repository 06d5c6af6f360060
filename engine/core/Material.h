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

#include "engine/core/Math.h"

namespace plumora {

class Material {
 public:
  static constexpr const char* kSpriteShader = "Sprite";
  static constexpr const char* kFourToneShader = "FourTone";

  explicit Material(std::string shader = kSpriteShader) : shader_(std::move(shader)) {}

  const std::string& shader() const { return shader_; }
  void SetColor(const std::string& property, Color color) {
    colors_[property] = color;
    ++revision_;
  }
  bool HasColor(const std::string& property) const { return colors_.count(property) > 0; }
  // \returns the colour, or opaque white when the property was never set.
  Color GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color{} : it->second;
  }
  const std::map<std::string, Color>& colors() const { return colors_; }
  // Changes with every SetColor, so a renderer can cache uniforms.
  std::uint64_t revision() const { return revision_; }

 private:
  std::string shader_;
  std::map<std::string, Color> colors_;
  std::uint64_t revision_ = 1;
};

using MaterialRef = std::shared_ptr<Material>;

}  // namespace plumora
