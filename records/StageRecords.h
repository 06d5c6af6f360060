#pragma once
// Every stage content record, and where the game finds them.

#include <string_view>

#include "records/BGIcon.h"
#include "records/CategorySetting.h"
#include "records/CharacterSetting.h"
#include "records/CustomBG.h"
#include "records/CustomItem.h"
#include "records/Item.h"
#include "records/Layer.h"
#include "records/LinkColor.h"
#include "records/MenuSetting.h"
#include "records/OddEye.h"
#include "records/StageSetting.h"

namespace plumora::stage_records {

inline constexpr std::string_view kStageRecord = "Stage";      // StageSetting in <stagelc>_stagesetting
inline constexpr std::string_view kCustomRecord = "Custom";    // CustomItem / CustomBG
inline constexpr std::string_view kBGIconPath = "Icon/BGIcon";
inline constexpr std::string_view kOddEyePath = "LinkColor/OddEye";
inline constexpr std::string_view kLinkColorFolder = "LinkColor";  // + "/" + name

}  // namespace plumora::stage_records
