/*
 * Opens an archive, checks its index against size and count limits, and then serves records and
 * sprites from it by name. A record is read as bounded JSON and built twice: once to learn which
 * pictures it needs, and again when those are decoded and cached. Pictures come either from jobs
 * started ahead on the worker pool or from a decode on request, and both count against one budget
 * of decoded bytes. mutex_ guards the archive, the sprite cache, the byte counts and the results
 * of the jobs, while PNG decoding itself runs outside it. Unload ends reading for good.
 */
#include "engine/io/Bundle.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <set>

#include "engine/core/Log.h"

namespace plumora {
namespace {

using json = nlohmann::json;

// The sprite name is the file name without folder or last extension: "a/b.c.png" gives "b.c". A
// leading dot does not count as an extension, so ".png" stays whole.
std::string StemOf(const std::string& entry) {
  auto slash = entry.find_last_of('/');
  std::string file = slash == std::string::npos ? entry : entry.substr(slash + 1);
  auto dot = file.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

// Fields that are absent keep the defaults of `out`. On failure `out` may be partly filled, so the
// caller must drop it.
bool ReadPictureInfo(const json& p, BundlePictureInfo& out, std::string& error) {
  if (!p.is_object() || !p.contains("entry") || !p["entry"].is_string()) {
    error = "a picture without an entry name";
    return false;
  }
  out.entry = p["entry"].get<std::string>();
  if (auto it = p.find("pixelsPerUnit"); it != p.end()) {
    // Written as !(x > 0) so that NaN would fail too, as it does in the pivot test below.
    if (!it->is_number() || !(it->get<double>() > 0) || !std::isfinite(it->get<double>()) || it->get<double>() > 1e6) {
      error = "picture " + out.entry + ": pixelsPerUnit must be a positive number";
      return false;
    }
    out.pixelsPerUnit = it->get<float>();
  }
  if (auto it = p.find("pivot"); it != p.end()) {
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
      error = "picture " + out.entry + ": pivot must be two numbers";
      return false;
    }
    double x = (*it)[0].get<double>(), y = (*it)[1].get<double>();
    if (!(x >= 0 && x <= 1 && y >= 0 && y <= 1)) {
      error = "picture " + out.entry + ": pivot must lie within 0..1";
      return false;
    }
    out.pivotX = static_cast<float>(x);
    out.pivotY = static_cast<float>(y);
  }
  return true;
}

}  // namespace

Bundle::Bundle(std::string name, const BundleLimits& limits) : name_(std::move(name)), limits_(limits) {}

// Destruction does not kill life_, so sprites handed out earlier stay readable unless Unload(true)
// was called first.
Bundle::~Bundle() = default;

Result<std::shared_ptr<Bundle>> Bundle::Open(const std::filesystem::path& file, std::string name,
                                             const BundleLimits& limits) {
  if (name.empty()) name = file.filename().string();
  auto fail = [&](const std::string& why) {
    std::string text = "Bundle " + name + " cannot be loaded: " + why;
    Log::Error(text);
    return Result<std::shared_ptr<Bundle>>::Fail(text);
  };
  std::error_code ec;
  // The size is checked before the archive is opened, so an oversized file costs no parsing.
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return fail("cannot read " + file.string() + ": " + ec.message());
  if (size > limits.maxArchiveBytes)
    return fail("archive of " + std::to_string(size) + " bytes is over the limit of " +
                std::to_string(limits.maxArchiveBytes));
  auto archive = ZipArchive::Open(file);
  if (!archive) return fail("not a readable archive (" + archive.error() + ")");
  return Finish(std::shared_ptr<Bundle>(new Bundle(std::move(name), limits)), std::move(archive).value());
}

Result<std::shared_ptr<Bundle>> Bundle::OpenMemory(std::vector<std::uint8_t> bytes, std::string name,
                                                   const BundleLimits& limits) {
  auto fail = [&](const std::string& why) {
    std::string text = "Bundle " + name + " cannot be loaded: " + why;
    Log::Error(text);
    return Result<std::shared_ptr<Bundle>>::Fail(text);
  };
  if (bytes.size() > limits.maxArchiveBytes)
    return fail("archive of " + std::to_string(bytes.size()) + " bytes is over the limit of " +
                std::to_string(limits.maxArchiveBytes));
  auto bundle = std::shared_ptr<Bundle>(new Bundle(std::move(name), limits));
  // The bytes move into the bundle before the archive is opened on them, so it works on storage
  // the bundle owns. Unload drops the archive first and this storage second.
  bundle->memory_ = std::move(bytes);
  auto archive = ZipArchive::OpenMemory(bundle->memory_);
  if (!archive) return fail("not a readable archive (" + archive.error() + ")");
  return Finish(std::move(bundle), std::move(archive).value());
}

// The common end of both ways to open. loaded_ must be set before ReadIndex, because ReadEntry
// refuses to read from a bundle that is not loaded. A bad index unloads the half-filled bundle,
// and the caller gets only the error.
Result<std::shared_ptr<Bundle>> Bundle::Finish(std::shared_ptr<Bundle> bundle, std::unique_ptr<ZipArchive> archive) {
  bundle->archive_ = std::move(archive);
  bundle->loaded_ = true;
  std::string error = bundle->ReadIndex();
  if (!error.empty()) {
    std::string text = "Bundle " + bundle->name_ + " cannot be loaded: " + error;
    Log::Error(text);
    bundle->Unload(true);
    return Result<std::shared_ptr<Bundle>>::Fail(text);
  }
  return Result<std::shared_ptr<Bundle>>::Ok(std::move(bundle));
}

// Returns an empty string on success, otherwise the reason. It fills records_ and pictures_
// without the mutex, which works because no other thread has the bundle yet; nothing changes the
// two lists afterwards.
std::string Bundle::ReadIndex() {
  std::int64_t count = archive_->Count();
  if (count < 0) return "cannot list the archive";
  if (static_cast<std::uint64_t>(count) > limits_.maxEntries)
    return "archive has " + std::to_string(count) + " entries, more than the limit of " +
           std::to_string(limits_.maxEntries);
  std::uint64_t total = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    ZipEntryInfo st;
    if (!archive_->Stat(static_cast<std::uint64_t>(i), st)) return "cannot read the archive's listing";
    // Entries without a known size are left out of the sum; ReadEntry later refuses to unpack
    // them.
    if (st.sizeKnown) total += st.size;
    if (total > limits_.maxTotalBytes)
      return "archive unpacks to more than " + std::to_string(limits_.maxTotalBytes) + " bytes";
  }

