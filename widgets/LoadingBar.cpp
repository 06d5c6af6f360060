/*
 * Shows either a plain line or a fitted notice in the one label, saving the line's look at the
 * first notice for the next title to restore.
 */
#include "widgets/LoadingBar.h"

#include "widgets/FitToText.h"

namespace plumora {

void LoadingBar::ProgressTitle(const std::string& text) {
  Text* label = loadDetail.get();
  if (!label) return;
  if (noticeShown_) {
    label->fontSize = lineSize_;
    label->wrap = lineWrap_;
    noticeShown_ = false;
  }
  label->text = text;
}

void LoadingBar::ProgressNotice(const std::string& text) {
  Text* label = loadDetail.get();
  if (!label) return;
  // A second notice in a row skips the save, since the label may already hold the shrunken size.
  if (!noticeShown_) {
    lineSize_ = label->fontSize;
    lineWrap_ = label->wrap;
    noticeShown_ = true;
  }
  if (FitToText* fit = detailFit.get()) {
    fit->fontSize = lineSize_;
    fit->SetText(text);
  } else {
    label->text = text;
  }
}

void LoadingBar::UpdateProgress(float progress) {
  if (Slider* slider = bar.get()) slider->SetValue(progress);
}

void LoadingBar::ActiveBar(bool active) {
  if (Slider* slider = bar.get()) slider->object().SetActive(active);
}

}  // namespace plumora
