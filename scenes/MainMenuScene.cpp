// The "MainMenu" scene: one stage at a time (title picture above the cover,
// page counter and stepping buttons under it, tag chips, a big play button),
// the favourites / tag list panel, the note popup built from the catalogue's
// note record, and the dialog. The bottom of the screen stays free for the
// banner.

#include <algorithm>

#include "catalogue/MainMenu.h"
#include "catalogue/NoteControl.h"
#include "catalogue/SubCover.h"
#include "catalogue/SubMenu.h"
#include "catalogue/TagWord.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "scenes/SceneArt.h"
#include "scenes/Scenes.h"
#include "widgets/EmptyListHint.h"
#include "widgets/FitToText.h"
#include "widgets/Layout.h"
#include "widgets/TabGroup.h"
#include "wardrobe/look/CodeEntry.h"
#include "widgets/WidgetPrefabs.h"

namespace plumora {
namespace {

using namespace scene_art;

const char* const kHeartOutline = "\xE2\x99\xA1";  // U+2661
const char* const kHeart = "\xE2\x99\xA5";         // U+2665
const char* const kCross = "\xE2\x9C\x95";         // U+2715

// Sorting above the menu's canvas and below the transition cover.
constexpr int kNoteSortOrder = 500;

void BuildBackground(World& world, Object* canvas) {
  Sky(world, canvas);
  const DiscArt bubbles[] = {
      {{-430, 700}, 240, Color::FromBytes(255, 255, 255, 110)},
      {{450, 420}, 200, Color::FromBytes(255, 214, 232, 140)},
      {{-460, -380}, 220, Color::FromBytes(214, 206, 255, 120)},
      {{470, -640}, 260, Color::FromBytes(255, 255, 255, 100)},
  };
  Discs(world, canvas, "Bubble", bubbles);
}

// ------------------------------------------------------------- top bar

struct TopBar {
  Button* favourites = nullptr;
  Button* note = nullptr;
};

TopBar BuildTopBar(World& world, Object* canvas) {
  const Theme& t = DefaultTheme();
  Vec2 corner{t.margin, t.margin};
  TopBar bar;
  bar.favourites = PillButton(world, canvas, "FavList", std::string(kHeart) + " Favorites",
                              Place::At(Anchor::TopLeft, {380, t.touch}, corner), t.glass, t.button);
  bar.note = PillButton(world, canvas, "NoteBtn", "\xE2\x9C\x89 News", Place::At(Anchor::TopRight, {280, t.touch}, corner),
                        t.glass, t.button);
  return bar;
}

// ------------------------------------------------------------- the shown stage

// A tag chip: as wide as its word, refitted whenever TagWord shows a new one.
Object* BuildTagChip(World& world, Object* parent) {
  const Theme& t = DefaultTheme();
  Object* chip = Panel(world, parent, "Tag", Place::Flow({220, 120}));
  Card(chip, t.tabNormal, 60, true);
  chip->AddComponent<Button>();
  Text* word = Label(world, chip, "Text", "", t.body.Sized(46).OneLine(), Place::Fill({16, 4, 16, 0}));
  auto* fit = chip->AddComponent<FitToText>();
  fit->label = Handle<Text>(word);
  fit->target = Handle<RectTransform>(chip->GetComponent<RectTransform>());
  fit->width = true;
  fit->padding = 80;
  fit->minSize = 180;
  fit->maxSize = 460;
  auto* tagWord = word->object().AddComponent<TagWord>();
  tagWord->word = Handle<Text>(word);
  tagWord->onTextAdded.AddSceneBinding(Bind(fit, &FitToText::Refit));
  return chip;
}

struct StageView {
  UiImage* title = nullptr;
  UiImage* cover = nullptr;
  Button* favourite = nullptr;
  Object* favouriteMark = nullptr;  // the filled heart, shown for a favourite
  Button* first = nullptr;
  Button* prev = nullptr;
  Button* next = nullptr;
  Button* last = nullptr;
  Text* page = nullptr;
  Object* tagTemplate = nullptr;
  Button* play = nullptr;
};

// Everything under the top bar, in one column: title, cover, stepping row,
// tag chips, play.
StageView BuildStageView(World& world, Object* canvas) {
  const Theme& t = DefaultTheme();
  StageView v;
  // A taller phone (the canvas grows in height) gives most of its extra
  // height to the cover and centres the rest, so no empty band is left
  // below Play. (The canvas of the screen the scene is built on.)
  const float spare = std::max(0.f, RectTransform::CanvasSize().y - RectTransform::kReferenceSize.y);
  const float grow = std::min(spare * 0.7f, 320.f);
  Object* column = Column(world, canvas, "StageView", Place::At(Anchor::Top, {1080, 0}, {0, 170 + (spare - grow) / 2}),
                          {.gap = t.gap, .fit = true});

  v.title = Picture(Panel(world, column, "TitleImg", Place::Flow({900, 240})));

  // The cover keeps the 4:5 shape of the 800 x 1000 capture.
  Object* frame = Panel(world, column, "CoverFrame", Place::Flow({680 + grow * 0.8f, 840 + grow}));
  Card(frame, t.white, 36);
  v.cover = Picture(Panel(world, frame, "CoverImg", Place::Fill(Insets::All(20))), t.track);
  // The favourite toggle hangs over the cover's corner; the filled heart on
  // it is the mark and lets the press through to the toggle.
  v.favourite = RoundButton(world, frame, "FavBtn", kHeartOutline, Place::At(Anchor::TopRight, {140, 140}, {-34, -34}),
                            t.white, t.body.Sized(88).Coloured(t.accent));
  v.favouriteMark = &Label(world, &v.favourite->object(), "FavActive", kHeart, t.body.Sized(88).Coloured(t.accent).OneLine(),
                           Place::Fill({0, 8, 0, 0}))
                         ->object();
  v.favouriteMark->SetActive(false);

  // Stepping: first, back, the counter, forward, last.
  Object* steps = Row(world, column, "Steps", Place::Flow({1000, 130}), {.gap = 24});
  TextStyle arrow = t.button.Sized(80);
  auto step = [&](const char* name, const char* glyph) {
    return PillButton(world, steps, name, glyph, Place::Flow({140, 130}), t.glass, arrow);
  };
  v.first = step("First", "\xC2\xAB");
  v.prev = step("Prev", "\xE2\x80\xB9");
  Object* counter = Panel(world, steps, "Counter", Place::Flow({300, 110}));
  Card(counter, t.haze, 55);
  v.page = Label(world, counter, "PageText", "", t.heading.Sized(60), Place::Fill({0, 4, 0, 0}));
  v.next = step("Next", "\xE2\x80\xBA");
  v.last = step("Last", "\xC2\xBB");

  // Tag chips, centred in one row; the template stays hidden.
  Object* tags = Row(world, column, "Tags", Place::Flow({1000, 120}), {.gap = 24});
  v.tagTemplate = Prefab(&BuildTagChip).Instantiate(world, tags);
  v.tagTemplate->SetActive(false);

  v.play = PillButton(world, column, "Play", "\xE2\x96\xB6  PLAY", Place::Flow({600, 160}), t.accent,
                      t.button.Sized(68).Coloured(t.white));
  return v;
}

// ------------------------------------------------------------- list entry

// One row of the list: cover thumbnail, title picture, play, un-favourite.
// A prefab, so that each copy's buttons act on that copy's SubCover.
Object* BuildEntry(World& world, Object* parent) {
  const Theme& t = DefaultTheme();
  Object* row = Row(world, parent, "Entry", Place::Flow({960, 248}),
                    {.gap = t.gap, .padding = {.left = 14}, .fromStart = true});
  Card(row, Color::FromBytes(255, 255, 255, 235), 36);
  auto* entry = row->AddComponent<SubCover>();

  Object* thumb = Panel(world, row, "Thumb", Place::Flow({184, 228}));
  Card(thumb, t.track, 20);
  entry->coverImg = Handle<UiImage>(Picture(Panel(world, thumb, "CoverImg", Place::Fill(Insets::All(8)))));
  entry->titleImg = Handle<UiImage>(Picture(Panel(world, row, "TitleImg", Place::Flow({360, 120}))));

  Button* play = PillButton(world, row, "Play", "\xE2\x96\xB6 Play", Place::Flow({200, t.touch}), t.affirm,
                            t.button.Sized(46));
  play->onClick.AddSceneBinding(Bind(entry, &SubCover::StartPlayGame));
  Button* unfav = RoundButton(world, row, "UnFav", kHeart, Place::Flow({t.touch, t.touch}), t.tabNormal,
                              t.body.Sized(72).Coloured(t.accent));
  unfav->onClick.AddSceneBinding(Bind(entry, &SubCover::CallUnFav));
  entry->favBtn = unfav->object().handle();
  return row;
}

// A numbered page button of the list, in the pages' group.
Prefab PageButton(Handle<TabGroup> group) {
  return [group](World& world, Object* parent) {
    const Theme& t = DefaultTheme();
    TabBtn* page = BuildTabButton(world, parent, {.name = "Page", .size = {130, t.touch}});
    Label(world, &page->object(), "number", "1", t.heading.Sized(52), Place::Fill({0, 12, 0, 0}));
    page->tabGroup = group;
    return &page->object();
  };
}

// ------------------------------------------------------------- list panel

struct ListPanel {
  Object* panel = nullptr;
  Object* entries = nullptr;
  Text* header = nullptr;
  Button* close = nullptr;
  Object* entryTemplate = nullptr;
  Object* pageTemplate = nullptr;
  EmptyListHint* hint = nullptr;
};

ListPanel BuildListPanel(World& world, Object* canvas) {
  const Theme& t = DefaultTheme();
  ListPanel l;
  l.panel = Panel(world, canvas, "SubPanel", Place::Fill());
  Card(Panel(world, l.panel, "Backdrop", Place::Fill()), t.dim, 0, true);  // nothing behind the panel reacts

  // Phone-wide, above the banner's strip, however wide the screen.
  Object* card = Panel(world, l.panel, "ListCard", Place::Band(1020, 170, 40));
  Card(card, t.card, t.cardRadius, true);

  // The heading keeps clear of the close button (as wide again on the left,
  // so it stays centred); a long tag word shrinks its font to fit.
  const float closeSide = 130, closeInset = 24;
  l.close = RoundButton(world, card, "Close", kCross, Place::At(Anchor::TopRight, {closeSide, closeSide}, {closeInset, closeInset}),
                        t.negate, t.body.Sized(64));
  Place heading = Place::TopStrip(140);
  heading.size.x = -2 * (closeInset + closeSide + t.gap);
  heading.offset.y = -30;
  l.header = Label(world, card, "Header", "Favorites", t.heading.OneLine(), heading);
  auto* fit = l.header->object().AddComponent<FitToText>();
  fit->label = Handle<Text>(l.header);
  fit->shrinkFont = true;
  fit->fontSize = t.heading.size;

  l.entries = Column(world, card, "Entries", Place::At(Anchor::Top, {960, 1320}, {0, 190}),
                     {.gap = 18, .fromStart = true});

  Text* empty = Label(world, card, "EmptyHint",
                      std::string("Nothing here yet.\nTap ") + kHeartOutline + " on a cover to keep it here.",
                      t.body.Sized(50).Coloured(t.inkSoft), Place::At(Anchor::Centre, {820, 300}, {0, 80}));
  l.hint = card->AddComponent<EmptyListHint>();
  l.hint->list = l.entries->handle();
  l.hint->hint = empty->object().handle();

  l.entryTemplate = Prefab(&BuildEntry).Instantiate(world, card);
  l.entryTemplate->SetActive(false);

  Object* pages = Row(world, card, "Pages", Place::At(Anchor::Bottom, {960, 130}, {0, 30}), {.gap = t.gap});
  auto* group = pages->AddComponent<TabGroup>();
  l.pageTemplate = PageButton(Handle<TabGroup>(group)).Instantiate(world, pages);
  l.pageTemplate->SetActive(false);
  l.panel->SetActive(false);
  return l;
}

// ------------------------------------------------------------- note popup

// The note's card is a column as tall as what it holds: the title and the
// body (each as tall as its wrapped text) and one button per link.
Object* BuildNote(World& world, const NoteSetting& note) {
  World::BuildScope scope(world);
  const Theme& t = DefaultTheme();
  Object* root = MakeCanvas(world, "NotePopup", kNoteSortOrder);
  auto* control = root->AddComponent<NoteControl>();
  Card(Panel(world, root, "Backdrop", Place::Fill()), t.dim, 0, true);

  const float cardWidth = 900, cardPadding = 60;
  Object* card = Column(world, root, "NoteCard", Place::At(Anchor::Centre, {cardWidth, 0}, {0, 40}),
                        {.gap = 2 * t.gap, .padding = {.bottom = cardPadding, .top = cardPadding}, .fit = true});
  UiImage* cardImage = Card(card, t.card, t.cardRadius, true);
  if (note.background) {
    cardImage->sprite = note.background;
    cardImage->color = t.white;
  }

  // The close button sits beside the title's top corner, inside the card: the
  // title is as much narrower than the card as the button needs on both sides.
  const float closeSide = 130, closeMargin = 40;
  const float titleWidth = cardWidth - 2 * (closeSide + closeMargin);
  Text* title = TextBlock(world, card, "Title", note.title, t.heading.Sized(72).Wrapped(), titleWidth);
  Button* close = RoundButton(world, &title->object(), "NoteClose", note.closeIcon ? "" : kCross,
                              Place::At(Anchor::TopRight, {closeSide, closeSide}, {-closeSide, -(cardPadding - closeMargin)}),
                              t.negate, t.body.Sized(64));
  // A close picture is the button's face itself, not a disc on a disc.
  if (note.closeIcon) {
    auto* face = close->object().GetComponent<UiImage>();
    face->sprite = note.closeIcon;
    face->color = t.white;
  }
  close->onClick.AddSceneBinding(Bind(control, &NoteControl::SelfDestroy));

  Text* body = TextBlock(world, card, "Body", "", t.body.Sized(46).Aligned(TextAlign::Top), 760);
  auto* fit = body->object().GetComponent<FitToText>();
  fit->minSize = 100;
  fit->maxSize = 900;  // a longer text is cut rather than pushing the card off the screen
  fit->SetText(note.text);

  for (const NoteLink& link : note.links) {
    Button* button = PillButton(world, card, "Link", link.label, Place::Flow({720, 130}), t.affirm, t.button);
    if (link.icon) Picture(Panel(world, &button->object(), "Icon", Place::At(Anchor::Left, {84, 84}, {30, 0})))->sprite = link.icon;
    button->onClick.AddSceneBinding(BindTo(control, [url = link.url](NoteControl& c) { c.OpenLink(url); }));
  }
  return root;
}

}  // namespace

// The EnterCode button beside News, and the code field it opens over the menu.
static void BuildCodeEntry(World& world, Object* canvas, MainMenu& menu) {
  const Theme& t = DefaultTheme();
  auto* entry = canvas->AddComponent<CodeEntry>();
  entry->menu = Handle<MainMenu>(&menu);
  Button* open = PillButton(world, canvas, "EnterCode", "Code",
                            Place::At(Anchor::TopRight, {220, t.touch}, {t.margin + 280 + t.gap, t.margin}), t.glass,
                            t.button);
  open->onClick.AddSceneBinding(Bind(entry, &CodeEntry::Open));

  Object* panel = Panel(world, canvas, "CodePanel", Place::Fill());
  Card(Panel(world, panel, "Backdrop", Place::Fill()), t.dim, 0, true);  // nothing behind reacts
  Object* card = Column(world, panel, "CodeCard", Place::At(Anchor::Centre, {900, 640}), {.gap = t.gap});
  Card(card, t.card, t.cardRadius);
  Label(world, card, "CodeTitle", "Enter a look code", t.heading.Sized(60), Place::Flow({820, 100}));
  // Room for the longest demo code in groups of four, over three lines.
  Object* box = Panel(world, card, "CodeBox", Place::Flow({820, 250}));
  Card(box, t.track, 24);
  Text* field = Label(world, box, "CodeField", "", t.body.Sized(44), Place::Fill({20, 10, 20, 10}));
  Object* buttons = Row(world, card, "CodeButtons", Place::Flow({820, t.touch}), {.gap = 40});
  PillButton(world, buttons, "CodeGo", "Go", Place::Flow({300, t.touch}), t.affirm, t.button)
      ->onClick.AddSceneBinding(Bind(entry, &CodeEntry::Submit));
  PillButton(world, buttons, "CodeCancel", "Close", Place::Flow({300, t.touch}), t.negate, t.button)
      ->onClick.AddSceneBinding(Bind(entry, &CodeEntry::Close));
  panel->SetActive(false);
  entry->panel = panel->handle();
  entry->field = Handle<Text>(field);
  menu.onListed.AddSceneBinding(Bind(entry, &CodeEntry::EnterStartCode));
}

void BuildMainMenuScene(World& world) {
  // The menu's column needs the whole reference height, landscape or not.
  Screen::SetWideCanvasHeight(RectTransform::kReferenceSize.y);
  Object* canvas = MakeCanvas(world, "MainMenuCanvas", 0);
  BuildBackground(world, canvas);
  auto* menu = canvas->AddComponent<MainMenu>();
  auto* list = canvas->AddComponent<SubMenu>();

  TopBar top = BuildTopBar(world, canvas);
  top.favourites->onClick.AddSceneBinding(Bind(menu, &MainMenu::CallFavMenu));
  top.note->onClick.AddSceneBinding(Bind(menu, &MainMenu::CallNote));

  StageView view = BuildStageView(world, canvas);
  view.favourite->onClick.AddSceneBinding(BindTo(menu, [](MainMenu& m) { m.ActiveFav(); }));
  view.first->onClick.AddSceneBinding(Bind(menu, &MainMenu::GotoStart));
  view.prev->onClick.AddSceneBinding(Bind(menu, &MainMenu::GotoStage, -1));
  view.next->onClick.AddSceneBinding(Bind(menu, &MainMenu::GotoStage, 1));
  view.last->onClick.AddSceneBinding(Bind(menu, &MainMenu::GotoEnd));
  view.play->onClick.AddSceneBinding(Bind(menu, &MainMenu::CallPlay));
  menu->titleImg = Handle<UiImage>(view.title);
  menu->coverImg = Handle<UiImage>(view.cover);
  menu->pageText = Handle<Text>(view.page);
  menu->favActiveBtn = view.favouriteMark->handle();
  menu->backSteps = {Handle<Selectable>(view.first), Handle<Selectable>(view.prev)};
  menu->forwardSteps = {Handle<Selectable>(view.next), Handle<Selectable>(view.last)};
  menu->tagPrefab = view.tagTemplate->handle();
  menu->notePrefab = &BuildNote;

  ListPanel panel = BuildListPanel(world, canvas);
  panel.close->onClick.AddSceneBinding(Bind(list, &SubMenu::CloseDownloadedPanel));
  list->onListShown.AddSceneBinding(Bind(panel.hint, &EmptyListHint::Refresh));
  list->subPanel = panel.panel->handle();
  list->subGroup = panel.entries->handle();
  list->subPrefab = panel.entryTemplate->handle();
  list->pagePrefab = panel.pageTemplate->handle();
  list->header = Handle<Text>(panel.header);

  BuildCodeEntry(world, canvas, *menu);
  BuildDialog(world, canvas);
}

}  // namespace plumora
