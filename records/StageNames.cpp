/*
 * Builds bundle and object names by plain joining, with no check for empty input, and looks up
 * depths by a linear scan.
 */
#include "records/StageNames.h"

#include "engine/core/Text.h"

namespace plumora::stage_names {

std::string StageSettingBundle(std::string_view stage) { return ToLower(stage) + "_stagesetting"; }

std::string CategoryBundle(std::string_view stage, std::string_view title) {
  return ToLower(stage) + "_" + ToLower(title);
}

std::string LinkColorObject(std::string_view link) { return std::string(link) + "color"; }

std::string BGSlot::StageBundle(std::string_view stage) const { return ToLower(stage) + std::string(stageSuffix); }

// The match is case-sensitive, unlike CategoryBundle: "hair" misses a listed "Hair" though both
// share one bundle name.
int CategoryDepth(const std::vector<std::string>& sorting, std::string_view title) {
  for (std::size_t i = 0; i < sorting.size(); ++i)
    if (sorting[i] == title) return static_cast<int>(i);
  return -1;
}

}  // namespace plumora::stage_names
