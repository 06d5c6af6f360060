// Field-by-field reading of the catalogue records. JSON keys are the fields' names.
#include "records/GameSetting.h"
#include "records/NoteSetting.h"
#include "records/Stage.h"

namespace plumora {

void Stage::Read(RecordReader& r) {
  r.Field("name", name);
  r.Field("version", version);
  r.Field("tags", tags);
}

void GameSetting::Read(RecordReader& r) { r.Field("gameStages", gameStages); }

void NoteLink::Read(RecordReader& r) {
  r.Field("label", label);
  r.Field("url", url);
  r.Field("icon", icon);
}

void NoteSetting::Read(RecordReader& r) {
  r.Field("title", title);
  r.Field("text", text);
  r.Field("background", background);
  r.Field("closeIcon", closeIcon);
  r.Field("links", links);
}

}  // namespace plumora
