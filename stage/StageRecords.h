#pragma once
// Every stage content record, and where the game finds them.

#include <string_view>

#include "stage/BGIcon.h"
#include "stage/CategorySetting.h"
#include "stage/CharacterSetting.h"
#include "stage/CustomBG.h"
#include "stage/CustomItem.h"
#include "stage/Item.h"
#include "stage/Layer.h"
#include "stage/LinkColor.h"
#include "stage/MenuSetting.h"
#include "stage/OddEye.h"
#include "stage/StageSetting.h"

namespace plumora::stage_records {

inline constexpr std::string_view kStageRecord = "Stage";      // StageSetting in <stagelc>_stagesetting
inline constexpr std::string_view kCustomRecord = "Custom";    // CustomItem / CustomBG
inline constexpr std::string_view kBGIconPath = "Icon/BGIcon";
inline constexpr std::string_view kOddEyePath = "LinkColor/OddEye";
inline constexpr std::string_view kLinkColorFolder = "LinkColor";  // + "/" + name

}  // namespace plumora::stage_records
