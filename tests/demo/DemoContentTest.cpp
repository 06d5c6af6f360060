// What the game relies on in the demo content and the built-in resources,
// checked on the packed bundles exactly as the game reads them.

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/core/Text.h"
#include "tests/demo/DemoContent.h"
#include "records/StageNames.h"

namespace plumora::demo_test {
namespace {

using Type = CustomItem::Type;

// Names the parts of an eye that are exempt from the linked-colour check below. "eyeliner" is left
// out because it is both a part and a linked colour, so it is checked like other links.
bool IsEyePart(const std::string& name) {
  return name == "ballL" || name == "ballR" || name == "whiteL" || name == "whiteR";
}

// Brightness as the eye weighs it, green most and blue least. The weights add up to 1, so a grey
// of 0.5 gives 0.5 and white gives 1.
float Luma(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

// Every item a stage's entries offer, with where it came from.
template <class Fn>
void ForEachItem(const DemoStage& s, Fn fn) {
  // The default item is visited before the list. It usually appears in the list by name as well,
  // so fn can meet it twice, and entries that share a record visit its items once per entry.
  // Counts made in fn are therefore counts of visits, not of distinct items.
  for (const auto& e : s.entries) {
    if (!e.custom) continue;
    if (e.custom->defaultItem) fn(e, *e.custom->defaultItem);
    for (const auto& item : e.custom->items) fn(e, item);
  }
}

// Returns a pointer into the stage's setting, valid while the demo content lives, or null when no
// character has the name. The setting must have loaded before this is called.
const CharacterSetting* CharacterOf(const DemoStage& s, const std::string& name) {
  for (const auto& c : s.setting->characters)
    if (c.name == name) return &c;
  return nullptr;
}

class DemoContentTest : public ::testing::Test {
 protected:
  // Loading problems are reported as non-fatal failures, so the whole list is printed before the
  // two assertions can end the test. A fatal failure here keeps the test body from running, which
  // lets the tests use the catalogue and the palettes without checking them again. As the content
  // is loaded once, the same problems show up again in each test of the fixture.
  void SetUp() override {
    const auto& d = Demo();
    for (const auto& p : d.problems) ADD_FAILURE() << p;
    ASSERT_TRUE(d.game) << "the catalogue did not load from " << d.served;
    ASSERT_TRUE(d.palettes);
  }
  const DemoContent& d = Demo();
};

TEST_F(DemoContentTest, CatalogueHasEightStagesWithSharedAndSingleTagsAndCovers) {
  ASSERT_GE(d.game->gameStages.size(), 8u);
  std::map<std::string, int> tagUse;
  std::set<int> versions, contentVersions;
  for (const auto& s : d.stages) {
    EXPECT_EQ(s.catalogue.name, ToLower(s.catalogue.name));
    EXPECT_FALSE(s.catalogue.tags.empty()) << s.catalogue.name;
    // Counts the stages' uses of a tag: a tag used by two stages ends at 2 and is shared, one used
    // by a single stage ends at 1.
    for (const auto& t : s.catalogue.tags) ++tagUse[t];
    versions.insert(s.catalogue.version);
    contentVersions.insert(s.contentVersion);
    // The loader leaves -1 when the version file is missing or does not start as expected, so this
    // also catches an unreadable file.
    EXPECT_GE(s.contentVersion, 1) << s.catalogue.name << ": no version file";
    // Fatal, because the sizes below are read through these two references.
    ASSERT_TRUE(s.title && s.cover) << s.catalogue.name;
    EXPECT_EQ(s.cover->Width(), 800) << s.catalogue.name;
    EXPECT_EQ(s.cover->Height(), 1000) << s.catalogue.name;
    EXPECT_EQ(s.title->Width(), 900) << s.catalogue.name;
    EXPECT_EQ(s.title->Height(), 240) << s.catalogue.name;
  }
  int shared = 0, single = 0;
  for (const auto& [tag, n] : tagUse) (n > 1 ? shared : single) += 1;
  EXPECT_GE(shared, 3);
  EXPECT_GE(single, 1);
  // Sets drop repeats, so these ask for different values: content versions 1, 1, 2 and 3 make a
  // set of three and pass.
  EXPECT_GE(versions.size(), 2u);
  EXPECT_GE(contentVersions.size(), 3u);
  ASSERT_TRUE(d.note);
  EXPECT_FALSE(d.note->title.empty());
  // A search that may only match at position 0 is a test for a prefix.
  for (const auto& link : d.note->links) EXPECT_EQ(link.url.rfind("https://", 0), 0u) << link.url;
}

TEST_F(DemoContentTest, StagesUseEveryEntryTypeAndNoneOneOrTwoCharacters) {
  std::set<Type> types;
  int scenery = 0, twoCharacters = 0, withSubs = 0, withoutSubs = 0, allSubs = 0;
  bool removable = false, fixed = false;
  for (const auto& s : d.stages) {
    // Stops the test at a stage without a setting, since the lines below read through it.
    ASSERT_TRUE(s.setting) << s.catalogue.name;
    auto n = s.setting->characters.size();
    EXPECT_LE(n, 2u) << s.catalogue.name;
    if (n == 0) ++scenery;
    if (n == 2) ++twoCharacters;
    (s.subs.empty() ? withoutSubs : withSubs) += 1;
    // Subs gets one entry per set slot flag, so three entries mean that the stage has all three
    // background bundles of its own.
    if (s.subs.size() == 3) ++allSubs;
    for (const auto& e : s.entries) {
      ASSERT_TRUE(e.custom) << s.catalogue.name << " " << e.title;
      types.insert(e.custom->type);
      // One entry sets one of the two flags, so both come out true only if the demo has a
      // removable item entry and a fixed one.
      if (e.custom->type == Type::Item) (e.custom->removable ? removable : fixed) = true;
    }
  }
  for (Type t : {Type::Item, Type::Skin, Type::Eyes, Type::OldEye, Type::Hair, Type::Eyebrow})
    EXPECT_TRUE(types.count(t)) << CustomItem::TypeName(t);
  EXPECT_TRUE(removable);
  EXPECT_TRUE(fixed);
  EXPECT_GE(scenery, 1) << "a stage of background, props and effects only";
  EXPECT_GE(twoCharacters, 2);
  EXPECT_GE(withSubs, 1);
  EXPECT_GE(withoutSubs, 1);
  EXPECT_GE(allSubs, 1) << "a stage with a bundle of its own for every slot";
}

// The cases the play scene has rules for, each present somewhere in the demo.
TEST_F(DemoContentTest, TheContentCasesThePlaySceneHandlesArePresent) {
  bool unlisted = false, listedTwice = false, sharedTitle = false, sharedLink = false, fixedWithoutDefault = false,
       skinWithColours = false, eyeWithSkin = false, sameNameInBothBundles = false;
  for (const auto& s : d.stages) {
    const auto& sorting = s.setting->sorting;
    // In a list of a, b, a the title a is counted twice and the case is found. The flag stays true
    // once set, whatever later stages hold.
    for (const auto& t : sorting) listedTwice = listedTwice || std::count(sorting.begin(), sorting.end(), t) > 1;
    std::map<std::string, std::set<std::string>> charactersOfTitle;
    for (const auto& e : s.entries) {
      unlisted = unlisted || std::find(sorting.begin(), sorting.end(), e.title) == sorting.end();
      // Collects the characters under each exact title, so a title whose set holds two names is
      // offered by two characters of the same stage.
      charactersOfTitle[e.title].insert(e.character);
      const auto& c = *e.custom;
      // Nothing can take such an item off, and nothing says what to wear at the start, so the play
      // scene needs a rule of its own for it.
      if (c.type == Type::Item && !c.removable && !c.defaultItem) fixedWithoutDefault = true;
      if (c.type == Type::Skin && c.defaultItem && !c.defaultItem->colorLayers.empty()) skinWithColours = true;
      if (c.type == Type::Eyes)
        for (const auto& item : c.items)
          for (const auto& l : item.linkLayer) eyeWithSkin = eyeWithSkin || l.name == "skin";
    }
    for (const auto& [title, characters] : charactersOfTitle) sharedTitle = sharedTitle || characters.size() > 1;
    // Starts empty for each stage, so a linked-colour name that comes back in another stage does
    // not count as shared.
    std::map<std::string, int> links;
    for (const auto& c : s.setting->characters)
      for (const auto& l : c.linkColors) sharedLink = sharedLink || ++links[l] > 1;
    // Compares a stage's own items with the shared items of the same slot only. Equal names in
    // different slots do not matter here.
    for (const auto& slot : stage_names::kBGSlots) {
      auto own = s.subs.find(std::string(slot.StageFolder()));
      if (own == s.subs.end()) continue;
      for (const auto& item : own->second->items)
        for (const auto& shared : d.shared.at(std::string(slot.name))->items)
          sameNameInBothBundles = sameNameInBothBundles || item.name == shared.name;
    }
  }
  EXPECT_TRUE(unlisted) << "a title outside the sorting list";
  EXPECT_TRUE(listedTwice) << "a title listed twice in a sorting list";
  EXPECT_TRUE(sharedTitle) << "two characters of one stage with an entry of one title";
  EXPECT_TRUE(sharedLink) << "a linked-colour name held by two characters of one stage";
  EXPECT_TRUE(fixedWithoutDefault) << "a fixed item entry without a default item";
  EXPECT_TRUE(skinWithColours) << "a skin item with colour layers";
  EXPECT_TRUE(eyeWithSkin) << "an eye item with a skin link layer";
  // A stage item named like a shared item of its slot can be chosen but is
  // never found again (the slot finds the shared one first): the packer warns
  // about it, and the demo has none. The fixture keeps the case for the
  // game's own tests of that rule.
  EXPECT_FALSE(sameNameInBothBundles) << "one item name in a shared and a stage background bundle of one slot";
  bool hidden = false;
  for (const auto& palette : d.palettes->palettes()) hidden = hidden || !palette.button;
  EXPECT_TRUE(hidden) << "a palette without a palette button";
}

TEST_F(DemoContentTest, EveryEntryIsDressable) {
  for (const auto& s : d.stages) {
    std::set<std::string> hair;
    for (const auto& e : s.entries) {
      SCOPED_TRACE(s.catalogue.name + " " + e.title);
      const auto& c = *e.custom;
      switch (c.type) {
        case Type::Skin:
          // Fatal, because the next line reads the default item's link layers.
          ASSERT_TRUE(c.defaultItem);
          EXPECT_FALSE(c.defaultItem->linkLayer.empty());
          break;
        case Type::OldEye:
          break;
        case Type::Eyes: {
          ASSERT_TRUE(c.defaultItem);
          EXPECT_GE(c.items.size(), 4u);
          for (const auto& item : c.items) {
            // An eye item must carry all five parts, whatever their order. Parts beyond these are
            // allowed.
            std::set<std::string> parts;
            for (const auto& l : item.linkLayer) parts.insert(l.name);
            for (const char* p : {"ballL", "ballR", "whiteL", "whiteR", "eyeliner"}) EXPECT_TRUE(parts.count(p)) << item.name << " " << p;
          }
          break;
        }
        default:
          EXPECT_GE(c.items.size(), 4u);
      }
      // Gathers titles, not entries, so two characters that share one hair title add only one to
      // the stage's count.
      if (c.type == Type::Hair) hair.insert(e.title);
      // Item names are identities in saved selections: unique in their list.
      std::set<std::string> names;
      // Insert reports false for a name already in the set, so the second of two equal names fails
      // and is printed.
      for (const auto& item : c.items) EXPECT_TRUE(names.insert(item.name).second) << item.name;
      // The default has to be one of the listed items, matched by name, so that it can also be
      // chosen by hand. A skin's default is exempt and may stand alone.
      if (c.defaultItem && c.type != Type::Skin) EXPECT_TRUE(names.count(c.defaultItem->name));
    }
    if (!s.setting->characters.empty()) EXPECT_GE(hair.size(), 2u) << s.catalogue.name << ": front and back hair";
  }
}

TEST_F(DemoContentTest, LinkLayersFollowListedLinkedColoursThatExist) {
  std::set<std::string> used;
  for (const auto& s : d.stages) {
    for (const auto& c : s.setting->characters) {
      EXPECT_FALSE(c.name.empty());
      EXPECT_TRUE(c.icon) << c.name;
      for (const auto& l : c.linkColors) {
        // Link names are compared in lower case and also form the resource path further down, so a
        // capital letter here would break both.
        EXPECT_EQ(l, ToLower(l));
        used.insert(l);
      }
    }
    bool skinInClothes = false;
    ForEachItem(s, [&](const DemoEntry& e, const Item& item) {
      const auto* character = CharacterOf(s, e.character);
      // Inside this lambda a fatal failure leaves only the current item, and the visit goes on
      // with the next one.
      ASSERT_TRUE(character);
      const auto& links = character->linkColors;
      for (const auto& l : item.linkLayer) {
        // The eyeball and white parts carry names of their own that are not linked colours. What
        // the eyes need from the character is asked for by name below instead.
        if (e.custom->type == Type::Eyes && IsEyePart(l.name)) continue;
        EXPECT_NE(std::find(links.begin(), links.end(), ToLower(l.name)), links.end())
            << s.catalogue.name << " " << e.title << " " << item.name << ": " << l.name;
        // Clothes that leave skin visible need a layer that follows the skin colour. One such item
        // is enough for a stage with characters.
        if (e.custom->type == Type::Item && ToLower(l.name) == "skin") skinInClothes = true;
      }
      // Asks that the character lists a linked colour that this type of entry depends on, even
      // when none of its layers bears that name.
      auto need = [&](const char* link) {
        EXPECT_NE(std::find(links.begin(), links.end(), link), links.end()) << e.title << " needs " << link;
      };
      if (e.custom->type == Type::Skin) need("skin");
      if (e.custom->type == Type::Hair) need("hair");
      if (e.custom->type == Type::Eyebrow) need("eyebrow");
      if (e.custom->type == Type::Eyes)
        for (const char* l : {"eyeliner", "eyeball", "subeyeball", "whiteeye", "subwhiteeye"}) need(l);
    });
    if (!s.setting->characters.empty()) EXPECT_TRUE(skinInClothes) << s.catalogue.name << ": no clothes show skin";
  }
  int withDefault = 0, random = 0;
  for (const auto& name : used) {
    // The set holds each name once, so a colour used by several stages is loaded a single time.
    // The name skin gives the path LinkColor/skin.
    auto link = d.builtIn->Load<LinkColor>("LinkColor/" + name);
    ASSERT_TRUE(link) << name;
    EXPECT_TRUE(link.value()->icon) << name;
    const std::string& def = link.value()->defaultColor;
    // An empty default is a valid setting and counts as random. A filled one must name a colour
    // that the palettes hold.
    if (def.empty()) {
      ++random;
    } else {
      ++withDefault;
      EXPECT_TRUE(d.palettes->IsValid(def)) << name << ": " << def;
    }
  }
  EXPECT_GE(withDefault, 1);
  EXPECT_GE(random, 1);
  auto odd = d.builtIn->Load<OddEye>(stage_records::kOddEyePath);
  ASSERT_TRUE(odd);
  EXPECT_TRUE(odd.value()->icon && odd.value()->turnOn && odd.value()->turnOff);
  auto bg = d.builtIn->Load<BGIcon>(stage_records::kBGIconPath);
  ASSERT_TRUE(bg);
  EXPECT_TRUE(bg.value()->categoryIcon && bg.value()->bgIcon && bg.value()->propsIcon && bg.value()->effectIcon);
}

// Colour and link layers are drawn in the shader's greys; outlines in colour.
// Buttons are 256 x 256; stage pictures sit at 128 pixels per unit.
TEST_F(DemoContentTest, LayerPicturesAreGreyToneArtWithSquareButtons) {
  auto grey = [](const Sprite& s) {
    const Image& img = *s.image;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const auto* p = img.At(x, y);
        // Nearly clear pixels, with alpha up to 8, are skipped because their colour hardly shows.
        // The others may differ by 2 between neighbouring channels: 120, 122, 124 passes and 120,
        // 123, 123 does not.
        if (p[3] > 8 && (std::abs(p[0] - p[1]) > 2 || std::abs(p[1] - p[2]) > 2)) return false;
      }
    return true;
  };
  auto check = [&](const std::string& where, const Item& item, float ppu) {
    // Holds pointers into the item's two lists, so colour layers and link layers go through the
    // same checks. The item outlives the call, so the pointers stay valid.
    std::vector<const Layer*> tinted;
    for (const auto& l : item.colorLayers) tinted.push_back(&l);
    for (const auto& l : item.linkLayer) tinted.push_back(&l);
    for (const Layer* l : tinted) {
      // Fatal for this item only: it leaves the check before the missing sprite is read, and the
      // next item is still checked.
      ASSERT_TRUE(l->sprite) << where << " " << item.name << " " << l->name;
      EXPECT_TRUE(grey(*l->sprite)) << where << " " << item.name << " " << l->name << ": not grey";
      EXPECT_EQ(l->sprite->pixelsPerUnit, ppu) << where << " " << item.name;
      ASSERT_TRUE(l->btnImg) << where << " " << item.name << " " << l->name;
      EXPECT_EQ(l->btnImg->Width(), 256);
      EXPECT_EQ(l->btnImg->Height(), 256);
    }
    // Only colour layers need a paint guide, so they are walked a second time without the link
    // layers.
    for (const auto& l : item.colorLayers) EXPECT_TRUE(l.paintGuide) << where << " " << item.name << " " << l.name;
  };
  for (const auto& s : d.stages)
    ForEachItem(s, [&](const DemoEntry& e, const Item& item) {
      // Entries of type OldEye are left out, so their pictures may be in colour and of another
      // scale.
      if (e.custom->type != Type::OldEye) check(s.catalogue.name + " " + e.title, item, 128);
    });
  for (const auto& [slot, bg] : d.shared) {
    ASSERT_TRUE(bg) << slot;
    EXPECT_GE(bg->items.size(), 4u) << slot;
    for (const auto& item : bg->items) {
      EXPECT_FALSE(item.colorLayers.empty()) << slot << " " << item.name;
      EXPECT_TRUE(item.linkLayer.empty()) << slot << " " << item.name;
      // Backgrounds are drawn at half the density: a picture 512 pixels wide covers 8 units at 64
      // pixels per unit, but 4 units at 128.
      check(slot, item, slot == "bgasset" ? 64.f : 128.f);
    }
  }
}

// A painted part shows all four tones of its colour: every wearable colour
// layer drawn in base and shade also has its dark shadow line and its light
// rim (the eyes and hair always had them; clothes showed two flat tones).
TEST_F(DemoContentTest, PaintedPartsUseAllFourTones) {
  // Pixels of each tone (0, 85, 170, 255, within a little antialiasing).
  auto tones = [](const Sprite& s) {
    std::array<int, 4> n{};
    const Image& img = *s.image;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const auto* p = img.At(x, y);
        // Drops soft edges and see-through areas, whose values need not be one of the four tones.
        if (p[3] < 250) continue;
        // Reading red alone is enough for grey art. The tones lie 85 apart and the margin is 6, so
        // a pixel matches one tone at most: 90 counts for tone 1, while 92 counts for none.
        for (int t = 0; t < 4; ++t)
          if (std::abs(int{p[0]} - 85 * t) <= 6) ++n[static_cast<std::size_t>(t)];
      }
    return n;
  };
  int layers = 0;
  for (const auto& s : d.stages)
    ForEachItem(s, [&](const DemoEntry& e, const Item& item) {
      for (const auto& l : item.colorLayers) {
        if (!l.sprite) continue;
        std::array<int, 4> n = tones(*l.sprite);
        // Tones 1 and 2 are the two middle greys. A layer with fewer than 50 pixels of either is
        // not held to the rule, so small flat details need no shadow line or rim.
        if (n[1] < 50 || n[2] < 50) continue;  // not a shaded form (a glint, a lens)
        ++layers;
        EXPECT_GE(n[0], 5) << s.catalogue.name << " " << e.title << " " << item.name << " " << l.name << ": no dark";
        EXPECT_GE(n[3], 5) << s.catalogue.name << " " << e.title << " " << item.name << " " << l.name << ": no light";
      }
    });
  // Guards against a test that passes because the filter above skipped nearly everything.
  EXPECT_GT(layers, 100) << "the clothes are checked";
}

TEST_F(DemoContentTest, StageBackgroundBundlesExistExactlyForTheSetFlags) {
  for (const auto& s : d.stages) {
    const std::string& n = s.catalogue.name;
    for (const auto& slot : stage_names::kBGSlots) {
      const std::string sub(slot.StageFolder());
      const bool on = (*s.setting).*slot.flag;
      // Looks at the names found in the folder, not at what the loader opened, so a bundle left
      // behind for a flag that is off is noticed too.
      bool present =
          std::find(s.bundleNames.begin(), s.bundleNames.end(), slot.StageBundle(n)) != s.bundleNames.end();
      EXPECT_EQ(present, on) << n << " " << sub;
      if (on) {
        // The loader makes an entry for each set flag even if its bundle failed to open, so the
        // lookup finds the key and this assertion catches the empty record.
        ASSERT_TRUE(s.subs.at(sub)) << n << " " << sub;
        EXPECT_FALSE(s.subs.at(sub)->items.empty());
        for (const auto& item : s.subs.at(sub)->items) EXPECT_TRUE(item.linkLayer.empty()) << n << " " << item.name;
      }
    }
  }
}

TEST_F(DemoContentTest, PalettesHaveSkinWhiteAndFourTonesThatShadeTheRightWay) {
  const auto& p = *d.palettes;
  ASSERT_GE(p.palettes().size(), 8u);
  const Palette* skin = p.Find("Skin");
  const Palette* white = p.Find("White");
  // Both palettes are read through these pointers below, and Find is expected to return null for
  // an unknown name.
  ASSERT_TRUE(skin && white);
  EXPECT_GE(skin->colors.size(), 8u);
  EXPECT_TRUE(white->button);
  auto buttons = p.ButtonNames();
  ASSERT_GE(buttons.size(), 7u);
  // Random colours never come from the last palette: clothes do not come out skin-coloured.
  EXPECT_EQ(buttons.back(), "Skin");
  for (const auto& palette : p.palettes()) {
    EXPECT_GE(palette.colors.size(), 6u) << palette.name;
    for (std::size_t i = 0; i < palette.colors.size(); ++i) {
      const auto& c = palette.colors[i];
      SCOPED_TRACE(palette.name + "+" + std::to_string(i));
      // Colours are named by palette and index from 0. With eight colours Skin+0 to Skin+7 must be
      // valid, and the check after the loop makes sure that Skin+8 is not.
      EXPECT_TRUE(p.IsValid(palette.name + "+" + std::to_string(i)));
      EXPECT_LT(Luma(c.shade), Luma(c.base));
      EXPECT_LT(Luma(c.dark), Luma(c.shade));
      // Equality is allowed only here, because a white base already has the brightness 1 and its
      // light tone cannot go above it.
      EXPECT_GE(Luma(c.light), Luma(c.base));
      for (Color t : {c.base, c.shade, c.dark, c.light}) EXPECT_EQ(t.a, 1.f);
    }
    EXPECT_FALSE(p.IsValid(palette.name + "+" + std::to_string(palette.colors.size())));
  }
}

}  // namespace
}  // namespace plumora::demo_test
