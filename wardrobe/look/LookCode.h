#pragma once
// A look as a short text a player can read aloud, type or paste: the share
// code. It names its stage and content version and, for every category of
// the stage's menu, the worn item and its colours, the odd-eye flag, and
// every linked colour; a checksum catches a mistyped letter.
//
// Text: Crockford's base32 ("0123456789ABCDEFGHJKMNPQRSTVWXYZ", five bits a
// letter, the first bit of the stream in the first letter's top bit). When
// reading, lower case counts as upper, O as 0, I and L as 1, and "-" and
// spaces are skipped, so a code read aloud and typed back still reads.
//
// Bits, in order (most significant bit of each field first):
//   4         format (1)
//   12        stage: Hash(stage name) & 0xfff
//   nv        content version (the stage's saved content version; 0 unknown)
//   3         item hash width w: kWidths[selector]
//   5         item hash salt s
//   1         colour mode: 0 each colour written out, 1 a table
//   [table]   nv count n, then n colours; indexes below take Bits(n) bits
//   nv        number of categories P, then per category in menu order:
//     w       0: nothing worn; else 1 + Hash(salt s, item name) % (2^w - 1)
//     [worn]  2 number of colours k (3: nv k - 3 follows), k colours
//   nv        number of categories with an odd-eye flag, then per flag:
//     Bits(P) the category, 1 the flag
//   nv        number of linked colours L, then L colours in layout order
//   0..4      zero padding to whole letters
//   12        checksum: Hash of the bits before it, & 0xfff
// where nv is a nibble varint (groups of 1 "more" bit + 3 value bits, low
// group first, at most 11 groups) and a colour is its index in the stage's
// palettes laid end to end (the identifier "Name+i" of palette p is
// sum(size of palettes before p) + i; Bits(total + 1) bits), the value
// `total` standing for a colour that is no palette's. A table lists the
// distinct colours once; the encoder writes whichever mode is shorter.
//
// Items go by a hash of their name, so a code from another content version
// restores every item that still exists by that name; the encoder picks the
// narrowest width and a salt under which no other item of a category shares
// the worn item's hash. Categories go by their place in
// the stage's menu, linked colours by their place in the layout's list.
//
// Plain functions over plain values. \threadsafety none needed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wardrobe/look/StageLook.h"

namespace plumora::look_code {

// What both ends know of the stage: its menu as the views describe it.
struct Layout {
  struct Part {
    std::string title;
    std::vector<std::string> items;  // item names, in list order (a name may repeat)
  };
  std::vector<Part> parts;  // the categories with an item, in menu order, each title once
  std::vector<LinkId> links;  // every linked colour of the stage, in a fixed order, each once
  struct Palette {
    std::string name;
    int size = 0;
  };
  std::vector<Palette> palettes;  // the game's palettes, in a fixed order
};

// Codes longer than this are refused before they are read. A text is no code
// when it has a letter no code has, is shorter than the shortest code or does
// not start with the format; it is damaged when its checksum does not match.
constexpr std::size_t kMaxLetters = 200;

enum class Problem { kNone, kNotACode, kTooLong, kDamaged, kUnknownStage };
// The message a player sees for a refused code.
std::string Message(Problem problem);

// The code in groups of four letters with a space between, for the eye (the
// reader skips the spaces); only letters, "-" and spaces of `text` are shown.
std::string Grouped(const std::string& text);

// FNV-1a over the text's bytes.
std::uint32_t Hash(const std::string& text);

std::string Encode(const std::string& stage, std::int32_t contentVersion, const Layout& layout,
                   const StageLook& look);

// A code read up to what needs the built stage: its letters, checksum and stage.
struct Checked {
  Problem problem = Problem::kNotACode;
  std::string stage;  // among `stages`
  std::int32_t contentVersion = 0;
  std::vector<bool> bits;  // the whole stream, checksum included
};
Checked Check(const std::string& text, const std::vector<std::string>& stages);

// The look a checked code gives on its built stage: every category it names
// whose item is found there (or that it leaves bare) and every linked colour
// the layout has. Nothing when the body does not read.
struct Restored {
  std::vector<std::pair<std::string, PartLook>> parts;  // by title
  std::vector<std::pair<LinkId, std::string>> links;
};
std::optional<Restored> Read(const Checked& code, const Layout& layout);

}  // namespace plumora::look_code
