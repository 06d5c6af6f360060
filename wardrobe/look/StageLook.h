#pragma once
// What the player made on one stage, as one plain value: for every category
// title and background slot the worn item, its colours and the odd-eye flag,
// and every character's linked colours. Each field mirrors one saved key in
// the form the key holds it, and says whether the key exists at all, so that
// a look written back gives the saved keys exactly as they were:
//
//   parts[title].item     stage + "_" + title + "_selected"  (text: item name, "" for none)
//   parts[title].colors   stage + "_" + title + "_colors"    (text: colour list)
//   parts[title].oddEye   stage + "_" + title + "_oddEye"    (integer flag)
//   links[{c, link}]      stage + "_" + c + "_" + link       (text: colour identifier)
//
// Plain data; copied freely (the undo history keeps whole looks).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plumora {

struct PartLook {
  std::optional<std::string> item;
  std::optional<std::string> colors;
  std::optional<std::int32_t> oddEye;

  // The worn item's name; "" when nothing is worn.
  const std::string& worn() const;
  bool odd() const { return oddEye.value_or(0) != 0; }
  bool operator==(const PartLook&) const = default;
};

// A character's linked colour: (character record name, link name as listed).
using LinkId = std::pair<std::string, std::string>;

struct StageLook {
  std::map<std::string, PartLook, std::less<>> parts;
  std::map<LinkId, std::string> links;

  bool operator==(const StageLook&) const = default;
};

}  // namespace plumora
