// The "MainMenu" scene: one stage at a time (title picture above the cover,
// page counter and stepping buttons under it, tag chips, a big play button),
// the favourites / tag list panel, the note popup built from the catalogue's
// note record, and the dialog. The bottom 150 units stay free for the banner.
//
// Canvas units, y up; "top" distances below are measured down from the top
// edge of the 1080 x 1920 canvas.

#include <algorithm>

#include "catalogue/MainMenu.h"
#include "catalogue/NoteControl.h"
#include "catalogue/SubCover.h"
#include "catalogue/SubMenu.h"
#include "catalogue/TagWord.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutGroup.h"
#include "scenes/SceneArt.h"
#include "scenes/Scenes.h"
#include "widgets/TabGroup.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

using namespace scene_art;

constexpr Vec2 kTop{0.5f, 1};
constexpr Vec2 kCentre{0.5f, 0.5f};
const char* const kHeartOutline = "\xE2\x99\xA1";  // U+2661
const char* const kHeart = "\xE2\x99\xA5";         // U+2665

// Sorting above the menu's canvas and below the transition cover.
constexpr int kNoteSortOrder = 500;

Object* Box(World& world, Object* parent, const std::string& name) { return BuildBox(world, parent, name); }

UiImage* Plate(Object* o, Color color, float radius, bool takesPointer = false) {
  return AddRoundedImage(o, color, radius, takesPointer);
}

RectTransform& Rect(Object* o) { return *o->GetComponent<RectTransform>(); }
RectTransform& Rect(Component* c) { return Rect(&c->object()); }

Button* PillButton(World& world, Object* parent, const std::string& name, const std::string& label, Vec2 size,
                   Color color, float fontSize = 48) {
  Button* button = BuildTextButton(world, parent, name, label, size, color);
  if (Object* text = button->object().Find("Label")) text->GetComponent<Text>()->fontSize = fontSize;
  return button;
}

// A round button showing one glyph.
Button* RoundButton(World& world, Object* parent, const std::string& name, const std::string& glyph, float size,
                    Color disc, Color ink, float glyphSize) {
  Object* o = Box(world, parent, name);
  Rect(o).Place(kCentre, {size, size});
  Plate(o, disc, size / 2, true);
  auto* button = o->AddComponent<Button>();
  Text* text = Label(world, o, "Glyph", glyph, glyphSize, kCentre, {size, size}, {0, 4}, ink);
  text->wrap = false;
  return button;
}

// Tag chips are as wide as their word needs (the label is set at run time).
class FitChipToWord : public Component {
 public:
  void Update() override {
    Object* label = object().Find("Text");
    Text* text = label ? label->GetComponent<Text>() : nullptr;
    if (!text) return;
    std::size_t letters = 0;
    for (unsigned char c : text->text)
      if ((c & 0xC0) != 0x80) ++letters;
    float width = std::clamp(70.f + 26.f * static_cast<float>(letters), 180.f, 460.f);
    Rect(this).sizeDelta.x = width;
  }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<FitChipToWord>(); }
};

// A friendly line in the list panel while it lists nothing.
class EmptyListHint : public Component {
 public:
  Handle<Object> list;
  Handle<Object> hint;
  void Update() override {
    Object* entries = list.get();
    Object* line = hint.get();
    if (!entries || !line) return;
    bool any = false;
    for (Object* child : entries->Children())
      if (child->activeSelf()) any = true;
    line->SetActive(!any);
  }
};

void BuildBackground(World& world, Object* canvas) {
  FillImage(world, canvas, "Background", Gradient(Colours().skyTop, Colours().skyBottom))->raycastTarget = false;
  struct Bubble {
    float x, y, size;
    Color color;
  };
  const Bubble bubbles[] = {
      {-430, 700, 240, Color::FromBytes(255, 255, 255, 110)},
      {450, 420, 200, Color::FromBytes(255, 214, 232, 140)},
      {-460, -380, 220, Color::FromBytes(214, 206, 255, 120)},
      {470, -640, 260, Color::FromBytes(255, 255, 255, 100)},
  };
  for (const Bubble& b : bubbles) {
    Object* o = Box(world, canvas, "Bubble");
    Rect(o).Place(kCentre, {b.size, b.size}, {b.x, b.y});
    auto* img = o->AddComponent<UiImage>();
    img->sprite = Disc(b.color, 256);
    img->raycastTarget = false;
  }
}

// ------------------------------------------------------------- list entry

