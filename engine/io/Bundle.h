#pragma once
// A content bundle: a zip archive whose "index.json" lists the records and the
// pictures inside it.
//
//   { "records":  [ { "name": "Stage", "type": "StageSetting", "entry": "records/Stage.json" } ],
//     "pictures": [ { "entry": "pictures/icon.png", "pixelsPerUnit": 100, "pivot": [0.5, 0.5] } ] }
//
// Each record entry is the record's JSON (see RecordReader); picture fields hold
// picture entry names. A record of type "Sprite" names one picture directly (the
// cover bundle's "Title" and "Cover").
//
// Everything in a bundle is untrusted: the archive, its entry count and sizes,
// compression ratios, JSON depth and picture sizes are bounded (BundleLimits), and
// any breach is a failed load with a log line, never a crash.
//
// Ownership: bundles are shared (std::shared_ptr<Bundle>); the content store
// keeps one per loaded bundle. Records and sprites come out as AssetRef, which
// go null when the bundle is unloaded with destroy.
//
// \threadsafety Open, LoadRecord, LoadSprite and Unload are meant for the main
// thread; they are internally locked, so the worker side of LoadRecordAsync can
// read the archive at the same time. Pictures are decoded on WorkerPool::Shared().

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/MainQueue.h"
#include "engine/io/AssetRef.h"
#include "engine/io/BoundedJson.h"
#include "engine/io/Png.h"
#include "engine/io/RecordReader.h"
#include "engine/io/Result.h"
#include "engine/io/Sprite.h"
#include "engine/io/WorkerPool.h"
#include "engine/io/ZipArchive.h"

namespace plumora {

struct BundleLimits {
  std::uint64_t maxArchiveBytes = 1ull << 30;
  std::size_t maxEntries = 4096;
  std::uint64_t maxEntryBytes = 64ull << 20;       // uncompressed, any entry
  std::uint64_t maxTotalBytes = 1ull << 30;        // uncompressed, all entries together
  std::uint64_t ratioCheckFrom = 1ull << 20;       // entries this large must also...
  std::uint64_t maxRatio = 200;                    // ...compress no better than this
  JsonLimits json{};                               // index.json and every record
  PngLimits png{};                                 // every picture
  std::uint64_t maxDecodedBytes = 1ull << 30;      // all pictures decoded from the bundle
};

struct BundleRecordInfo {
  std::string name;
  std::string type;
  std::string entry;
};

struct BundlePictureInfo {
  std::string entry;
  float pixelsPerUnit = 100;
  float pivotX = 0.5f;
  float pivotY = 0.5f;
};

// The main-thread view of an asynchronous record load. IsDone turns true (and
// the callback runs) when the completion is drained from the MainQueue.
template <class T>
class LoadRequest {
 public:
  bool IsDone() const { return result_.has_value(); }
  // Precondition: IsDone().
  const Result<AssetRef<T>>& result() const { return *result_; }

 private:
  friend class Bundle;
  std::optional<Result<AssetRef<T>>> result_;
};

class Bundle : public std::enable_shared_from_this<Bundle> {
 public:
  static constexpr std::string_view kSpriteType = "Sprite";
  static constexpr std::string_view kIndexEntry = "index.json";

  // Opens an archive file. `name` is used in log lines (the file name when empty).
  static Result<std::shared_ptr<Bundle>> Open(const std::filesystem::path& file, std::string name = {},
                                              const BundleLimits& limits = {});
  // Opens an archive held in memory (a download, a fuzz input).
  static Result<std::shared_ptr<Bundle>> OpenMemory(std::vector<std::uint8_t> bytes, std::string name,
                                                    const BundleLimits& limits = {});

  ~Bundle();
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;

  const std::string& Name() const { return name_; }
  // True from Open until Unload.
  bool IsLoaded() const;
  const std::vector<BundleRecordInfo>& Records() const { return records_; }
  const std::vector<BundlePictureInfo>& Pictures() const { return pictures_; }
  const BundleRecordInfo* FindRecord(std::string_view name) const;

  // Reads the record `name`, which the index must list with type T::kTypeName,
  // decoding the pictures it refers to (on the worker pool; this call waits).
  // Failures are logged.
  template <ReadableRecord T>
  Result<AssetRef<T>> LoadRecord(std::string_view name) {
    auto r = LoadErased(name, T::kTypeName, &Build<T>);
    if (!r) return Result<AssetRef<T>>::Fail(r.error());
    return Result<AssetRef<T>>::Ok(
        AssetRef<T>(std::static_pointer_cast<const T>(std::move(r).value()), life_));
  }

