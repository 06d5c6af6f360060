/*
 * Compiles and links two GL programs that share one vertex shader and one set of attribute slots.
 * One multiplies the texture by a colour; the other uses the texture's red channel to blend
 * between four colours. Create and Destroy issue GL calls directly, so both need a current
 * context.
 */
#include "engine/render/GlPrograms.h"

#include "engine/core/Log.h"

namespace plumora {
namespace {

// uTransform scales by xy, then offsets by zw, into clip space: with scale 0.01 and offset -1,
// position 0 lands at -1 and 200 at 1.
const char* kVertex = R"(#version 100
attribute vec2 aPosition;
attribute vec2 aUv;
attribute vec4 aColor;
attribute vec4 aDark;
attribute vec4 aShade;
attribute vec4 aBase;
attribute vec4 aLight;
uniform vec4 uTransform;
varying vec2 vUv;
varying vec4 vColor;
varying vec4 vDark;
varying vec4 vShade;
varying vec4 vBase;
varying vec4 vLight;
void main() {
  vUv = aUv;
  vColor = aColor;
  vDark = aDark;
  vShade = aShade;
  vBase = aBase;
  vLight = aLight;
  gl_Position = vec4(aPosition * uTransform.xy + uTransform.zw, 0.0, 1.0);
}
)";

const char* kSpriteFragment = R"(#version 100
precision mediump float;
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
void main() {
  gl_FragColor = texture2D(uTexture, vUv) * vColor;
}
)";

// Tone v: 0 dark, 1/3 shade, 2/3 base, 1 light, linear between.
const char* kFourToneFragment = R"(#version 100
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
varying vec4 vDark;
varying vec4 vShade;
varying vec4 vBase;
varying vec4 vLight;
void main() {
  vec4 t = texture2D(uTexture, vUv);
  float v = clamp(t.r, 0.0, 1.0) * 3.0;
  vec3 c;
  if (v < 1.0) {
    c = mix(vDark.rgb, vShade.rgb, v);
  } else if (v < 2.0) {
    c = mix(vShade.rgb, vBase.rgb, v - 1.0);
  } else {
    c = mix(vBase.rgb, vLight.rgb, v - 2.0);
  }
  gl_FragColor = vec4(c, t.a * vBase.a) * vColor;
}
)";

// Returns 0 on failure, after logging the compiler's message, and leaves no shader object behind.
// The caller owns a shader that is returned.
GLuint Compile(GLenum type, const char* source, const std::string& name) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetShaderInfoLog(s, sizeof info, nullptr, info);
    Log::Error("shader " + name + " does not compile: " + info);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

// Writes to `program` only after a successful link, so a failure leaves it as it was.
bool GlPrograms::Build(GlProgram& program, const char* fragment, const std::string& name) {
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, name);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
  // Both stages are compiled before this check, so one run logs the errors of both; whichever
  // succeeded must still be deleted.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Attribute slots take effect at link time, so they must be bound before glLinkProgram.
  glBindAttribLocation(p, kPosition, "aPosition");
  glBindAttribLocation(p, kUv, "aUv");
  glBindAttribLocation(p, kColor, "aColor");
  glBindAttribLocation(p, kDark, "aDark");
  glBindAttribLocation(p, kShade, "aShade");
  glBindAttribLocation(p, kBase, "aBase");
  glBindAttribLocation(p, kLight, "aLight");
  glLinkProgram(p);
  // GL keeps attached shaders alive until the program goes, so dropping these handles now leaves
  // nothing extra to track.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetProgramInfoLog(p, sizeof info, nullptr, info);
    Log::Error("shader " + name + " does not link: " + info);
    glDeleteProgram(p);
    return false;
  }
  program.id = p;
  program.transform = glGetUniformLocation(p, "uTransform");
  program.texture = glGetUniformLocation(p, "uTexture");
  // glUniform1i writes to the program in use, hence the switch; this one stays in use afterwards.
  // The sampler reads texture unit 0.
  glUseProgram(p);
  glUniform1i(program.texture, 0);
  return true;
}

bool GlPrograms::Create() {
  // Stops at the first failure; if only the second build fails, sprite_ keeps its program until
  // Destroy.
  return Build(sprite_, kSpriteFragment, "Sprite") && Build(fourTone_, kFourToneFragment, "FourTone");
}

void GlPrograms::Destroy() {
  if (sprite_.id) glDeleteProgram(sprite_.id);
  if (fourTone_.id) glDeleteProgram(fourTone_.id);
  // Clearing the ids keeps a repeated call from deleting them again.
  sprite_ = fourTone_ = {};
}

}  // namespace plumora
