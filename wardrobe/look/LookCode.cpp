/*
 * Packs a stage's look into a string of letters and reads it back. Encode writes a header, item
 * hashes, colour indexes, odd-eye flags and link colours as one run of bits, adds a checksum and
 * turns each five bits into a letter. Check undoes the letters and tests format, checksum and
 * stage; Read then takes its result and walks the fields against a layout. Writer and reader must
 * agree on the order and width of each field, because nothing in the bits marks where one starts.
 */
#include "wardrobe/look/LookCode.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "wardrobe/ColorList.h"

namespace plumora::look_code {
namespace {

// A letter's position is its five-bit value, so the order is part of the format. I, L, O and U are
// left out; LetterValue reads the first three as the digits they resemble.
constexpr char kLetters[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr std::uint32_t kFormat = 1;
constexpr int kChecksumBits = 12;
// Encode writes the position in three bits, so there can be no more than eight entries. They
// ascend so that PickHash meets the shortest width first.
constexpr std::array<int, 8> kWidths = {3, 4, 5, 6, 8, 10, 12, 16};
// The salt is written in five bits, so this cannot go above 32.
constexpr std::uint32_t kSalts = 32;
constexpr int kMaxGroups = 11;  // 33 value bits: any 32-bit number

// Bits(5) and Bits(8) are 3, while Bits(0) and Bits(1) are 0: a table with a single colour costs
// no bits per use.
int Bits(std::uint64_t values) {  // bits to tell `values` values apart
  int n = 0;
  while ((std::uint64_t{1} << n) < values) ++n;
  return n;
}

class BitWriter {
 public:
  // The highest bit goes first, as BitReader::Get expects; bits of the value above `width` are
  // dropped.
  void Put(std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) bits.push_back(((value >> i) & 1) != 0);
  }
  // Writes groups of three bits, lowest group first, each after a bit that says whether more
  // follow. 10 becomes 1 010, then 0 001; 0 still writes one group, 0 000.
  void PutVarint(std::uint64_t value) {
    do {
      const std::uint64_t group = value & 7;
      value >>= 3;
      Put(value ? 1 : 0, 1);
      Put(group, 3);
    } while (value);
  }
  std::vector<bool> bits;
};

// Keeps a reference to the bits, so the vector must outlive the reader. `end` lets callers shut
// the checksum out of the readable range.
class BitReader {
 public:
  BitReader(const std::vector<bool>& bits, std::size_t end) : bits_(bits), end_(end) {}
  // False (and nothing read) past the end.
  bool Get(int width, std::uint64_t& out) {
    // at_ never passes end_, so this subtraction cannot wrap, and the test holds for any width.
    if (static_cast<std::size_t>(width) > end_ - at_) return false;
    out = 0;
    for (int i = 0; i < width; ++i) out = (out << 1) | (bits_[at_++] ? 1 : 0);
    return true;
  }
  bool GetVarint(std::uint64_t& out) {
    out = 0;
    for (int g = 0; g < kMaxGroups; ++g) {
      std::uint64_t more, group;
      if (!Get(1, more) || !Get(3, group)) return false;
      out |= group << (3 * g);
      // Eleven groups can carry 33 bits, so the value itself is still held to 32.
      if (!more) return out <= 0xffffffffu;
    }
    return false;
  }
  std::size_t left() const { return end_ - at_; }
  bool RestZero() const {
    return std::none_of(bits_.begin() + static_cast<std::ptrdiff_t>(at_),
                        bits_.begin() + static_cast<std::ptrdiff_t>(end_), [](bool b) { return b; });
  }

