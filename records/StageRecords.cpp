// Field-by-field reading of the stage records. JSON keys are the fields' names.
#include "records/StageRecords.h"

namespace plumora {

void Layer::Read(RecordReader& r) {
  r.Field("sprite", sprite);
  // Starts from the current pos, so an element that Floats leaves untouched keeps its value when
  // copied back.
  float p[3] = {pos.x, pos.y, pos.z};
  r.Floats("pos", p, 3);
  pos = {p[0], p[1], p[2]};
  r.Field("name", name);
  r.Field("btnImg", btnImg);
  r.Field("paintGuide", paintGuide);
}

void Item::Read(RecordReader& r) {
  r.Field("name", name);
  r.Field("lineLayer", lineLayer);
  r.Field("colorLayers", colorLayers);
  r.Field("linkLayer", linkLayer);
  r.Field("silhouette", silhouette);
}

std::string_view CustomItem::TypeName(Type type) {
  switch (type) {
    case Type::Item: return "Item";
    case Type::Skin: return "Skin";
    case Type::Eyes: return "Eyes";
    case Type::OldEye: return "OldEye";
    case Type::Hair: return "Hair";
    case Type::Eyebrow: return "Eyebrow";
  }
  // Reached for a number with no enumerator, such as a 9 that Read kept.
  return {};
}

// Searches TypeName's own table, so the two directions cannot disagree. Case matters: "Eyes" is
// found, "eyes" gives nullopt. A type numbered above 5 needs the loop bound raised, or its name is
// never matched.
std::optional<CustomItem::Type> CustomItem::TypeFromName(std::string_view name) {
  for (std::int32_t v = 0; v <= 5; ++v)
    if (TypeName(static_cast<Type>(v)) == name) return static_cast<Type>(v);
  return std::nullopt;
}

void CustomItem::Read(RecordReader& r) {
  // The type may be a name or a number; without the key, the field keeps its present value.
  if (const auto* t = r.Find("type")) {
    if (t->is_string()) {
      auto parsed = TypeFromName(t->get_ref<const std::string&>());
      // Returning here leaves type and the fields below unchanged.
      if (!parsed) return r.Fail("type", "unknown entry type \"" + t->get<std::string>() + "\"");
      type = *parsed;
    } else {
      // A number outside the table is kept: the menu gives such an entry no control.
      std::int32_t v = 0;
      r.Field("type", v);
      // Stops before the cast, so a failed read cannot overwrite type with v.
      if (!r.ok()) return;
      type = static_cast<Type>(v);
    }
  }
  r.Field("removable", removable);
  r.Field("underSilhouette", underSilhouette);
  r.Field("defaultItem", defaultItem);
  r.Field("items", items);
}

void MenuSetting::Read(RecordReader& r) {
  r.Field("title", title);
  r.Field("icon", icon);
}

void CategorySetting::Read(RecordReader& r) {
  r.Field("name", name);
  r.Field("icon", icon);
  r.Field("customItems", customItems);
}

void CharacterSetting::Read(RecordReader& r) {
  r.Field("name", name);
  r.Field("icon", icon);
  r.Field("categories", categories);
  r.Field("linkColors", linkColors);
}

// The name member is not filled here; only stageName comes from the record.
void StageSetting::Read(RecordReader& r) {
  r.Field("stageName", stageName);
  r.Field("characters", characters);
  r.Field("bgasset", bgasset);
  r.Field("propasset", propasset);
  r.Field("effectasset", effectasset);
  // Order and length both matter to the depths in stage_names: with four titles the categories
  // take 0 to 3, propasset 4, bgasset 5, and effectasset stays at -1.
  r.Field("sorting", sorting);
}

void CustomBG::Read(RecordReader& r) { r.Field("items", items); }

void BGIcon::Read(RecordReader& r) {
  r.Field("categoryIcon", categoryIcon);
  r.Field("bgIcon", bgIcon);
  r.Field("propsIcon", propsIcon);
  r.Field("effectIcon", effectIcon);
}

void OddEye::Read(RecordReader& r) {
  r.Field("icon", icon);
  r.Field("turnOn", turnOn);
  r.Field("turnOff", turnOff);
}

void LinkColor::Read(RecordReader& r) {
  r.Field("icon", icon);
  r.Field("defaultColor", defaultColor);
}

}  // namespace plumora