// One row of the list: cover thumbnail, title picture, play, un-favourite.
// A prefab, so that each copy's buttons act on that copy's SubCover.
Object* BuildEntry(World& world, Object* parent) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* row = Box(world, parent, "Entry");
  Rect(row).Place({0, 1}, {960, 248});
  Plate(row, Color::FromBytes(255, 255, 255, 235), 36);
  auto* entry = row->AddComponent<SubCover>();

  Object* thumbFrame = Box(world, row, "Thumb");
  Rect(thumbFrame).Place({0, 0.5f}, {184, 228}, {14, 0});
  Plate(thumbFrame, Color::FromBytes(0xf3, 0xe6, 0xee), 20);
  Object* thumb = Box(world, thumbFrame, "CoverImg");
  Rect(thumb).Stretch(8, 8, 8, 8);
  UiImage* coverImg = Plate(thumb, Color{1, 1, 1, 1}, 0);
  coverImg->preserveAspect = true;

  Object* title = Box(world, row, "TitleImg");
  Rect(title).Place({0, 0.5f}, {360, 120}, {218, 0});
  UiImage* titleImg = Plate(title, Color{1, 1, 1, 1}, 0);
  titleImg->preserveAspect = true;

  Button* play = PillButton(world, row, "Play", "\xE2\x96\xB6 Play", {200, 124}, theme.affirm, 46);
  Rect(play).Place({1, 0.5f}, {200, 124}, {-160, 0});
  play->onClick.AddSceneBinding(Bind(entry, &SubCover::StartPlayGame));

  Button* unfav = RoundButton(world, row, "UnFav", kHeart, 124, Color::FromBytes(0xff, 0xf1, 0xf6), theme.accent, 72);
  Rect(unfav).Place({1, 0.5f}, {124, 124}, {-20, 0});
  unfav->onClick.AddSceneBinding(Bind(entry, &SubCover::CallUnFav));

  entry->coverImg = Handle<UiImage>(coverImg);
  entry->titleImg = Handle<UiImage>(titleImg);
  entry->favBtn = unfav->object().handle();
  return row;
}

// ------------------------------------------------------------- list panel

void BuildListPanel(World& world, Object* canvas, SubMenu& list) {
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* panel = Box(world, canvas, "SubPanel");
  Rect(panel).Stretch();
  Object* backdrop = Box(world, panel, "Backdrop");
  Rect(backdrop).Stretch();
  Plate(backdrop, theme.dim, 0, true);  // nothing behind the panel reacts

  Object* card = Box(world, panel, "ListCard");
  Rect(card).Stretch(30, 170, 30, 40);
  Plate(card, theme.card, 48, true);

  Text* header = Label(world, card, "Header", "Favorites", 76, kTop, {760, 140}, {0, -30});
  header->bold = true;
  header->wrap = false;

  Button* close = RoundButton(world, card, "Close", "\xE2\x9C\x95", 130, theme.negate, theme.ink, 64);
  Rect(close).Place({1, 1}, {130, 130}, {-24, -24});
  close->onClick.AddSceneBinding(Bind(&list, &SubMenu::CloseDownloadedPanel));

  Object* entries = Box(world, card, "Entries");
  Rect(entries).Place(kTop, {960, 1320}, {0, -190});
  auto* column = entries->AddComponent<LayoutGroup>(LayoutKind::Vertical);
  column->spacing = {0, 18};

  Text* empty = Label(world, card, "EmptyHint",
                      std::string("Nothing here yet.\nTap ") + kHeartOutline + " on a cover to keep it here.", 50,
                      kCentre, {820, 300}, {0, 80}, Color::FromBytes(0x7a, 0x5c, 0x80));
  auto* hint = card->AddComponent<EmptyListHint>();
  hint->list = entries->handle();
  hint->hint = empty->object().handle();

  Object* entryTemplate = BuildEntry(world, card);
  entryTemplate->SetPrefab(&BuildEntry);
  entryTemplate->SetActive(false);

  Object* pages = Box(world, card, "Pages");
  Rect(pages).Place({0.5f, 0}, {960, 130}, {0, 30});
  auto* row = pages->AddComponent<LayoutGroup>(LayoutKind::Horizontal);
  row->spacing = {20, 0};
  row->centerChildren = true;
  auto* group = pages->AddComponent<TabGroup>();

  TabButtonLook look;
  look.name = "Page";
  look.size = {130, 124};
  TabBtn* pageTemplate = BuildTabButton(world, pages, look);
  Text* number = Label(world, &pageTemplate->object(), "number", "1", 52, kCentre, {130, 124}, {0, 6});
  number->bold = true;
  pageTemplate->tabGroup = Handle<TabGroup>(group);
  pageTemplate->object().SetActive(false);

  list.subPanel = panel->handle();
  list.subGroup = entries->handle();
  list.subPrefab = entryTemplate->handle();
  list.pagePrefab = pageTemplate->object().handle();
  list.header = Handle<Text>(header);
  panel->SetActive(false);
}

// ------------------------------------------------------------- note popup

