#pragma once
// The note popup's template: the record "Note" of the catalogue bundle. The
// scene builds the popup from it (a panel with the title, the text, one button
// per link and a close button), so its look and its links are content.

#include <string>
#include <string_view>
#include <vector>

#include "engine/io/RecordReader.h"
#include "engine/io/Sprite.h"

namespace plumora {

struct NoteLink {
  std::string label;  // the button's text
  std::string url;    // opened by the system (http/https only)
  SpriteRef icon;     // the button's picture; may be empty

  void Read(RecordReader& r);
};

struct NoteSetting {
  static constexpr std::string_view kTypeName = "NoteSetting";
  static constexpr std::string_view kRecordName = "Note";

  std::string name;
  std::string title;
  std::string text;         // the body; line feeds break lines
  SpriteRef background;     // the panel's picture; may be empty
  SpriteRef closeIcon;      // the close button's picture; may be empty
  std::vector<NoteLink> links;

  void Read(RecordReader& r);
};

}  // namespace plumora
