#pragma once
// A progress bar with a line of detail text, for the start-up downloads and
// the stage download screen. Callers own the texts; percentages are written
// as progress x 100 with two decimals followed by "%".
//
// The whole object (bar and detail line) is shown or hidden by its owner;
// ActiveBar shows or hides the slider alone.
//
// Ownership: a component; `bar` and `loadDetail` are weak references, set in the scene.
// \threadsafety main thread only.

#include <string>

#include "engine/core/Handle.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace plumora {

class FitToText;

class LoadingBar : public Component {
 public:
  Handle<Slider> bar;        // range 0..1
  Handle<Text> loadDetail;   // what is being checked or downloaded
  // Fits a notice to the detail line's rectangle; set in the scene.
  Handle<FitToText> detailFit;

  // The detail line, at the line's own size.
  void ProgressTitle(const std::string& text);
  // A sentence in place of the detail line (why the downloads stopped),
  // its font made smaller, and wrapped, until it fits the line's rectangle
  // on the narrowest screen. The next ProgressTitle brings the line's own
  // size back.
  void ProgressNotice(const std::string& text);
  // The bar's value (0..1); the detail line is left as it is.
  void UpdateProgress(float progress);
  // Shows or hides the slider's object.
  void ActiveBar(bool active);

 private:
  // The line's own look while a notice is shown.
  bool noticeShown_ = false;
  float lineSize_ = 0;
  bool lineWrap_ = false;
};

}  // namespace plumora
