#pragma once
// The two shader programs (GLSL #version 100): "Sprite" (picture times tint)
// and "FourTone" (the picture's red channel as a tone through four stops). Both
// read the same vertex layout (SpriteBatch's), so switching material never
// changes the vertex format; the four tones travel per vertex so sprites with
// different colour materials still batch.
//
// \threadsafety main thread, context current.

#include <GLES2/gl2.h>

#include <string>

namespace plumora {

enum class ProgramKind { Sprite, FourTone };

struct GlProgram {
  GLuint id = 0;
  GLint transform = -1;  // vec4: clip = position * xy + zw
  GLint texture = -1;
};

class GlPrograms {
 public:
  // \returns false (and logs why) when a program does not compile or link.
  bool Create();
  void Destroy();
  const GlProgram& Get(ProgramKind kind) const { return kind == ProgramKind::Sprite ? sprite_ : fourTone_; }

  // Attribute locations, bound before linking.
  static constexpr GLuint kPosition = 0, kUv = 1, kColor = 2, kDark = 3, kShade = 4, kBase = 5, kLight = 6;

 private:
  bool Build(GlProgram& program, const char* fragment, const std::string& name);
  GlProgram sprite_, fourTone_;
};

}  // namespace plumora