  // Reads the record `name` on the worker pool. `queue` must outlive the
  // request's completion; the completion runs inside queue.Drain() on the main
  // thread, after which the request IsDone. A bundle unloaded with destroy
  // before the completion runs makes the load fail.
  template <ReadableRecord T>
  std::shared_ptr<LoadRequest<T>> LoadRecordAsync(std::string name, MainQueue& queue,
                                                  std::function<void(const Result<AssetRef<T>>&)> done = {}) {
    auto request = std::make_shared<LoadRequest<T>>();
    auto self = shared_from_this();
    WorkerPool::Shared().Post([self, name = std::move(name), &queue, request, done = std::move(done)]() mutable {
      auto r = self->LoadRecord<T>(name);
      queue.Post([self, request, done = std::move(done), r = std::move(r)]() mutable {
        if (r && !self->life_->Alive())
          r = Result<AssetRef<T>>::Fail("bundle " + self->name_ + " was unloaded while loading");
        request->result_.emplace(std::move(r));
        if (done) done(*request->result_);
      });
    });
    return request;
  }

  // The picture named by a record of type "Sprite".
  Result<SpriteRef> LoadSprite(std::string_view name);

  // Starts decoding every picture on the worker pool, for a caller about to
  // read the records (the first record read does this too). Does nothing when
  // the pictures would not all fit the decoded-bytes budget. Idempotent.
  void DecodeAhead();
  // Whether every picture decoding ahead is done (true when none was started):
  // reading a record now waits for no worker.
  bool DecodedAhead() const;

  // Closes the archive. With destroyRecords, every record and sprite taken from
  // the bundle reads null from now on; without, they stay usable. Idempotent.
  void Unload(bool destroyRecords);

  const std::shared_ptr<AssetLife>& Life() const { return life_; }
  // Bytes of pixels decoded so far (bounded by maxDecodedBytes).
  std::uint64_t DecodedBytes() const;

 private:
  using Builder = std::shared_ptr<const void> (*)(const nlohmann::json& doc, std::string_view name,
                                                   const RecordReader::PictureLookup& lookup, std::string& error);

  template <class T>
  static std::shared_ptr<const void> Build(const nlohmann::json& doc, std::string_view name,
                                           const RecordReader::PictureLookup& lookup, std::string& error) {
    auto record = std::make_shared<T>();
    RecordReader reader(doc, lookup);
    if (!reader.ReadRoot(*record)) {
      error = reader.error();
      return nullptr;
    }
    if constexpr (requires { record->name = std::string(name); }) record->name = std::string(name);
    return record;
  }

  Bundle(std::string name, const BundleLimits& limits);
  static Result<std::shared_ptr<Bundle>> Finish(std::shared_ptr<Bundle> bundle, std::unique_ptr<ZipArchive> archive);
  Result<std::shared_ptr<const void>> LoadErased(std::string_view name, std::string_view type, Builder build);
  std::string ReadIndex();
  Result<std::vector<std::uint8_t>> ReadEntry(const std::string& entry, std::uint64_t maxBytes);
  // Decodes (or finds cached) every picture of `entries`. \returns an error text or "".
  std::string DecodePictures(const std::vector<std::string>& entries);
  // Pictures decoded on the worker pool ahead of the records that use them
  // (DecodeAhead), so a record's pictures are ready or on their way when it is
  // read. Only when the whole bundle fits the decoded-bytes budget (otherwise
  // pictures are decoded as records ask for them, and refused in that order).
  struct Ahead {
    std::atomic<int> state{0};  // 0 queued, 1 decoding, 2 done
    BundlePictureInfo info;
    std::uint64_t bytes = 0;               // reserved for its pixels
    std::string error;                     // once done: why it failed
    std::shared_ptr<const Sprite> sprite;  // once done: the picture, until a record takes it
  };
  void StartDecodingAhead();
  void DecodeAhead(Ahead& ahead);
  // \returns the error text of the first failed picture, or "".
  std::string TakeAhead(const std::vector<std::shared_ptr<Ahead>>& wanted);
  std::shared_ptr<const Sprite> CachedSprite(const std::string& entry) const;
  const BundlePictureInfo* FindPicture(const std::string& entry) const;
  Result<std::shared_ptr<const void>> FailLoad(std::string message) const;

  std::string name_;
  BundleLimits limits_;
  std::shared_ptr<AssetLife> life_ = std::make_shared<AssetLife>();
  std::vector<std::uint8_t> memory_;  // backing bytes of an in-memory archive

  mutable std::mutex mutex_;  // guards everything below
  std::unique_ptr<ZipArchive> archive_;
  bool loaded_ = false;
  std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites_;
  std::uint64_t decodedBytes_ = 0;  // pictures handed to records
  std::uint64_t aheadBytes_ = 0;    // decoded (or decoding) ahead, not yet handed out
  std::condition_variable aheadDone_;
  std::map<std::string, std::shared_ptr<Ahead>, std::less<>> ahead_;  // filled once, by DecodeAhead
  std::once_flag aheadStarted_;

  // Set once by Open, read-only after.
  std::vector<BundleRecordInfo> records_;
  std::vector<BundlePictureInfo> pictures_;
};

}  // namespace plumora
