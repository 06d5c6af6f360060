/*
 * Writes small zip bundles to a temporary folder, opens them through Bundle and checks the
 * records, sprites, errors and log lines that come back. GoodEntries supplies one valid set of
 * entries; most failure cases change a copy of it in one place before WriteZip packs it, so the
 * expected message can only come from that change. The same Front record is loaded throughout,
 * which ties the picture sizes and counts in the checks to GoodEntries. The asynchronous tests
 * drain a MainQueue themselves, and the order of unloading and draining is part of what they
 * check.
 */
#include "engine/io/Bundle.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/WorkerPool.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

using Bytes = std::vector<std::uint8_t>;
using json = nlohmann::json;

// A small record type of the engine's own tests: a named picture list.
struct Poster {
  // Has to equal the "type" given in index.json: LoadRecord compares the two and refuses a record
  // of another type.
  static constexpr std::string_view kTypeName = "Poster";
  // Not read in Read; the loader fills it with the record's name from the index, "Front" here.
  std::string name;
  std::string caption;
  SpriteRef picture;
  std::vector<SpriteRef> thumbs;
  // The JSON holds picture entry names such as "big.png", which the reader turns into sprite refs;
  // a null becomes an empty ref.
  void Read(RecordReader& r) {
    r.Field("caption", caption);
    r.Field("picture", picture);
    r.Field("thumbs", thumbs);
  }
};

// Nothing in the index has this type, so asking for Front as Other has to fail on the type name
// alone.
struct Other {
  static constexpr std::string_view kTypeName = "Other";
  void Read(RecordReader&) {}
};

