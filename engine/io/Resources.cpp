/*
 * Turns resource paths into parsed record documents and decoded sprites read from below one root
 * folder. The header's Load gets its JSON from ReadDocument, then its record reader calls
 * LoadPicture for the pictures that the record names; LoadSprite reaches the same LoadPicture
 * without a record. Finished sprites stay in a map keyed by path below the root, and the mutex
 * guards only that map. LoadPicture reports failures through a string, which its callers pass to
 * Failed, so the log names the requested resource.
 */
#include "engine/io/Resources.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace plumora {
namespace {

// Checks the size before allocating, so an oversized file costs no memory. A file that shrinks
// between the size query and the read gives a short count and fails instead of returning a
// zero-padded tail.
Result<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
  using R = Result<std::vector<std::uint8_t>>;
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return R::Fail("cannot read " + file.string());
  if (size > maxBytes) return R::Fail(file.string() + " is larger than " + std::to_string(maxBytes) + " bytes");
  std::ifstream in(file, std::ios::binary);
  if (!in) return R::Fail("cannot read " + file.string());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != bytes.size()) return R::Fail("cannot read " + file.string());
  return R::Ok(std::move(bytes));
}

}  // namespace

Resources::Resources(std::filesystem::path root) : root_(std::move(root)) {}

bool Resources::SafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  // The <= lets a trailing slash produce one last empty part: for "a/", start becomes 2, equal to
  // the size, and the path is refused. For "a", start also becomes 2 but exceeds the size of 1, so
  // the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::string Resources::FolderOf(std::string_view path) {
  auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string Resources::NameOf(std::string_view path) {
  auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Resources::Failed(std::string_view path, const std::string& why) const {
  std::string text = "Resource " + std::string(path) + " cannot be loaded: " + why;
  Log::Error(text);
  return text;
}

bool Resources::Has(std::string_view path) const {
  if (!SafeRelative(path)) return false;
  std::error_code ec;
  // The error_code overload makes a filesystem error count as absent instead of throwing.
  return std::filesystem::is_regular_file(root_ / (std::string(path) + ".json"), ec);
}

Result<nlohmann::json> Resources::ReadDocument(std::string_view path, std::string_view type) {
  using R = Result<nlohmann::json>;
  if (!SafeRelative(path)) return R::Fail(Failed(path, "not a resource path"));
  auto bytes = ReadFile(root_ / (std::string(path) + ".json"), jsonLimits_.maxBytes);
  if (!bytes) return R::Fail(Failed(path, bytes.error()));
  auto doc = ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                              jsonLimits_);
  if (!doc) return R::Fail(Failed(path, doc.error()));
  const auto& d = doc.value();
  // The order matters: d is const, and operator[] on a const json must not be given a missing key,
  // so each contains comes before its lookup.
  if (!d.is_object() || !d.contains("type") || !d["type"].is_string() || !d.contains("record") ||
      !d["record"].is_object())
    return R::Fail(Failed(path, "a resource file needs a \"type\" and a \"record\" object"));
  if (d["type"].get_ref<const std::string&>() != type)
    return R::Fail(Failed(path, "it is a " + d["type"].get<std::string>() + ", not a " + std::string(type)));
  return doc;
}

SpriteRef Resources::LoadPicture(const std::string& folder, const std::string& entry, const nlohmann::json& document,
                                 std::string& error) {
  if (!SafeRelative(entry)) {
    error = "picture " + entry + " is not a relative path inside the resources";
    return {};
  }
  std::string key = folder.empty() ? entry : folder + "/" + entry;
  {
    // Held for the lookup only, so other threads can use the cache while this one reads and
    // decodes.
    std::lock_guard lock(mutex_);
    if (auto it = sprites_.find(key); it != sprites_.end()) return SpriteRef(it->second, life_);
  }
  auto bytes = ReadFile(root_ / key, std::uintmax_t{64} << 20);
  if (!bytes) {
    error = "picture " + entry + ": " + bytes.error();
    return {};
  }
  auto image = DecodePng(bytes.value(), pngLimits_);
  if (!image) {
    error = "picture " + entry + ": " + image.error();
    return {};
  }
  auto sprite = std::make_shared<Sprite>();
  sprite->name = std::filesystem::path(entry).stem().string();
  if (auto pictures = document.find("pictures"); pictures != document.end() && pictures->is_array()) {
    for (const auto& p : *pictures) {
      if (!p.is_object() || p.value("entry", std::string()) != entry) continue;
      // A zero, negative or non-numeric value leaves the sprite's default of 100 in place.
      if (auto ppu = p.find("pixelsPerUnit"); ppu != p.end() && ppu->is_number() && ppu->get<double>() > 0 &&
                                              std::isfinite(ppu->get<double>()))
        sprite->pixelsPerUnit = ppu->get<float>();
      if (auto pivot = p.find("pivot"); pivot != p.end() && pivot->is_array() && pivot->size() == 2 &&
                                        (*pivot)[0].is_number() && (*pivot)[1].is_number()) {
        // A pivot of [1.5, -0.2] becomes (1, 0).
        sprite->pivotX = std::clamp((*pivot)[0].get<float>(), 0.f, 1.f);
        sprite->pivotY = std::clamp((*pivot)[1].get<float>(), 0.f, 1.f);
      }
    }
  }
  sprite->image = std::make_shared<const Image>(std::move(image).value());
  std::lock_guard lock(mutex_);
  // Two threads may both miss and decode the same picture. emplace keeps the first sprite stored,
  // and both callers get that one.
  auto [it, added] = sprites_.emplace(key, std::move(sprite));
  return SpriteRef(it->second, life_);
}

Result<SpriteRef> Resources::LoadSprite(std::string_view path) {
  std::string error;
  auto sprite = LoadPicture(FolderOf(path), NameOf(path) + ".png", nlohmann::json::object(), error);
  // The error text is the only sign of failure, so LoadPicture must set it on every failing return
  // and leave it empty on success.
  if (!error.empty()) return Result<SpriteRef>::Fail(Failed(path, error));
  return Result<SpriteRef>::Ok(std::move(sprite));
}

}  // namespace plumora
