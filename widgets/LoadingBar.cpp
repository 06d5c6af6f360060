#include "widgets/LoadingBar.h"

namespace plumora {

void LoadingBar::ProgressTitle(const std::string& text) {
  if (Text* label = loadDetail.get()) label->text = text;
}

void LoadingBar::UpdateProgress(float progress) {
  if (Slider* slider = bar.get()) slider->SetValue(progress);
}

void LoadingBar::ActiveBar(bool active) {
  if (Slider* slider = bar.get()) slider->object().SetActive(active);
}

}  // namespace plumora
