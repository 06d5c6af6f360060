#pragma once
// Content releases for the deployment tests: a new release of a content tree
// in which every bundle changes, the versions the served folder says are
// current, and what a bundle cache holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/io/BundleCache.h"
#include "engine/io/Hash.h"

namespace plumora::deploy {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteJson(const fs::path& file, const nlohmann::json& j) {
  std::ofstream out(file, std::ios::trunc);
  out << j.dump(1) << "\n";
}

// Raises every stage's version by `by`, in its version file and in the
// catalogue (which is how the start-up knows that a cover changed). This is
// also how a rollback goes out: the earlier tree with versions above the
// release it replaces, since the game offers "Update" only for a higher one.
inline void RaiseVersions(const fs::path& tree, int by) {
  for (const auto& stage : fs::directory_iterator(tree / "stages")) {
    if (!stage.is_directory()) continue;
    fs::path version = stage.path() / "stage.json";
    nlohmann::json v = nlohmann::json::parse(ReadText(version));
    v["version"] = v.value("version", 0) + by;
    WriteJson(version, v);
  }
  fs::path catalogue = tree / "catalogue" / "GameSetting.json";
  nlohmann::json c = nlohmann::json::parse(ReadText(catalogue));
  for (auto& stage : c["gameStages"]) stage["version"] = stage.value("version", 0) + by;
  WriteJson(catalogue, c);
}

// Turns the authored tree at `tree` into its next release: every bundle
// folder's pictures sit at one more pixel per unit (so every bundle with
// pictures gets new bytes under the same address), and every stage's
// version goes up by one.
inline void NextRelease(const fs::path& tree) {
  std::vector<fs::path> bundleFolders = {tree / "catalogue", tree / "bgasset", tree / "propasset",
                                         tree / "effectasset"};
  for (const auto& stage : fs::directory_iterator(tree / "stages")) {
    if (!stage.is_directory()) continue;
    for (const auto& folder : fs::directory_iterator(stage.path()))
      if (folder.is_directory()) bundleFolders.push_back(folder.path());
  }
  RaiseVersions(tree, 1);
  for (const auto& folder : bundleFolders) {
    if (!fs::is_directory(folder)) continue;
    fs::path file = folder / "pictures.json";
    nlohmann::json j = fs::exists(file) ? nlohmann::json::parse(ReadText(file)) : nlohmann::json::object();
    nlohmann::json& d = j["default"];
    if (!d.is_object()) d = nlohmann::json::object();
    d["pixelsPerUnit"] = d.value("pixelsPerUnit", 100.0) + 1;
    if (auto it = j.find("pictures"); it != j.end() && it->is_object())
      for (auto& [picture, settings] : it->items())
        if (settings.is_object() && settings.contains("pixelsPerUnit"))
          settings["pixelsPerUnit"] = settings.value("pixelsPerUnit", 100.0) + 1;
    WriteJson(file, j);
  }
}

// A stage added to the authored tree: a copy of stage `like` under `name`,
// listed last in the catalogue.
inline void AddStage(const fs::path& tree, const std::string& like, const std::string& name) {
  fs::copy(tree / "stages" / like, tree / "stages" / name, fs::copy_options::recursive);
  fs::path catalogue = tree / "catalogue" / "GameSetting.json";
  nlohmann::json c = nlohmann::json::parse(ReadText(catalogue));
  c["gameStages"].push_back({{"name", name}, {"version", 1}, {"tags", nlohmann::json::array()}});
  WriteJson(catalogue, c);
}

// The steps of uploading a packed release over the served folder, as
// docs/deploying.md orders them.
enum class UploadStep {
  ContentAddressed,     // every <bundle>.<hash>: new names nothing refers to yet
  BundlesAndManifests,  // all but the catalogue; each bundle before its manifest
  VersionFiles,
  Catalogue,            // the catalogue bundle, then its manifest
};
constexpr UploadStep kUploadSteps[] = {UploadStep::ContentAddressed, UploadStep::BundlesAndManifests,
                                       UploadStep::VersionFiles, UploadStep::Catalogue};

inline bool IsCatalogueFile(const fs::path& relative) {
  return relative == "gamesetting" || relative == "gamesetting.manifest";
}

// "<bundle>.<32 hex digits>": a bundle under its content-addressed name.
inline bool IsContentAddressed(const fs::path& relative) {
  std::string ext = relative.extension().string();
  return ext.size() == 33 && ext.find_first_not_of("0123456789abcdef", 1) == std::string::npos;
}

// Copies the files of `step` from the packed release `from` into `to`.
inline void Upload(const fs::path& from, const fs::path& to, UploadStep step) {
  std::vector<fs::path> addressed, bundles, manifests, versions;
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    fs::path rel = fs::relative(e.path(), from);
    if (IsContentAddressed(rel)) addressed.push_back(rel);
    else if (IsCatalogueFile(rel)) continue;
    else if (rel.filename() == "version") versions.push_back(rel);
    else if (rel.extension() == ".manifest") manifests.push_back(rel);
    else bundles.push_back(rel);
  }
  // As the guide says: to a temporary name, then renamed over the old file,
  // so a reader never sees half a file.
  auto put = [&](const fs::path& rel) {
    fs::create_directories((to / rel).parent_path());
    fs::path temp = to / rel;
    temp += ".uploading";
    fs::copy_file(from / rel, temp, fs::copy_options::overwrite_existing);
    fs::rename(temp, to / rel);
  };
  switch (step) {
    case UploadStep::ContentAddressed:
      for (const auto& rel : addressed) put(rel);
      break;
    case UploadStep::BundlesAndManifests:
      for (const auto& rel : bundles) {
        put(rel);
        if (fs::exists(from / (rel.string() + ".manifest"))) put(rel.string() + ".manifest");
      }
      break;
    case UploadStep::VersionFiles:
      for (const auto& rel : versions) put(rel);
      break;
    case UploadStep::Catalogue:
      put("gamesetting");
      put("gamesetting.manifest");
      break;
  }
}

// Bundle name -> the hash its manifest in the served folder names (the
// manifest's "Hash: " line), for every manifest below `served`.
inline std::map<std::string, Hash128> ServedHashes(const fs::path& served) {
  std::map<std::string, Hash128> out;
  for (const auto& e : fs::recursive_directory_iterator(served)) {
    if (e.path().extension() != ".manifest") continue;
    std::istringstream lines(ReadText(e.path()));
    std::string line;
    while (std::getline(lines, line))
      if (line.rfind("Hash: ", 0) == 0)
        if (auto h = Hash128::FromHex(line.substr(6))) out[e.path().stem().string()] = *h;
  }
  return out;
}

// Every bundle in `names` is cached in exactly the version `served` names.
inline void ExpectCachedAsServed(const BundleCache& cache, const std::map<std::string, Hash128>& served,
                                 const std::vector<std::string>& names) {
  for (const auto& name : names) {
    auto it = served.find(name);
    ASSERT_NE(it, served.end()) << name << " is not served";
    auto versions = cache.ListVersions(name);
    ASSERT_EQ(versions.size(), 1u) << name;
    EXPECT_EQ(versions.back().ToHex(), it->second.ToHex()) << name << " is cached in another version than the server's";
    EXPECT_TRUE(cache.IsCached(name, it->second)) << name;
  }
}

}  // namespace plumora::deploy