 private:
  const std::vector<bool>& bits_;
  std::size_t end_;
  std::size_t at_ = 0;
};

std::uint32_t Checksum(const std::vector<bool>& bits, std::size_t end) {
  std::string bytes;
  for (std::size_t i = 0; i < end; i += 8) {
    unsigned char byte = 0;
    // Positions past the end count as zero, which fills up the last byte.
    for (std::size_t j = 0; j < 8; ++j) byte = static_cast<unsigned char>((byte << 1) | (i + j < end && bits[i + j]));
    bytes.push_back(static_cast<char>(byte));
  }
  // The bit count goes in because the filling hides it: three bits, and the same three followed by
  // five zeros, pack into the same byte.
  bytes += std::to_string(end);
  const std::uint32_t h = Hash(bytes);
  // Folds the upper half into the lower before cutting to 12 bits, so the high bits of the hash
  // count too.
  return (h ^ (h >> 16)) & ((1u << kChecksumBits) - 1);
}

std::uint32_t ItemHash(std::uint32_t salt, const std::string& name, int width) {
  const std::uint32_t h = Hash(std::to_string(salt) + ":" + name);
  // The result is never 0, which a code uses for a part with nothing worn. At width 3 it lies
  // between 1 and 7.
  return 1 + (h ^ (h >> 13)) % ((std::uint32_t{1} << width) - 1);
}

// The palettes laid end to end: a colour identifier's index, and back.
class ColorIndex {
 public:
  explicit ColorIndex(const std::vector<Layout::Palette>& palettes) {
    for (const Layout::Palette& p : palettes) {
      // An empty or repeated palette takes no indexes. With palettes of 5 and 4 colours, the
      // second one's "+1" is index 6 and the total is 9.
      if (p.size <= 0 || start_.count(p.name)) continue;
      start_[p.name] = {total_, p.size};
      for (int i = 0; i < p.size; ++i) names_.push_back(p.name + "+" + std::to_string(i));
      total_ += static_cast<std::uint32_t>(p.size);
    }
  }
  // `total()` for a colour that is no palette's.
  std::uint32_t Of(const std::string& id) const {
    const auto plus = id.rfind('+');
    // Wants one to three digits after the last "+", which also keeps the number small enough for
    // stoi.
    if (plus == std::string::npos || plus + 1 >= id.size() || id.size() - plus > 4) return total_;
    const std::string digits = id.substr(plus + 1);
    // With the leading-zero test each colour has one spelling here: "Rose+02" counts as no
    // palette's colour.
    if (digits.find_first_not_of("0123456789") != std::string::npos || (digits.size() > 1 && digits[0] == '0'))
      return total_;
    auto it = start_.find(id.substr(0, plus));
    const int i = std::stoi(digits);
    if (it == start_.end() || i >= it->second.second) return total_;
    return it->second.first + static_cast<std::uint32_t>(i);
  }
  // The index `total()` gives an empty string, so a colour that Of could not place comes back as
  // none.
  std::string Name(std::uint32_t index) const { return index < names_.size() ? names_[index] : std::string(); }
  std::uint32_t total() const { return total_; }
  // One value more than there are colours, to leave room for `total()`: 9 colours need 10 values,
  // so 4 bits.
  int width() const { return Bits(std::uint64_t{total_} + 1); }

 private:
  std::map<std::string, std::pair<std::uint32_t, int>> start_;
  std::vector<std::string> names_;
  std::uint32_t total_ = 0;
};

std::string Letters(const std::vector<bool>& bits) {
  std::string out;
  for (std::size_t i = 0; i < bits.size(); i += 5) {
    int v = 0;
    for (std::size_t j = 0; j < 5; ++j) v = (v << 1) | (i + j < bits.size() && bits[i + j] ? 1 : 0);
    out.push_back(kLetters[v]);
  }
  return out;
}

int LetterValue(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'O') c = '0';
  if (c == 'I' || c == 'L') c = '1';
  for (int v = 0; v < 32; ++v)
    if (kLetters[v] == c) return v;
  return -1;
}

// The salt and width under which every worn item's hash is its own in its category.
std::pair<int, std::uint32_t> PickHash(const Layout& layout, const std::vector<std::string>& worn) {
  // Widths are the outer loop, so all salts are tried at a short width before a longer one is
  // accepted.
  for (int w = 0; w < static_cast<int>(kWidths.size()); ++w)
    for (std::uint32_t salt = 0; salt < kSalts; ++salt) {
      bool clear = true;
      for (std::size_t p = 0; p < layout.parts.size() && clear; ++p) {
        if (worn[p].empty()) continue;
        const std::uint32_t mine = ItemHash(salt, worn[p], kWidths[w]);
        // Only items of the same part are compared, because Read searches a hash within its own
        // part.
        for (const std::string& other : layout.parts[p].items)
          if (other != worn[p] && ItemHash(salt, other, kWidths[w]) == mine) clear = false;
      }
      if (clear) return {w, salt};
    }
  // Reached when no pair kept the worn items apart; the widest hash is used with salt 0.
  return {static_cast<int>(kWidths.size()) - 1, 0};
}

}  // namespace

