// The stage download screen: it covers the play area (the top bar stays on
// top, so Home still leads back) until the stage is built.

#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

using namespace scene_art;

void BuildDownloadScreen(World& world, Object* canvas, UpdateStage& screen) {
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* panel = BuildBox(world, canvas, "EnterPanel");
  panel->GetComponent<RectTransform>()->Stretch(0, kBanner, 0, 0);
  // Takes the pointer: nothing behind the screen reacts while it is shown.
  FillImage(world, panel, "Backdrop", Gradient(Colours().skyTop, Colours().skyBottom));

  Object* title = BuildBox(world, panel, "Title");
  title->GetComponent<RectTransform>()->Place({0.5f, 1}, {900, 300}, {0, -(kTopBar + 170)});
  UiImage* titleImage = AddRoundedImage(title, Color{1, 1, 1, 1}, 0, false);
  titleImage->preserveAspect = true;

  Text* check = Label(world, panel, "CheckText", "Checking for new content\xE2\x80\xA6", 52, {0.5f, 0.5f}, {900, 100},
                      {0, 120});

  Object* offer = BuildBox(world, panel, "DownloadPanel");
  offer->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, {860, 520}, {0, 20});
  AddRoundedImage(offer, theme.card, 48, true);
  Label(world, offer, "Message", "New outfits are waiting for this stage.\nDownload them to start dressing up.", 48,
        {0.5f, 1}, {760, 220}, {0, -60})
      ->wrap = true;
  Button* download = BuildTextButton(world, offer, "Download", "Download", {600, 160}, theme.accent);
  download->object().GetComponent<RectTransform>()->Place({0.5f, 0}, {600, 160}, {0, 70});
  Text* label = download->object().Find("Label")->GetComponent<Text>();
  label->fontSize = 64;
  label->color = Color{1, 1, 1, 1};
  offer->SetActive(false);

  LoadingBar* bar = BuildLoadingBar(world, panel);
  bar->object().GetComponent<RectTransform>()->SetAnchoredPosition({0, -380});
  bar->object().SetActive(false);

  screen.title = Handle<UiImage>(titleImage);
  screen.enterPanel = panel->handle();
  screen.loadingBar = Handle<LoadingBar>(bar);
  screen.downloadPanel = offer->handle();
  screen.checkText = Handle<Text>(check);
  screen.downloadButton = Handle<Button>(download);
  screen.buttonText = Handle<Text>(label);
}

}  // namespace plumora::play_scene