Object* BuildNote(World& world, const NoteSetting& note) {
  World::BuildScope scope(world);
  const WidgetTheme& theme = DefaultWidgetTheme();
  Object* root = MakeCanvas(world, "NotePopup", kNoteSortOrder);
  auto* control = root->AddComponent<NoteControl>();

  Object* backdrop = Box(world, root, "Backdrop");
  Rect(backdrop).Stretch();
  Plate(backdrop, theme.dim, 0, true);

  // The body's height follows its text (about 30 letters to a line).
  int lines = 0;
  std::size_t run = 0;
  for (char c : note.text + "\n") {
    if (c != '\n') {
      ++run;
      continue;
    }
    lines += static_cast<int>(std::max<std::size_t>(1, (run + 29) / 30));
    run = 0;
  }
  const float bodyHeight = std::clamp(60.f * static_cast<float>(lines) + 40.f, 140.f, 560.f);
  const float linkHeight = 150;
  float height = 230 + bodyHeight + linkHeight * static_cast<float>(note.links.size()) + 70;
  Object* card = Box(world, root, "NoteCard");
  Rect(card).Place(kCentre, {900, height}, {0, 40});
  UiImage* cardImage = Plate(card, theme.card, 48, true);
  if (note.background) {
    cardImage->sprite = note.background;
    cardImage->color = Color{1, 1, 1, 1};
  }

  Text* title = Label(world, card, "Title", note.title, 72, kTop, {640, 150}, {0, -60});
  title->bold = true;
  Text* body = Label(world, card, "Body", note.text, 46, kTop, {760, bodyHeight}, {0, -220});
  body->alignment = TextAlign::Top;
  body->wrap = true;

  Object* links = Box(world, card, "Links");
  Rect(links).Place({0.5f, 0}, {720, linkHeight * static_cast<float>(note.links.size())}, {0, 60});
  auto* column = links->AddComponent<LayoutGroup>(LayoutKind::Vertical);
  column->spacing = {0, 20};
  column->centerChildren = true;
  for (const NoteLink& link : note.links) {
    Button* button = PillButton(world, links, "Link", link.label, {720, 130}, theme.affirm, 48);
    Rect(button).Place({0, 1}, {720, 130});
    if (link.icon) {
      Object* icon = Box(world, &button->object(), "Icon");
      Rect(icon).Place({0, 0.5f}, {84, 84}, {30, 0});
      UiImage* image = Plate(icon, Color{1, 1, 1, 1}, 0);
      image->sprite = link.icon;
      image->preserveAspect = true;
    }
    button->onClick.AddSceneBinding(BindTo(control, [url = link.url](NoteControl& c) { c.OpenLink(url); }));
  }

  Button* close = RoundButton(world, card, "NoteClose", note.closeIcon ? "" : "\xE2\x9C\x95", 130, theme.negate,
                              theme.ink, 64);
  Rect(close).Place({1, 1}, {130, 130}, {-20, -20});
  if (note.closeIcon) {
    Object* icon = Box(world, &close->object(), "Icon");
    Rect(icon).Stretch(30, 30, 30, 30);
    UiImage* image = Plate(icon, Color{1, 1, 1, 1}, 0);
    image->sprite = note.closeIcon;
    image->preserveAspect = true;
  }
  close->onClick.AddSceneBinding(Bind(control, &NoteControl::SelfDestroy));
  return root;
}

// ------------------------------------------------------------- the menu

void BuildTopBar(World& world, Object* canvas, MainMenu& menu) {
  const WidgetTheme& theme = DefaultWidgetTheme();
  Button* favs = PillButton(world, canvas, "FavList", std::string(kHeart) + " Favorites", {380, 124},
                            Color::FromBytes(255, 255, 255, 230), 48);
  Rect(favs).Place({0, 1}, {380, 124}, {36, -28});
  favs->onClick.AddSceneBinding(Bind(&menu, &MainMenu::CallFavMenu));

  Button* note = PillButton(world, canvas, "NoteBtn", "\xE2\x9C\x89 News", {280, 124},
                            Color::FromBytes(255, 255, 255, 230), 48);
  Rect(note).Place({1, 1}, {280, 124}, {-36, -28});
  note->onClick.AddSceneBinding(Bind(&menu, &MainMenu::CallNote));
  (void)theme;
}