  auto text = ReadEntry(std::string(kIndexEntry), limits_.json.maxBytes);
  if (!text) return text.error();
  auto doc = ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                              limits_.json);
  if (!doc) return std::string(kIndexEntry) + ": " + doc.error();
  const json& index = doc.value();
  if (!index.is_object()) return std::string(kIndexEntry) + " is not a JSON object";

  // Each listed entry must exist in the archive, so a missing one fails the opening instead of a
  // later load.
  auto entryExists = [&](const std::string& entry) { return archive_->Locate(entry) >= 0; };

  if (auto it = index.find("records"); it != index.end()) {
    if (!it->is_array()) return std::string(kIndexEntry) + ": records must be a list";
    std::set<std::string, std::less<>> names;
    for (const auto& r : *it) {
      if (!r.is_object() || !r.contains("name") || !r["name"].is_string() || !r.contains("type") ||
          !r["type"].is_string() || !r.contains("entry") || !r["entry"].is_string())
        return std::string(kIndexEntry) + ": every record needs a name, a type and an entry";
      BundleRecordInfo info{r["name"].get<std::string>(), r["type"].get<std::string>(), r["entry"].get<std::string>()};
      // Names must be unique because FindRecord returns the first match, which would hide a second
      // record. Two records may still share an entry.
      if (!names.insert(info.name).second) return "record " + info.name + " is listed twice";
      if (!entryExists(info.entry)) return "record " + info.name + ": entry " + info.entry + " is missing";
      records_.push_back(std::move(info));
    }
  }
  if (auto it = index.find("pictures"); it != index.end()) {
    if (!it->is_array()) return std::string(kIndexEntry) + ": pictures must be a list";
    for (const auto& p : *it) {
      BundlePictureInfo info;
      std::string error;
      if (!ReadPictureInfo(p, info, error)) return std::string(kIndexEntry) + ": " + error;
      if (!entryExists(info.entry)) return "picture entry " + info.entry + " is missing";
      pictures_.push_back(std::move(info));
    }
  }
  return {};
}

bool Bundle::IsLoaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

