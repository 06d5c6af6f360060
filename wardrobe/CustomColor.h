#pragma once
// One four-tone colour: the base, shade, dark and light tones that a colour
// material feeds to the four-tone shader.
//
// Ownership: a plain value. \threadsafety none needed.

#include "engine/core/Math.h"

namespace plumora {

struct CustomColor {
  Color baseColor;   // "_BaseColor"
  Color shadeColor;  // "_ShadeColor"
  Color darkColor;   // "_DarkColor"
  Color lightColor;  // "_LightColor"
};

}  // namespace plumora
