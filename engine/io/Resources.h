#pragma once
// Built-in resources: records shipped with the game in a folder that mirrors
// their record paths. The record "LinkColor/skin" is the file
// <root>/LinkColor/skin.json:
//
//   { "type": "LinkColor",
//     "record": { "icon": "skin.png", "defaultColor": "" },
//     "pictures": [ { "entry": "skin.png", "pixelsPerUnit": 100, "pivot": [0.5, 0.5] } ] }
//
// Picture names are paths relative to the record's folder ("pictures" is
// optional; unlisted pictures take 100 pixels per unit and a centred pivot).
// Files are read with the same bounded JSON and PNG decoders as bundles: the
// folder ships with the game, but a damaged install must not crash it.
//
// Ownership: records and sprites come out as AssetRef with a token that never
// dies. \threadsafety Load calls may come from any thread; the picture cache is locked.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/io/AssetRef.h"
#include "engine/io/BoundedJson.h"
#include "engine/io/Png.h"
#include "engine/io/RecordReader.h"
#include "engine/io/Result.h"
#include "engine/io/Sprite.h"

namespace plumora {

class Resources {
 public:
  // `root` is the resources folder (the game passes its installed resources/; tests a fixture).
  explicit Resources(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }

  // Reads the record at `path` ("LinkColor/skin"); its file must declare type T::kTypeName.
  // Failures are logged.
  template <ReadableRecord T>
  Result<AssetRef<T>> Load(std::string_view path) {
    auto doc = ReadDocument(path, T::kTypeName);
    if (!doc) return Result<AssetRef<T>>::Fail(doc.error());
    auto record = std::make_shared<T>();
    std::string folder = FolderOf(path);
    const nlohmann::json& document = doc.value();
    RecordReader reader(document.at("record"), [&](const std::string& entry, std::string& error) {
      return LoadPicture(folder, entry, document, error);
    });
    if (!reader.ReadRoot(*record)) return Result<AssetRef<T>>::Fail(Failed(path, reader.error()));
    if constexpr (requires { record->name = std::string(); }) record->name = NameOf(path);
    return Result<AssetRef<T>>::Ok(AssetRef<T>(std::move(record), life_));
  }

  // True when a record file exists at `path` (no parsing).
  bool Has(std::string_view path) const;

  // A picture by path without extension ("Ads/house1" is <root>/Ads/house1.png).
  Result<SpriteRef> LoadSprite(std::string_view path);

 private:
  Result<nlohmann::json> ReadDocument(std::string_view path, std::string_view type);
  // `document` supplies the optional "pictures" settings.
  SpriteRef LoadPicture(const std::string& folder, const std::string& entry, const nlohmann::json& document,
                        std::string& error);
  std::string Failed(std::string_view path, const std::string& why) const;
  static std::string FolderOf(std::string_view path);
  static std::string NameOf(std::string_view path);
  // \returns false for paths that would leave the root ("..", absolute paths).
  static bool SafeRelative(std::string_view path);

  std::filesystem::path root_;
  std::shared_ptr<AssetLife> life_ = std::make_shared<AssetLife>();
  JsonLimits jsonLimits_{};
  PngLimits pngLimits_{};
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites_;  // by path below root
};

}  // namespace plumora