// Counts pictures already taken into use or reserved for a decode on request. Those decoded ahead
// are counted in aheadBytes_ until a record takes them.
std::uint64_t Bundle::DecodedBytes() const {
  std::lock_guard lock(mutex_);
  return decodedBytes_;
}

// The pointer leads into records_, which stays as it is after opening, so it is valid as long as
// the bundle, even once unloaded.
const BundleRecordInfo* Bundle::FindRecord(std::string_view name) const {
  for (const auto& r : records_)
    if (r.name == name) return &r;
  return nullptr;
}

const BundlePictureInfo* Bundle::FindPicture(const std::string& entry) const {
  for (const auto& p : pictures_)
    if (p.entry == entry) return &p;
  return nullptr;
}

// Takes mutex_ itself, so call it without holding the lock. The lock is held through the
// unpacking, which keeps Unload from removing the archive midway and makes entry reads take turns.
Result<std::vector<std::uint8_t>> Bundle::ReadEntry(const std::string& entry, std::uint64_t maxBytes) {
  using R = Result<std::vector<std::uint8_t>>;
  std::lock_guard lock(mutex_);
  if (!loaded_ || !archive_) return R::Fail("bundle is unloaded");
  std::int64_t index = archive_->Locate(entry);
  if (index < 0) return R::Fail("entry " + entry + " is missing");
  ZipEntryInfo st;
  if (!archive_->Stat(static_cast<std::uint64_t>(index), st) || !st.sizeKnown)
    return R::Fail("entry " + entry + " has no size");
  // The stricter of the caller's limit and the bundle's limit applies, and it is tested on the
  // listed size before the buffer is allocated.
  std::uint64_t limit = std::min(maxBytes, limits_.maxEntryBytes);
  if (st.size > limit)
    return R::Fail("entry " + entry + " unpacks to " + std::to_string(st.size) + " bytes, over the limit of " +
                   std::to_string(limit));
  // Small entries skip the ratio test. The division drops the remainder: with a limit of 100, 1009
  // bytes from 10 give 100 and pass, while 1010 give 101 and fail. A compressed size of 0 counts
  // as 1 to avoid dividing by zero.
  if (st.size >= limits_.ratioCheckFrom && st.compressedSizeKnown &&
      st.size / std::max<std::uint64_t>(st.compressedSize, 1) > limits_.maxRatio)
    return R::Fail("entry " + entry + " is compressed more than " + std::to_string(limits_.maxRatio) +
                   " to 1 (a zip bomb?)");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.size));
  std::string why = archive_->Read(static_cast<std::uint64_t>(index), bytes);
  if (why.rfind("open: ", 0) == 0) return R::Fail("entry " + entry + " cannot be opened: " + why.substr(6));
  if (why == "damaged") return R::Fail("entry " + entry + " is damaged");
  // The first nine characters of any other message are cut off. Read must return at least that
  // many here, or substr throws.
  if (!why.empty()) return R::Fail("entry " + entry + " is damaged (" + why.substr(9) + ")");
  return R::Ok(std::move(bytes));
}

// Returns a shared pointer, so the sprite outlives an Unload that empties the cache right after
// the lock is released.
std::shared_ptr<const Sprite> Bundle::CachedSprite(const std::string& entry) const {
  std::lock_guard lock(mutex_);
  auto it = sprites_.find(entry);
  return it == sprites_.end() ? nullptr : it->second;
}

void Bundle::DecodeAhead() {
  // Later calls do nothing, and a call made at the same time waits until the jobs are listed.
  // DecodePictures relies on that to search ahead_ without the lock.
  std::call_once(aheadStarted_, [this] { StartDecodingAhead(); });
}

// Failed jobs count as finished. The answer is also true when there are no jobs, as before the
// first DecodeAhead or when the budget ruled them out.
bool Bundle::DecodedAhead() const {
  std::lock_guard lock(mutex_);
  return std::all_of(ahead_.begin(), ahead_.end(), [](const auto& entry) { return entry.second->state.load() == 2; });
}