// The shade goes into every byte, alpha included, so a test can recognise a decoded picture by its
// first byte.
Bytes Png(int w, int h, std::uint8_t shade) {
  Image img = Image::Make(w, h);
  for (auto& b : img.pixels) b = shade;
  return EncodePng(img);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes a zip with libzip; entries are stored or deflated as asked.
void WriteZip(const std::filesystem::path& file, const std::map<std::string, Bytes>& entries, bool deflate = true) {
  // The ASSERT macros return from this function only, so a test goes on after a failed write,
  // though it is already marked as failed.
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  std::vector<Bytes> keep;
  keep.reserve(entries.size());
  for (const auto& [name, data] : entries) {
    keep.push_back(data);
    // libzip keeps the pointer and reads the bytes at zip_close, so the buffer must stay alive
    // until then; the final 0 leaves freeing it to us.
    zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
    zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    ASSERT_GE(idx, 0);
    zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
  }
  // The archive is really written here, so write errors show up at this call and not at the adds
  // above.
  ASSERT_EQ(zip_close(z), 0);
}

Bytes ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, Bytes> GoodEntries() {
  // The JSON library makes an object of a braced list whose elements are all pairs starting with a
  // string, and an array of any other: {0.25, 1} stays an array.
  json index = {{"records",
                 {{{"name", "Front"}, {"type", "Poster"}, {"entry", "records/Front.json"}},
                  {{"name", "Logo"}, {"type", "Sprite"}, {"entry", "logo.png"}}}},
                {"pictures",
                 {{{"entry", "big.png"}, {"pixelsPerUnit", 50}, {"pivot", {0.25, 1}}},
                  {{"entry", "small.png"}},
                  {{"entry", "logo.png"}}}}};
  // big.png is used twice to show that one sprite is shared, and the null gives an empty thumb.
  json front = {{"caption", "hello"}, {"picture", "big.png"}, {"thumbs", {"small.png", "big.png", nullptr}}};
  return {{"index.json", Text(index.dump())},
          {"records/Front.json", Text(front.dump())},
          {"big.png", Png(6, 4, 200)},
          {"small.png", Png(2, 2, 10)},
          {"logo.png", Png(3, 3, 90)}};
}

class BundleTest : public ::testing::Test {
 protected:
  testkit::TempDir dir;
  LogCapture log;

  std::filesystem::path Good() {
    auto file = dir / "good.bundle";
    WriteZip(file, GoodEntries());
    return file;
  }
};

TEST_F(BundleTest, ReadsRecordsWithTheirPictures) {
  auto bundle = Bundle::Open(Good(), "posters");
  ASSERT_TRUE(bundle) << bundle.error();
  auto b = bundle.value();
  EXPECT_EQ(b->Name(), "posters");
  EXPECT_TRUE(b->IsLoaded());
  ASSERT_EQ(b->Records().size(), 2u);

  auto front = b->LoadRecord<Poster>("Front");
  ASSERT_TRUE(front) << front.error();
  const Poster& p = **front;
  EXPECT_EQ(p.name, "Front");
  EXPECT_EQ(p.caption, "hello");
  ASSERT_TRUE(p.picture);
  EXPECT_EQ(p.picture->name, "big");
  EXPECT_EQ(p.picture->Width(), 6);
  EXPECT_EQ(p.picture->Height(), 4);
  EXPECT_FLOAT_EQ(p.picture->pixelsPerUnit, 50);
  EXPECT_FLOAT_EQ(p.picture->pivotX, 0.25f);
  EXPECT_FLOAT_EQ(p.picture->pivotY, 1.f);
  EXPECT_EQ(p.picture->image->pixels[0], 200);
  ASSERT_EQ(p.thumbs.size(), 3u);
  EXPECT_FLOAT_EQ(p.thumbs[0]->pixelsPerUnit, 100) << "unlisted settings take the defaults";
  EXPECT_EQ(p.thumbs[1], p.picture) << "one picture, one sprite";
  EXPECT_TRUE(p.thumbs[2].IsEmpty());
  // Front's two pictures hold 24 + 4 pixels of 4 bytes, 112 in all: big.png counts once although
  // it is used twice, and logo.png is not decoded yet.
  EXPECT_EQ(b->DecodedBytes(), (6u * 4 + 2 * 2) * 4);

  auto logo = b->LoadSprite("Logo");
  ASSERT_TRUE(logo) << logo.error();
  EXPECT_EQ(logo.value()->Width(), 3);
}

// The stage build waits for a bundle's pictures to be decoded before it reads
// its records, so that the main thread never waits on the workers.
TEST_F(BundleTest, DecodedAheadHoldsOnceEveryPictureDecodingAheadIsDone) {
  auto b = Bundle::Open(Good(), "posters").value();
  EXPECT_TRUE(b->DecodedAhead()) << "nothing decoding ahead: nothing to wait for";
  // Every worker busy: the pictures stay queued until they are let go.
  WorkerPool& pool = WorkerPool::Shared();
  // Each blocking task holds its own copy of the shared future, so a single set_value lets all of
  // them go.
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  // One task per worker: with fewer, a free worker could decode the pictures before the check
  // below that they are still pending.
  for (std::size_t i = 0; i < pool.Size(); ++i) pool.Post([go] { go.wait(); });
  b->DecodeAhead();
  EXPECT_FALSE(b->DecodedAhead());
  release.set_value();
  // Waits at most 500 x 10 ms, about five seconds, so a decode that never ends fails the test
  // instead of hanging it.
  for (int i = 0; i < 500 && !b->DecodedAhead(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(b->DecodedAhead());
  auto front = b->LoadRecord<Poster>("Front");
  ASSERT_TRUE(front) << front.error();
  EXPECT_EQ((*front)->picture->Width(), 6);
}

// The bytes are passed as a temporary, so the bundle has to hold them itself: Front is read after
// that call has returned.
TEST_F(BundleTest, OpensFromMemoryToo) {
  auto bundle = Bundle::OpenMemory(ReadAll(Good()), "mem");
  ASSERT_TRUE(bundle) << bundle.error();
  auto front = bundle.value()->LoadRecord<Poster>("Front");
  ASSERT_TRUE(front) << front.error();
  EXPECT_EQ((*front)->caption, "hello");
}

// The picture ref is a copy of the one inside Front, so this also shows that copies are nulled.
// get() is null for a destroyed asset as for an empty field; IsEmpty tells the two apart.
TEST_F(BundleTest, UnloadWithDestroyNullsEverythingTaken) {
  auto b = Bundle::Open(Good()).value();
  auto front = b->LoadRecord<Poster>("Front").value();
  SpriteRef picture = front->picture;
  auto logo = b->LoadSprite("Logo").value();
  b->Unload(true);
  EXPECT_FALSE(b->IsLoaded());
  EXPECT_EQ(front.get(), nullptr);
  EXPECT_EQ(picture.get(), nullptr);
  EXPECT_EQ(logo.get(), nullptr);
  EXPECT_FALSE(picture.IsEmpty()) << "a destroyed ref is not an empty field";
  auto again = b->LoadRecord<Poster>("Front");
  EXPECT_FALSE(again);
  EXPECT_TRUE(log.ContainsPart("the bundle is unloaded"));
}

// What was taken must not lean on the bundle for its data, and that includes the picture reached
// only through Front.
TEST_F(BundleTest, UnloadWithoutDestroyKeepsWhatWasTaken) {
  auto b = Bundle::Open(Good()).value();
  auto front = b->LoadRecord<Poster>("Front").value();
  auto logo = b->LoadSprite("Logo").value();
  b->Unload(false);
  b.reset();  // even the bundle object itself may go
  ASSERT_NE(front.get(), nullptr);
  EXPECT_EQ(front->caption, "hello");
  ASSERT_TRUE(front->picture);
  EXPECT_EQ(front->picture->Width(), 6);
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->Height(), 3);
}

TEST_F(BundleTest, AsyncLoadCompletesOnTheMainQueue) {
  auto b = Bundle::Open(Good()).value();
  MainQueue queue;
  int calls = 0;
  auto request = b->LoadRecordAsync<Poster>("Front", queue, [&](const Result<AssetRef<Poster>>& r) {
    ++calls;
    EXPECT_TRUE(r) << r.error();
  });
  // Without a callback, and for a name that does not exist: the request still has to complete,
  // with a failed result.
  auto missing = b->LoadRecordAsync<Poster>("Nope", queue);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The deadline turns a completion that never arrives into a failed check instead of an endless
  // loop.
  while ((!request->IsDone() || !missing->IsDone()) && std::chrono::steady_clock::now() < deadline) {
    queue.Drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(request->result());
  EXPECT_EQ(request->result().value()->picture->Width(), 6);
  ASSERT_TRUE(missing->IsDone());
  EXPECT_FALSE(missing->result());
}

TEST_F(BundleTest, AsyncLoadFailsWhenTheBundleIsDestroyedFirst) {
  auto b = Bundle::Open(Good()).value();
  MainQueue queue;
  auto request = b->LoadRecordAsync<Poster>("Front", queue);
  // Wait until the worker has posted, then destroy before draining.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (queue.Empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The worker's load has already ended by now, yet the drain must report a failure and not hand
  // out a record of a destroyed bundle.
  b->Unload(true);
  queue.Drain();
  ASSERT_TRUE(request->IsDone());
  EXPECT_FALSE(request->result());
  EXPECT_NE(request->result().error().find("unloaded"), std::string::npos);
}

// Every hostile or broken bundle is a failed load with a log line.
TEST_F(BundleTest, HostileInputsFailWithALogLine) {
  // make writes the file. failsAtOpen says whether Open itself must refuse it, or must succeed and
  // leave the failure to loading Front.
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    std::string expected;  // part of the error and of the logged line
    bool failsAtOpen;
    BundleLimits limits{};
  };
  // Takes change by value and captures a copy, because the returned function runs long after this
  // call has ended.
  auto with = [](std::function<void(std::map<std::string, Bytes>&)> change) {
    return [change](const std::filesystem::path& f) {
      auto e = GoodEntries();
      change(e);
      WriteZip(f, e);
    };
  };
  // deep(3) gives "[[[]]]": valid JSON, so only the nesting can be the reason to refuse it.
  auto deep = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
  };
  BundleLimits tight;
  // 65536 bytes; the case using it makes big.png 131072 bytes long.
  tight.maxEntryBytes = 1 << 16;
  BundleLimits fewEntries;
  // GoodEntries has five entries.
  fewEntries.maxEntries = 3;
  BundleLimits smallBudget;
  // big.png alone decodes to 6 x 4 x 4 = 96 bytes, already over this.
  smallBudget.maxDecodedBytes = 50;

  // A PNG header claiming 100000 x 100000 (with a correct CRC).
  Bytes hugePng = Png(1, 1, 0);
  {
    // A PNG starts with an 8-byte signature and a 4-byte chunk length, so the IHDR type is at 12,
    // its 13 data bytes end at 29 and the CRC follows. In this copy the width is at 4 and the
    // height at 8.
    Bytes ihdr(hugePng.begin() + 12, hugePng.begin() + 29);  // type + data
    auto put = [&](std::size_t at, std::uint32_t v) {
      // PNG numbers are big-endian: 100000 is written as 00 01 86 A0.
      for (int i = 0; i < 4; ++i) ihdr[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    put(4, 100000);
    put(8, 100000);
    // The CRC covers the chunk's type and data but not its length. It has to be right, or the
    // picture could be refused for its checksum and not for its size.
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, ihdr.data(), static_cast<uInt>(ihdr.size())));
    std::copy(ihdr.begin(), ihdr.end(), hugePng.begin() + 12);
    for (int i = 0; i < 4; ++i) hugePng[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  }

  // Faults in the archive, the index or the presence of a listed entry show at open; faults inside
  // an entry show only when Front and its pictures are read. The two blank-filled records differ
  // in size so that one meets the size limit and the other the ratio limit.
  const Case cases[] = {
      {"not a zip", [](auto& f) { WriteAll(f, Text("hello, not an archive")); }, "not a readable archive", true},
      {"empty file", [](auto& f) { WriteAll(f, {}); }, "not a readable archive", true},
      {"truncated zip",
       [this](auto& f) {
         // A zip keeps its directory at the end, so the first half has none.
         Bytes all = ReadAll(Good());
         all.resize(all.size() / 2);
         WriteAll(f, all);
       },
       "not a readable archive", true},
      {"zip bomb",
       with([](auto& e) { e["records/Front.json"] = Bytes(70u << 20, ' '); }), "unpacks to", false},
      {"high compression ratio",
       with([](auto& e) { e["records/Front.json"] = Bytes(2u << 20, ' '); }), "zip bomb", false},
      {"entry over a tight limit",
       with([](auto& e) { e["big.png"] = Bytes(1 << 17, 1); }), "over the limit", false, tight},
      {"too many entries", [](auto& f) { WriteZip(f, GoodEntries()); }, "more than the limit", true, fewEntries},
      {"no index", with([](auto& e) { e.erase("index.json"); }), "index.json is missing", true},
      {"index not an object", with([](auto& e) { e["index.json"] = Text("[1,2]"); }), "not a JSON object", true},
      {"index nested 10000 deep", with([&](auto& e) { e["index.json"] = Text(deep(10000)); }), "nested deeper", true},
      {"index syntax error", with([](auto& e) { e["index.json"] = Text("{\"records\": ["); }), "syntax error", true},
      {"record entry missing", with([](auto& e) { e.erase("records/Front.json"); }), "is missing", true},
      {"picture entry missing", with([](auto& e) { e.erase("small.png"); }), "is missing", true},
      {"record nested 10000 deep",
       with([&](auto& e) { e["records/Front.json"] = Text("{\"caption\":" + deep(10000) + "}"); }), "nested deeper",
       false},
      {"record of the wrong field type",
       with([](auto& e) { e["records/Front.json"] = Text(R"({"caption": 5})"); }), "caption: expected a text", false},
      {"picture not listed",
       with([](auto& e) { e["records/Front.json"] = Text(R"({"picture": "other.png"})"); }), "not in the bundle",
       false},
      {"picture is not a PNG", with([](auto& e) { e["big.png"] = Text("GIF89a......"); }), "not a PNG", false},
      {"huge PNG header", with([&](auto& e) { e["big.png"] = hugePng; }), "100000x100000", false},
      {"decoded bytes over budget", [](auto& f) { WriteZip(f, GoodEntries()); }, "decoded pictures over", false,
       smallBudget},
      {"damaged picture data",
       with([](auto& e) {
         // The closing IEND chunk takes 12 bytes, so cutting 16 also damages the chunk before it,
         // while the header still reads well.
         auto& png = e["big.png"];
         png.resize(png.size() - 16);
       }),
       "bad PNG", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The capture is shared by all cases; without this, errors.back() could be a line from the
    // case before.
    log.Clear();
    auto file = dir / "case.bundle";
    c.make(file);
    auto bundle = Bundle::Open(file, "hostile", c.limits);
    std::string error;
    if (c.failsAtOpen) {
      ASSERT_FALSE(bundle);
      error = bundle.error();
    } else {
      ASSERT_TRUE(bundle) << bundle.error();
      auto r = bundle.value()->LoadRecord<Poster>("Front");
      ASSERT_FALSE(r);
      error = r.error();
    }
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    auto errors = log.Texts(LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("hostile"), std::string::npos) << errors.back();
    EXPECT_NE(errors.back().find(c.expected), std::string::npos) << errors.back();
  }
}

TEST_F(BundleTest, WrongRecordTypeAndUnknownNamesFail) {
  auto b = Bundle::Open(Good(), "posters").value();
  auto wrong = b->LoadRecord<Other>("Front");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "record Front is a Poster, not a Other");
  EXPECT_TRUE(log.Contains("Bundle posters: record Front is a Poster, not a Other"));
  EXPECT_FALSE(b->LoadRecord<Poster>("Back"));
  EXPECT_TRUE(log.Contains("Bundle posters: no record named Back"));
  // The name exists, but as a Poster: LoadSprite has to check the type as well.
  EXPECT_FALSE(b->LoadSprite("Front"));
  EXPECT_TRUE(b->LoadRecord<Poster>("Front")) << "failures leave the bundle usable";
}

// The caption record is 54 bytes long, and both of its headers are rewritten to say 10.
TEST_F(BundleTest, DataLongerThanItsHeaderSaysIsDamaged) {
  auto file = dir / "lying.bundle";
  auto entries = GoodEntries();
  entries["records/Front.json"] = Text(R"({"caption": "a longer caption than the header admits"})");
  WriteZip(file, entries, /*deflate=*/false);
  // Shrink the stated size of the record in both headers (stored, so sizes sit
  // in plain sight): the reader must not trust it.
  Bytes all = ReadAll(file);
  std::string name = "records/Front.json";
  for (std::size_t i = 0; i + name.size() < all.size(); ++i) {
    if (std::equal(name.begin(), name.end(), all.begin() + static_cast<long>(i))) {
      // A central directory header starts with 50 4B 01 02 and has its name 46 bytes in and its
      // sizes from 20; a local header starts with 50 4B 03 04, with the name at 30 and the sizes
      // from 18.
      bool central = i >= 46 && all[i - 46] == 0x50 && all[i - 45] == 0x4b && all[i - 44] == 1 && all[i - 43] == 2;
      bool local = i >= 30 && all[i - 30] == 0x50 && all[i - 29] == 0x4b && all[i - 28] == 3 && all[i - 27] == 4;
      std::size_t at = central ? i - 46 + 20 : local ? i - 30 + 18 : 0;
      // The name also stands in the text of index.json, where no header precedes it; that match
      // must stay unchanged.
      if (!at) continue;
      // Two little-endian 32-bit sizes side by side: 10 0 0 0, twice.
      for (std::size_t k = 0; k < 8; ++k) all[at + k] = k % 4 == 0 ? 10 : 0;  // compressed and uncompressed = 10
    }
  }
  WriteAll(file, all);
  auto bundle = Bundle::Open(file, "lying");
  // Refusing at open and failing at the load are both accepted, as long as the log names the
  // bundle.
  if (!bundle) {
    EXPECT_TRUE(log.ContainsPart("Bundle lying cannot be loaded"));
    return;
  }
  auto r = bundle.value()->LoadRecord<Poster>("Front");
  EXPECT_FALSE(r);
  EXPECT_TRUE(log.ContainsPart("Bundle lying:"));
}

}  // namespace
}  // namespace plumora
