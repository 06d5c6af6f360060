#pragma once
// The game's one theme: every colour and standard size the scenes and the
// widget builders use. Soft pastels on a plum ink; sizes in canvas units.
//
// \threadsafety main thread only (a constant after first use).

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace plumora {

// How a label looks.
struct TextStyle {
  float size = 48;
  bool bold = false;
  Color color = Color::FromBytes(0x3b, 0x2a, 0x3f);
  TextAlign align = TextAlign::Center;
  bool wrap = true;

  TextStyle Bold() const {
    TextStyle s = *this;
    s.bold = true;
    return s;
  }
  TextStyle Sized(float points) const {
    TextStyle s = *this;
    s.size = points;
    return s;
  }
  TextStyle Coloured(Color c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
  }
  TextStyle Aligned(TextAlign a) const {
    TextStyle s = *this;
    s.align = a;
    return s;
  }
  TextStyle OneLine() const {
    TextStyle s = *this;
    s.wrap = false;
    return s;
  }
  TextStyle Wrapped() const {
    TextStyle s = *this;
    s.wrap = true;
    return s;
  }
};

struct Theme {
  // --- colours ---
  Color ink = Color::FromBytes(0x3b, 0x2a, 0x3f);          // text and outlines: dark plum
  Color inkSoft = Color::FromBytes(0x7a, 0x5c, 0x80);      // secondary lines (tagline, hints)
  Color white = Color::FromBytes(0xff, 0xff, 0xff);
  Color skyTop = Color::FromBytes(0xff, 0xe4, 0xef);       // screen background gradient
  Color skyBottom = Color::FromBytes(0xe6, 0xe0, 0xff);
  Color cover = Color::FromBytes(0xfb, 0xd3, 0xe4);        // transition cover, top of its gradient
  Color glass = Color::FromBytes(0xff, 0xff, 0xff, 0xe6);  // buttons laid over the background
  Color haze = Color::FromBytes(0xff, 0xff, 0xff, 0x96);   // cards laid over the background
  Color dim = Color::FromBytes(0x3b, 0x2a, 0x3f, 0x73);    // behind a dialog or a panel
  Color card = Color::FromBytes(0xff, 0xf8, 0xfb);         // dialog and panel cards
  Color affirm = Color::FromBytes(0xf7, 0xb8, 0xd2);       // yes, retry, continue, OK, play
  Color negate = Color::FromBytes(0xd9, 0xd2, 0xf2);       // no, close
  Color tabNormal = Color::FromBytes(0xff, 0xf1, 0xf6);    // tabs and chips
  Color tabHover = Color::FromBytes(0xff, 0xe1, 0xec);
  Color tabSelected = Color::FromBytes(0xf9, 0xb9, 0xd3);
  Color accent = Color::FromBytes(0xe7, 0x6f, 0xa0);       // selection mark, hearts, the play button
  Color track = Color::FromBytes(0xf3, 0xe6, 0xee);        // loading bar background, empty picture frames
  Color fill = Color::FromBytes(0xf7, 0xa9, 0xc8);         // loading bar fill
  Color scrollIdle = Color::FromBytes(0xe8, 0xe0, 0xf5);

  // --- sizes ---
  float margin = 36;        // from a screen edge to what sits along it
  float gap = 20;           // between stacked elements
  float touch = 124;        // the smallest side of anything pressed
  float bannerSpace = 150;  // kept free at the bottom for the banner
  float topBar = 170;       // a scene's top bar, along the top edge
  float cardRadius = 48;

  // --- text ---
  TextStyle body{};                                   // 48
  TextStyle caption{.size = 44};                      // detail lines
  TextStyle button{.size = 48, .bold = true};         // button labels
  TextStyle heading{.size = 76, .bold = true, .wrap = false};
  TextStyle display{.size = 150, .bold = true, .wrap = false};  // the logo's name
};

const Theme& DefaultTheme();

}  // namespace plumora