// Lists one job per usable picture under the lock, then posts them after releasing it. Each job's
// state goes from 0 (unclaimed) to 1 (claimed) to 2 (finished).
void Bundle::StartDecodingAhead() {
  std::vector<std::shared_ptr<Ahead>> jobs;
  {
    std::lock_guard lock(mutex_);
    if (!loaded_ || !archive_) return;
    std::uint64_t total = 0;
    for (const auto& picture : pictures_) {
      // The header alone gives the size; a picture it does not describe, or
      // one over the size limits, is left to the record that asks for it.
      std::int64_t index = archive_->Locate(picture.entry);
      if (index < 0) continue;
      // In a PNG file the width and height end at byte 24, so this much is enough to learn the
      // size without unpacking the picture.
      std::uint8_t head[24];
      std::size_t got = archive_->ReadHead(static_cast<std::uint64_t>(index), head, sizeof head);
      std::uint32_t w = 0, h = 0;
      if (got != sizeof head || !ReadPngSize(head, w, h) || w > limits_.png.maxWidth ||
          h > limits_.png.maxHeight || ahead_.count(picture.entry))
        continue;
      auto job = std::make_shared<Ahead>();
      job->info = picture;
      // Four bytes a pixel, so 1000 x 500 needs 2,000,000. Widening before the multiplication
      // keeps large sizes from wrapping at 32 bits.
      job->bytes = std::uint64_t{w} * h * 4;
      total += job->bytes;
      ahead_.emplace(picture.entry, job);
      jobs.push_back(std::move(job));
    }
    // All or nothing: if the pictures do not fit the budget together, none is decoded ahead, and
    // each is decoded and charged only when a record asks for it.
    if (decodedBytes_ + total > limits_.maxDecodedBytes) {
      ahead_.clear();
      return;
    }
    aheadBytes_ = total;
  }
  WorkerPool& pool = WorkerPool::Shared();
  // The captured shared pointer keeps the bundle alive until the job has run. The exchange lets
  // just one thread claim a picture, so a job that TakeAhead has already claimed ends here at
  // once.
  for (auto& job : jobs)
    pool.Post([self = shared_from_this(), job] {
      int queued = 0;
      if (job->state.compare_exchange_strong(queued, 1)) self->DecodeAhead(*job);
    });
}

// The caller must have moved the state from 0 to 1. Reading takes the lock for itself, decoding
// runs without it, and the result is stored under it.
void Bundle::DecodeAhead(Ahead& ahead) {
  const std::string& entry = ahead.info.entry;
  std::string error;
  std::shared_ptr<Sprite> sprite;
  auto bytes = ReadEntry(entry, limits_.maxEntryBytes);
  if (!bytes) {
    error = bytes.error();
  } else {
    auto image = DecodePng(bytes.value(), limits_.png);
    if (!image) {
      error = "picture " + entry + ": " + image.error();
    } else {
      sprite = std::make_shared<Sprite>();
      sprite->name = StemOf(entry);
      sprite->pixelsPerUnit = ahead.info.pixelsPerUnit;
      sprite->pivotX = ahead.info.pivotX;
      sprite->pivotY = ahead.info.pivotY;
      sprite->image = std::make_shared<const Image>(std::move(image).value());
    }
  }
  std::lock_guard lock(mutex_);
  ahead.error = std::move(error);
  // After an Unload the sprite is dropped, so nothing is cached for a bundle that is gone.
  if (loaded_) ahead.sprite = std::move(sprite);
  // Set under the lock and after the result, so a waiter in TakeAhead cannot miss the wake-up or
  // see a finished job without its outcome.
  ahead.state = 2;
  aheadDone_.notify_all();
}

// Moves finished sprites into the cache and their bytes from aheadBytes_ to decodedBytes_.
// Claiming the unstarted jobs first means the wait below is only for jobs already running on some
// thread, so a pool worker can call this without waiting on its own queue.
std::string Bundle::TakeAhead(const std::vector<std::shared_ptr<Ahead>>& wanted) {
  // Pictures nobody has started are decoded here, the others waited for.
  for (const auto& job : wanted) {
    int queued = 0;
    if (job->state.compare_exchange_strong(queued, 1)) DecodeAhead(*job);
  }
  std::unique_lock lock(mutex_);
  aheadDone_.wait(lock, [&] {
    return std::all_of(wanted.begin(), wanted.end(), [](const auto& job) { return job->state.load() == 2; });
  });
  for (const auto& job : wanted) {
    // The error stays in the job, so each later record that needs this picture fails the same way
    // without another decode. Sprites before it in the list are cached already.
    if (!job->error.empty()) return job->error;
    if (!job->sprite) continue;  // taken by an earlier record, or unloaded
    decodedBytes_ += job->bytes;
    aheadBytes_ -= job->bytes;
    if (loaded_) sprites_.emplace(job->info.entry, std::move(job->sprite));
    job->sprite.reset();
  }
  return {};
}

