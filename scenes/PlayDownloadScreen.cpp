// The stage download screen: it covers the play area (the top bar stays on
// top, so Home still leads back) until the stage is built.

#include "engine/ui/RectTransform.h"
#include "scenes/PlayPanels.h"
#include "scenes/SceneArt.h"
#include "widgets/Layout.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora::play_scene {

using namespace scene_art;

void BuildDownloadScreen(World& world, Object* canvas, UpdateStage& screen) {
  const Theme& t = DefaultTheme();
  Object* panel = Panel(world, canvas, "EnterPanel", Place::Fill({0, kBanner, 0, 0}));
  // Takes the pointer: nothing behind the screen reacts while it is shown.
  FillImage(world, panel, "Backdrop", Gradient(t.skyTop, t.skyBottom));

  // The landscape canvas (kLandscapeCanvasHeight) has no room above the
  // centred offer: the title hangs just under the top bar, the offer lower.
  const bool low = RectTransform::CanvasSize().y < RectTransform::kReferenceSize.y;
  UiImage* titleImage =
      Picture(Panel(world, panel, "Title", Place::At(Anchor::Top, {900, 300}, {0, t.topBar + (low ? 10 : 170)})));

  Text* check = Label(world, panel, "CheckText", "Checking for new content\xE2\x80\xA6", t.body.Sized(52),
                      Place::At(Anchor::Centre, {900, 100}, {0, 120}));

  // The offer: the message, then the download button, which the loading bar
  // takes the place of once pressed.
  Object* offer = Column(world, panel, "DownloadPanel", Place::At(Anchor::Centre, {860, 0}, {0, low ? -130.f : 0.f}),
                         {.gap = 50, .padding = Insets::All(60), .fit = true});
  Card(offer, t.card, t.cardRadius, true);
  TextBlock(world, offer, "Message", "New outfits are waiting for this stage.\nDownload them to start dressing up.",
            t.body.Wrapped(), 740);
  Object* action = Panel(world, offer, "Action", Place::Flow({740, 160}));
  Button* download = PillButton(world, action, "Download", "Download", Place::At(Anchor::Centre, {600, 160}), t.accent,
                                t.button.Sized(64).Coloured(t.white));
  Text* label = download->object().Find("Label")->GetComponent<Text>();
  LoadingBar* bar = BuildLoadingBar(world, action);
  bar->object().SetActive(false);
  offer->SetActive(false);

  screen.title = Handle<UiImage>(titleImage);
  screen.enterPanel = panel->handle();
  screen.loadingBar = Handle<LoadingBar>(bar);
  screen.downloadPanel = offer->handle();
  screen.checkText = Handle<Text>(check);
  screen.downloadButton = Handle<Button>(download);
  screen.buttonText = Handle<Text>(label);
}

}  // namespace plumora::play_scene
