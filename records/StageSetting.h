#pragma once
// The stage record: "Stage" in the stage settings bundle <stagelc>_stagesetting.

#include <string>
#include <string_view>
#include <vector>

#include "records/CharacterSetting.h"

namespace plumora {

struct StageSetting {
  static constexpr std::string_view kTypeName = "StageSetting";

  std::string name;
  std::string stageName;
  std::vector<CharacterSetting> characters;  // in character-tab order
  bool bgasset = false;                      // the stage has <stagelc>_subbg
  bool propasset = false;                    // ... <stagelc>_subprop
  bool effectasset = false;                  // ... <stagelc>_subeffect
  std::vector<std::string> sorting;          // category titles, front to back

  void Read(RecordReader& r);
};

}  // namespace plumora