// Returns an empty string once the requested pictures are decoded, otherwise the first error.
// Cached pictures are skipped, those with a job are taken from it, and the rest are read and
// decoded here.
std::string Bundle::DecodePictures(const std::vector<std::string>& requested) {
  // The first record read starts every picture decoding: the next record's
  // are then on their way while this one is built.
  DecodeAhead();
  std::vector<std::shared_ptr<Ahead>> wanted;
  std::vector<std::string> entries;
  for (const auto& entry : requested) {
    if (CachedSprite(entry)) continue;
    if (auto it = ahead_.find(entry); it != ahead_.end())
      wanted.push_back(it->second);
    else
      entries.push_back(entry);
  }
  if (!wanted.empty())
    if (std::string error = TakeAhead(wanted); !error.empty()) return error;
  if (entries.empty()) return {};

  struct Job {
    std::string entry;
    BundlePictureInfo info;
    std::vector<std::uint8_t> bytes;
    Result<Image> image = Result<Image>::Fail("not decoded");
  };
  std::vector<Job> jobs;
  for (const auto& entry : entries) {
    // Asked again because another thread may have cached the picture while TakeAhead was waiting.
    if (CachedSprite(entry)) continue;
    const BundlePictureInfo* info = FindPicture(entry);
    if (!info) return "picture " + entry + " is not in the bundle";
    auto bytes = ReadEntry(entry, limits_.maxEntryBytes);
    if (!bytes) return bytes.error();
    std::uint32_t w = 0, h = 0;
    if (!ReadPngSize(bytes.value(), w, h)) return "picture " + entry + " is not a PNG file";
    if (w > limits_.png.maxWidth || h > limits_.png.maxHeight)
      return "picture " + entry + " is " + std::to_string(w) + "x" + std::to_string(h) + ", over the limit of " +
             std::to_string(limits_.png.maxWidth) + "x" + std::to_string(limits_.png.maxHeight);
    {
      // Reserve the pixels before decoding, so parallel decodes cannot overrun the budget together.
      std::lock_guard lock(mutex_);
      std::uint64_t need = std::uint64_t{w} * h * 4;
      // Pictures still being decoded ahead count too, since their memory is already promised: with
      // a limit of 100, 50 decoded and 30 ahead, a picture needing 21 is refused.
      if (decodedBytes_ + aheadBytes_ + need > limits_.maxDecodedBytes)
        return "picture " + entry + " would take the bundle's decoded pictures over " +
               std::to_string(limits_.maxDecodedBytes) + " bytes";
      decodedBytes_ += need;
    }
    jobs.push_back(Job{entry, *info, std::move(bytes).value()});
  }

  WorkerPool& pool = WorkerPool::Shared();
  // A pool worker decodes in place, because waiting for other pool jobs could block for good if
  // all workers did so. A single picture gains nothing from the pool.
  if (pool.OnWorker() || jobs.size() <= 1) {
    for (auto& job : jobs) job.image = DecodePng(job.bytes, limits_.png);
  } else {
    std::vector<std::future<void>> done;
    done.reserve(jobs.size());
    for (auto& job : jobs) done.push_back(pool.Submit([&job, this] { job.image = DecodePng(job.bytes, limits_.png); }));
    // The tasks hold references into `jobs`, so all of them must end before the vector is read or
    // destroyed, and it must not grow after the first is submitted.
    for (auto& f : done) f.wait();
  }

  std::lock_guard lock(mutex_);
  for (auto& job : jobs) {
    if (!job.image) return "picture " + job.entry + ": " + job.image.error();
    auto sprite = std::make_shared<Sprite>();
    sprite->name = StemOf(job.entry);
    sprite->pixelsPerUnit = job.info.pixelsPerUnit;
    sprite->pivotX = job.info.pivotX;
    sprite->pivotY = job.info.pivotY;
    sprite->image = std::make_shared<const Image>(std::move(job.image).value());
    // If another thread cached the same picture first, emplace keeps that sprite, and later
    // lookups share it.
    if (loaded_) sprites_.emplace(job.entry, std::move(sprite));
  }
  return {};
}