// This is 32-bit FNV-1a, and the multiplication is meant to wrap. Stage, item and checksum bits
// all come from it, so changing it makes existing codes unreadable. Reading unsigned chars gives
// the same result whether or not char is signed.
std::uint32_t Hash(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string Grouped(const std::string& text) {
  std::string out;
  int run = 0;
  for (char c : text) {
    if (c == ' ' || c == '-') continue;
    // The space is added only when a fifth character arrives, so the text never ends in one:
    // "ABCDEFGHJ" gives "ABCD EFGH J".
    if (run == 4) {
      out += ' ';
      run = 0;
    }
    out += c;
    ++run;
  }
  return out;
}

std::string Message(Problem problem) {
  switch (problem) {
    case Problem::kNone: return "";
    case Problem::kNotACode: return "That is not a look code.";
    case Problem::kTooLong: return "That code is too long to be a look code.";
    case Problem::kDamaged: return "That look code is damaged. Check its letters and try again.";
    case Problem::kUnknownStage: return "That look code is for a stage this game does not have.";
  }
  return "";
}

std::string Encode(const std::string& stage, std::int32_t contentVersion, const Layout& layout,
                   const StageLook& look) {
  const ColorIndex index(layout.palettes);
  // What the look holds, in layout order.
  std::vector<std::string> worn(layout.parts.size());
  std::vector<std::vector<std::uint32_t>> partColors(layout.parts.size());
  std::vector<std::pair<std::size_t, bool>> oddEyes;
  std::vector<std::uint32_t> linkColors;
  // Gathers each colour index that will be written, repeats included, to weigh the two ways of
  // storing them.
  std::vector<std::uint32_t> used;
  for (std::size_t p = 0; p < layout.parts.size(); ++p) {
    auto it = look.parts.find(layout.parts[p].title);
    if (it == look.parts.end()) continue;
    worn[p] = it->second.worn();
    if (!worn[p].empty())
      for (const std::string& c : SplitColors(it->second.colors.value_or(""))) {
        partColors[p].push_back(index.Of(c));
        used.push_back(partColors[p].back());
      }
    // Noted only where the look holds a value, so Read can leave the other parts without one.
    if (it->second.oddEye) oddEyes.emplace_back(p, it->second.odd());
  }
  for (const LinkId& link : layout.links) {
    auto it = look.links.find(link);
    // A link the look lacks still gets an entry, the "no colour" index, because Read matches links
    // to the layout by position.
    linkColors.push_back(index.Of(it == look.links.end() ? std::string() : it->second));
    used.push_back(linkColors.back());
  }
  std::vector<std::uint32_t> table = used;
  std::sort(table.begin(), table.end());
  table.erase(std::unique(table.begin(), table.end()), table.end());
  const int tableWidth = Bits(table.size());
  BitWriter tableBits;
  tableBits.PutVarint(table.size());
  for (std::uint32_t c : table) tableBits.Put(c, index.width());
  // The table is used only when it saves bits. For 10 uses of 3 colours at width 6 it costs 4 + 18
  // bits plus 10 * 2, which is 42 against 60.
  const bool useTable = tableBits.bits.size() + used.size() * static_cast<std::size_t>(tableWidth) <
                        used.size() * static_cast<std::size_t>(index.width());
  auto putColor = [&](BitWriter& out, std::uint32_t c) {
    if (useTable)
      out.Put(static_cast<std::uint64_t>(std::lower_bound(table.begin(), table.end(), c) - table.begin()), tableWidth);
    else
      out.Put(c, index.width());
  };

  const auto [widthSelector, salt] = PickHash(layout, worn);
  const int width = kWidths[static_cast<std::size_t>(widthSelector)];
  BitWriter out;
  out.Put(kFormat, 4);
  out.Put(Hash(stage) & 0xfff, 12);
  // A negative version is written as 0, since the number format has no sign.
  out.PutVarint(static_cast<std::uint32_t>(std::max<std::int32_t>(contentVersion, 0)));
  out.Put(static_cast<std::uint64_t>(widthSelector), 3);
  out.Put(salt, 5);
  out.Put(useTable ? 1 : 0, 1);
  if (useTable) out.bits.insert(out.bits.end(), tableBits.bits.begin(), tableBits.bits.end());
  out.PutVarint(layout.parts.size());
  for (std::size_t p = 0; p < layout.parts.size(); ++p) {
    if (worn[p].empty()) {
      // Zero alone stands for a part with nothing worn; no colour count follows, and Read skips it
      // likewise.
      out.Put(0, width);
      continue;
    }
    out.Put(ItemHash(salt, worn[p], width), width);
    const std::size_t k = partColors[p].size();
    // Two bits hold a count of 0 to 2, and 3 means that the rest follows: five colours are written
    // as 3 and then 2.
    out.Put(std::min<std::size_t>(k, 3), 2);
    if (k >= 3) out.PutVarint(k - 3);
    for (std::uint32_t c : partColors[p]) putColor(out, c);
  }
  out.PutVarint(oddEyes.size());
  for (const auto& [p, odd] : oddEyes) {
    // The index is written because only some parts have a flag; Read derives the same width from
    // the part count.
    out.Put(p, Bits(layout.parts.size()));
    out.Put(odd ? 1 : 0, 1);
  }
  out.PutVarint(linkColors.size());
  for (std::uint32_t c : linkColors) putColor(out, c);
  while ((out.bits.size() + kChecksumBits) % 5 != 0) out.bits.push_back(false);
  // The zeros added above bring body and checksum together to whole letters, so Check finds the
  // checksum in the last 12 bits.
  out.Put(Checksum(out.bits, out.bits.size()), kChecksumBits);
  return Letters(out.bits);
}

Checked Check(const std::string& text, const std::vector<std::string>& stages) {
  Checked code;
  std::vector<int> values;
  for (char c : text) {
    if (c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    const int v = LetterValue(c);
    if (v < 0) {
      code.problem = Problem::kNotACode;
      return code;
    }
    // Tested before the letter is kept, so the list stays within kMaxLetters however long the text
    // is.
    if (values.size() >= kMaxLetters) {
      code.problem = Problem::kTooLong;
      return code;
    }
    values.push_back(v);
  }
  // The shortest code: format, stage, version, hash, mode, three counts, checksum.
  if (values.size() * 5 < 4 + 12 + 4 + 3 + 5 + 1 + 12 + kChecksumBits) {
    // The sum above is 53 bits, so fewer than 11 letters end here. This also keeps the subtraction
    // of kChecksumBits below from wrapping.
    code.problem = Problem::kNotACode;
    return code;
  }
  for (int v : values)
    for (int i = 4; i >= 0; --i) code.bits.push_back(((v >> i) & 1) != 0);
  // The format leads (a code starts with 2 or 3): a word that happens to be
  // made of code letters is no code rather than a damaged one.
  std::uint64_t format = 0, stage = 0, version = 0, expected = 0;
  BitReader head(code.bits, code.bits.size() - kChecksumBits);
  if (!head.Get(4, format) || format != kFormat) {
    code.problem = Problem::kNotACode;
    return code;
  }
  const std::size_t body = code.bits.size() - kChecksumBits;
  for (std::size_t i = body; i < code.bits.size(); ++i) expected = (expected << 1) | (code.bits[i] ? 1 : 0);
  if (Checksum(code.bits, body) != expected) {
    code.problem = Problem::kDamaged;
    return code;
  }
  if (!head.Get(12, stage) || !head.GetVarint(version)) {
    code.problem = Problem::kNotACode;
    return code;
  }
  // Only 12 bits of the name's hash are in the code, so the first stage in the list that matches
  // them is taken.
  for (const std::string& name : stages)
    if ((Hash(name) & 0xfff) == stage) {
      code.stage = name;
      break;
    }
  if (code.stage.empty()) {
    code.problem = Problem::kUnknownStage;
    return code;
  }
  // The number read can use all 32 bits, so it is capped at the largest signed value before the
  // cast.
  code.contentVersion = static_cast<std::int32_t>(std::min<std::uint64_t>(version, 0x7fffffff));
  code.problem = Problem::kNone;
  return code;
}

std::optional<Restored> Read(const Checked& code, const Layout& layout) {
  if (code.problem != Problem::kNone || code.bits.size() < kChecksumBits) return std::nullopt;
  const ColorIndex index(layout.palettes);
  BitReader in(code.bits, code.bits.size() - kChecksumBits);
  std::uint64_t v, widthSelector, salt, mode;
  // Format, stage and version are read into `v` and dropped: Check has judged them, and they are
  // passed over only to reach the fields behind.
  if (!in.Get(4, v) || !in.Get(12, v) || !in.GetVarint(v) || !in.Get(3, widthSelector) || !in.Get(5, salt) ||
      !in.Get(1, mode))
    return std::nullopt;
  // Three bits give at most 7, so the index stays inside the eight widths.
  const int width = kWidths[widthSelector];
  std::vector<std::uint32_t> table;
  if (mode) {
    std::uint64_t n;
    // Counts are held against the bits left before they size a loop or a vector, so a false count
    // cannot ask for a huge one.
    if (!in.GetVarint(n) || n > in.left()) return std::nullopt;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (!in.Get(index.width(), v)) return std::nullopt;
      table.push_back(static_cast<std::uint32_t>(v));
    }
  }
  const int tableWidth = Bits(table.size());
  auto getColor = [&](std::string& out) {
    std::uint64_t c;
    if (mode) {
      // The width can hold more than the table does: five entries take three bits, and 5 to 7 are
      // refused.
      if (!in.Get(tableWidth, c) || c >= table.size()) return false;
      c = table[c];
    } else if (!in.Get(index.width(), c)) {
      return false;
    }
    // An index equal to the total is allowed, because it means "no colour" and gives an empty
    // name.
    if (c > index.total()) return false;
    out = index.Name(static_cast<std::uint32_t>(c));
    return true;
  };

  Restored restored;
  std::uint64_t parts;
  if (!in.GetVarint(parts) || parts > in.left()) return std::nullopt;
  std::vector<std::optional<PartLook>> found(parts);
  for (std::uint64_t p = 0; p < parts; ++p) {
    std::uint64_t hash;
    if (!in.Get(width, hash)) return std::nullopt;
    PartLook part;
    if (hash == 0) {
      // An empty item says that nothing is worn. An item left unset, as below for an unmatched
      // hash, drops the part from the result.
      part.item = "";
      part.colors = "";
    } else {
      std::uint64_t k;
      if (!in.Get(2, k)) return std::nullopt;
      if (k == 3) {
        if (!in.GetVarint(v) || v > in.left()) return std::nullopt;
        k += v;
      }
      std::vector<std::string> colors(k);
      for (std::string& c : colors)
        if (!getColor(c)) return std::nullopt;
      part.colors = JoinColors(colors);
      // The colours were read before this test, so the reader stays in step even for a part or
      // item the layout does not have.
      if (p < layout.parts.size())
        for (const std::string& name : layout.parts[p].items)
          if (ItemHash(static_cast<std::uint32_t>(salt), name, width) == hash) {
            part.item = name;
            break;
          }
    }
    if (part.item) found[p] = std::move(part);
  }
  std::uint64_t flags;
  if (!in.GetVarint(flags) || flags > in.left()) return std::nullopt;
  std::vector<std::optional<std::int32_t>> odd(parts);
  for (std::uint64_t i = 0; i < flags; ++i) {
    std::uint64_t p, on;
    // A part index can fit its bits and still be too large, so it is checked before it is used on
    // `odd`.
    if (!in.Get(Bits(parts), p) || !in.Get(1, on) || p >= parts) return std::nullopt;
    odd[p] = static_cast<std::int32_t>(on);
  }
  std::uint64_t links;
  if (!in.GetVarint(links) || links > in.left()) return std::nullopt;
  std::vector<std::string> linkColors(links);
  for (std::string& c : linkColors)
    if (!getColor(c)) return std::nullopt;
  // Encode adds at most four zeros to fill the last letter, so more bits, or one that is set, mean
  // that the fields were not read as they were written.
  if (in.left() > 4 || !in.RestZero()) return std::nullopt;

  for (std::size_t p = 0; p < found.size() && p < layout.parts.size(); ++p)
    if (found[p]) {
      // The flags come after all parts in the code, so they join their parts only now.
      found[p]->oddEye = odd[p];
      restored.parts.emplace_back(layout.parts[p].title, std::move(*found[p]));
    }
  // Stops at the shorter of the two lists, so links on one side only are left out.
  for (std::size_t l = 0; l < linkColors.size() && l < layout.links.size(); ++l)
    restored.links.emplace_back(layout.links[l], linkColors[l]);
  return restored;
}

}  // namespace plumora::look_code