void BuildStageView(World& world, Object* canvas, MainMenu& menu) {
  const WidgetTheme& theme = DefaultWidgetTheme();

  Object* title = Box(world, canvas, "TitleImg");
  Rect(title).Place(kTop, {900, 240}, {0, -170});
  UiImage* titleImg = Plate(title, Color{1, 1, 1, 1}, 0);
  titleImg->preserveAspect = true;

  // The cover keeps the 4:5 shape of the 800 x 1000 capture.
  Object* frame = Box(world, canvas, "CoverFrame");
  Rect(frame).Place(kTop, {680, 840}, {0, -425});
  Plate(frame, Color{1, 1, 1, 1}, 36);
  Object* cover = Box(world, frame, "CoverImg");
  Rect(cover).Stretch(20, 20, 20, 20);
  UiImage* coverImg = Plate(cover, Color::FromBytes(0xf3, 0xe6, 0xee), 0);
  coverImg->preserveAspect = true;

  // The favourite toggle sits on the cover's corner; the filled heart over it
  // is the mark, and lets the press through to the toggle.
  Button* fav = RoundButton(world, frame, "FavBtn", kHeartOutline, 140, Color{1, 1, 1, 1}, theme.accent, 88);
  Rect(fav).Place({1, 1}, {140, 140}, {34, 34});
  fav->onClick.AddSceneBinding(BindTo(&menu, [](MainMenu& m) { m.ActiveFav(); }));
  Text* mark = Label(world, &fav->object(), "FavActive", kHeart, 88, kCentre, {140, 140}, {0, 4}, theme.accent);
  mark->wrap = false;
  mark->object().SetActive(false);

  // Stepping: first, back, the counter, forward, last.
  Object* steps = Box(world, canvas, "Steps");
  Rect(steps).Place(kTop, {1000, 130}, {0, -1285});
  struct Step {
    const char* name;
    const char* glyph;
    float x;
  };
  const Step stepButtons[] = {{"First", "\xC2\xAB", -420},
                              {"Prev", "\xE2\x80\xB9", -265},
                              {"Next", "\xE2\x80\xBA", 265},
                              {"Last", "\xC2\xBB", 420}};
  for (const Step& s : stepButtons) {
    Button* b = PillButton(world, steps, s.name, s.glyph, {140, 130}, Color::FromBytes(255, 255, 255, 230), 80);
    Rect(b).Place(kCentre, {140, 130}, {s.x, 0});
    std::string name = s.name;
    if (name == "First")
      b->onClick.AddSceneBinding(Bind(&menu, &MainMenu::GotoStart));
    else if (name == "Last")
      b->onClick.AddSceneBinding(Bind(&menu, &MainMenu::GotoEnd));
    else
      b->onClick.AddSceneBinding(Bind(&menu, &MainMenu::GotoStage, name == "Next" ? 1 : -1));
  }
  Object* counter = Box(world, steps, "Counter");
  Rect(counter).Place(kCentre, {300, 110});
  Plate(counter, Color::FromBytes(255, 255, 255, 150), 55);
  Text* page = Label(world, counter, "PageText", "", 60, kCentre, {300, 110}, {0, 2});
  page->bold = true;
  page->wrap = false;

  // Tag chips, centred in one row.
  Object* tags = Box(world, canvas, "Tags");
  Rect(tags).Place(kTop, {1000, 120}, {0, -1435});
  auto* row = tags->AddComponent<LayoutGroup>(LayoutKind::Horizontal);
  row->spacing = {24, 0};
  row->centerChildren = true;
  Object* chip = Box(world, tags, "Tag");
  Rect(chip).Place({0, 1}, {220, 120});
  Plate(chip, Color::FromBytes(0xff, 0xf1, 0xf6), 60, true);
  chip->AddComponent<Button>();
  chip->AddComponent<FitChipToWord>();
  Text* word = Label(world, chip, "Text", "", 46, kCentre, {0, 0}, {0, 2}, theme.ink);
  Rect(word).Stretch(16, 0, 16, 0);
  word->wrap = false;
  word->object().AddComponent<TagWord>()->word = Handle<Text>(word);
  chip->SetActive(false);

  Button* play = PillButton(world, canvas, "Play", "\xE2\x96\xB6  PLAY", {600, 160}, theme.accent, 68);
  Rect(play).Place(kTop, {600, 160}, {0, -1585});
  play->object().Find("Label")->GetComponent<Text>()->color = Color{1, 1, 1, 1};
  play->onClick.AddSceneBinding(Bind(&menu, &MainMenu::CallPlay));

  menu.titleImg = Handle<UiImage>(titleImg);
  menu.coverImg = Handle<UiImage>(coverImg);
  menu.pageText = Handle<Text>(page);
  menu.favActiveBtn = mark->object().handle();
  menu.tagPrefab = chip->handle();
}

}  // namespace

void BuildMainMenuScene(World& world) {
  Object* canvas = MakeCanvas(world, "MainMenuCanvas", 0);
  BuildBackground(world, canvas);
  auto* menu = canvas->AddComponent<MainMenu>();
  auto* list = canvas->AddComponent<SubMenu>();
  BuildTopBar(world, canvas, *menu);
  BuildStageView(world, canvas, *menu);
  menu->notePrefab = &BuildNote;
  BuildListPanel(world, canvas, *list);
  BuildDialog(world, canvas);
}

}  // namespace plumora
