#pragma once
// The catalogue: the record "GameSetting" of the catalogue bundle "gamesetting".

#include <string>
#include <string_view>
#include <vector>

#include "records/Stage.h"

namespace plumora {

struct GameSetting {
  static constexpr std::string_view kTypeName = "GameSetting";
  static constexpr std::string_view kRecordName = "GameSetting";
  static constexpr std::string_view kBundleName = "gamesetting";

  std::string name;
  std::vector<Stage> gameStages;  // in catalogue order

  void Read(RecordReader& r);
};

}  // namespace plumora
