/*
 * Both functions test single bytes against one ASCII set, so a two-byte UTF-8 letter vanishes in
 * one and becomes "__" in the other.
 */
#include "engine/services/FileNames.h"

namespace plumora {
namespace {

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string KeepNameCharacters(std::string_view text) {
  std::string out;
  for (char c : text)
    if (NameCharacter(c)) out += c;
  return out;
}

std::string SafeFileName(std::string_view name) {
  std::string out;
  bool leading = true;
  for (char c : name) {
    // Only the first character counts as leading: ".." gives "_.", "a.png" stays.
    bool keep = NameCharacter(c) || (c == '.' && !leading);
    out += keep ? c : '_';
    leading = false;
  }
  if (out.empty()) out = "_";
  return out;
}

}  // namespace plumora
