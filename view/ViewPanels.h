#pragma once
// Builders of the view's interface trees, for the scene builders: the capture
// panel, the zoom slider, the house advertisements' full-screen card and
// banner strip. Each returns its root object (or the widget that drives it);
// sizes are canvas units, placed with the layout vocabulary (widgets/Layout.h). Objects the player presses are named after their
// role: "Save", "Share", "Close", "Zoom", "ZoomIn", "ZoomOut",
// "AdClose".
//
// Ownership: the objects belong to `parent`.
// \threadsafety main thread only.

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/services/HouseAdLayer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace plumora {

// The capture panel, stretched over `parent`, hidden: "CapturePanel" dims
// the stage and takes the pointer; a white "Frame" holds the picture
// ("Picture", a RawImage 720 x 900 in 800 x 1000 proportions); under it a row
// of "Save", "Share" and "Close" buttons and the "Transparent" toggle (their
// clicks are left to the caller).
struct CapturePanel {
  Object* panel = nullptr;
  RawImage* picture = nullptr;
  Button* save = nullptr;
  Button* share = nullptr;
  Button* close = nullptr;
  Button* transparent = nullptr;  // "Transparent": a toggle; its check "TransparentOn" shows while on
  Object* transparentOn = nullptr;
};
CapturePanel BuildCapturePanel(World& world, Object* parent);

// The vertical zoom slider "Zoom" (0..1, bottom to top: zoomed in at the
// bottom) with its track, fill and handle, filling `parent` (the place the
// scene keeps for it), between the buttons "ZoomOut" ("−", above it) and
// "ZoomIn" ("+", below it). The bindings are left to the caller.
struct ZoomControls {
  Slider* slider = nullptr;
  Button* zoomIn = nullptr;
  Button* zoomOut = nullptr;
};
ZoomControls BuildZoomSlider(World& world, Object* parent);

// The camera button "Camera" filling `parent`: a little camera drawn on a
// glass face. Its click is left to the caller.
Button* BuildCameraButton(World& world, Object* parent);

// The full-screen house advertisement "HouseAd" stretched over `parent`: a
// backdrop taking the pointer and, between the theme's top bar and banner
// strip, a header row with the "AdMark" and the close button "AdClose" (runs
// `closed`, then the advertisement removes itself) over the card "AdCard"
// with the stage's title picture and cover (pressing it runs `clicked`).
Object* BuildHouseAd(World& world, Object* parent, const HouseAdCard& card, Action clicked, Action closed);

// The banner strip "Banner" (the full width, 150 high) along the bottom of
// `parent`: the stage's cover, its title picture and an "Ad" mark.
Object* BuildBannerStrip(World& world, Object* parent, const HouseAdCard& card);

}  // namespace plumora