Result<std::shared_ptr<const void>> Bundle::FailLoad(std::string message) const {
  Log::Error("Bundle " + name_ + ": " + message);
  return Result<std::shared_ptr<const void>>::Fail(std::move(message));
}

// `build` runs twice on the same document, so it must give the same result each time and accept
// empty sprite references in the first pass.
Result<std::shared_ptr<const void>> Bundle::LoadErased(std::string_view name, std::string_view type, Builder build) {
  if (!IsLoaded()) return FailLoad("cannot read " + std::string(name) + ": the bundle is unloaded");
  const BundleRecordInfo* info = FindRecord(name);
  if (!info) return FailLoad("no record named " + std::string(name));
  // The result carries no C++ type, so this comparison is what ties the stored record to the type
  // asked for.
  if (info->type != type)
    return FailLoad("record " + std::string(name) + " is a " + info->type + ", not a " + std::string(type));
  auto bytes = ReadEntry(info->entry, limits_.json.maxBytes);
  if (!bytes) return FailLoad("record " + std::string(name) + ": " + bytes.error());
  auto doc = ParseBoundedJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
                              limits_.json);
  if (!doc) return FailLoad("record " + std::string(name) + ": " + doc.error());

  // First pass: learn which pictures the record needs.
  std::vector<std::string> wanted;
  std::string error;
  // Each picture is noted once, however many fields use it, so it is decoded and charged once. The
  // empty reference comes with no error text, unlike a failed lookup in the second pass.
  RecordReader::PictureLookup collect = [&wanted](const std::string& entry, std::string&) {
    if (std::find(wanted.begin(), wanted.end(), entry) == wanted.end()) wanted.push_back(entry);
    return SpriteRef();
  };
  // The record built here is thrown away. A malformed record fails at this point, before any
  // picture is decoded for it.
  if (!build(doc.value(), name, collect, error)) return FailLoad("record " + std::string(name) + ": " + error);
  if (std::string why = DecodePictures(wanted); !why.empty())
    return FailLoad("record " + std::string(name) + ": " + why);

  // Second pass: the same record with its sprites.
  RecordReader::PictureLookup resolve = [this](const std::string& entry, std::string& err) {
    auto sprite = CachedSprite(entry);
    if (!sprite) {
      err = "picture " + entry + " was not decoded (bundle unloaded?)";
      return SpriteRef();
    }
    return SpriteRef(std::move(sprite), life_);
  };
  auto record = build(doc.value(), name, resolve, error);
  if (!record) return FailLoad("record " + std::string(name) + ": " + error);
  return Result<std::shared_ptr<const void>>::Ok(std::move(record));
}

// A sprite record has no JSON of its own: its entry is the picture, which goes straight to
// DecodePictures and gets its scale and pivot from the picture list.
Result<SpriteRef> Bundle::LoadSprite(std::string_view name) {
  using R = Result<SpriteRef>;
  auto fail = [&](std::string message) {
    Log::Error("Bundle " + name_ + ": " + message);
    return R::Fail(std::move(message));
  };
  if (!IsLoaded()) return fail("cannot read " + std::string(name) + ": the bundle is unloaded");
  const BundleRecordInfo* info = FindRecord(name);
  if (!info) return fail("no record named " + std::string(name));
  if (info->type != kSpriteType)
    return fail("record " + std::string(name) + " is a " + info->type + ", not a " + std::string(kSpriteType));
  if (std::string why = DecodePictures({info->entry}); !why.empty()) return fail(why);
  auto sprite = CachedSprite(info->entry);
  if (!sprite) return fail("picture " + info->entry + " was not decoded (bundle unloaded?)");
  return R::Ok(SpriteRef(std::move(sprite), life_));
}

// Waits for an entry read in progress, then frees the archive and the cache; nothing sets loaded_
// again. A second call is harmless, and Unload(true) after Unload(false) still kills the
// references.
void Bundle::Unload(bool destroyRecords) {
  std::lock_guard lock(mutex_);
  archive_.reset();
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<std::uint8_t>().swap(memory_);
  loaded_ = false;
  sprites_.clear();
  for (auto& [entry, job] : ahead_) job->sprite.reset();
  if (destroyRecords) life_->Kill();
}

}  // namespace plumora
