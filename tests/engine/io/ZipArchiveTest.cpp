// The zip reader on hostile archives. Every case is a good archive with one
// fault put in by hand, read both from memory and from a file: it must fail
// with its reason (at Open, or when the entry is read), never read outside
// the bytes it was given.
#include "engine/io/ZipArchive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/testkit/RawDeflate.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

using testkit::RawDeflate;

// Overwrites two bytes in place, low byte first as zip stores its numbers: 0x8000 becomes 00 80.
// Both at and at + 1 must already lie inside b, since nothing here grows it.
void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low half first, so the signature 0x04034b50 comes out as 50 4B 03 04, the letters PK and then 3
// and 4.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
void Append16(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}
void Append32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}

// An archive written field by field, with where each part lies, so that a
// case can put its fault exactly where it means to.
struct Archive {
  struct Item {
    std::string name;
    Bytes data;
    bool deflate;
  };
  Bytes bytes;
  std::vector<std::size_t> local, central;  // each entry's headers
  // directory is the offset of the first central header and end that of the end record; as nothing
  // lies between the two parts, end - directory is the directory's size.
  std::size_t directory = 0, end = 0;

  // Lays the parts down in file order: each entry's local header and data, then the directory,
  // then the end record. An offset is noted as bytes.size() just before its part is appended,
  // which is why the directory loop can come only after every local header has its place. A case
  // later patches fields at fixed distances from these offsets.
  explicit Archive(const std::vector<Item>& items, const std::string& comment = "") {
    for (const Item& item : items) {
      const Bytes packed = item.deflate ? RawDeflate(item.data) : item.data;
      local.push_back(bytes.size());
      Append32(bytes, 0x04034b50u);
      Append16(bytes, 20);  // version needed
      Append16(bytes, 0);   // flags
      Append16(bytes, item.deflate ? 8 : 0);
      Append16(bytes, 0);     // time
      Append16(bytes, 0x21);  // date: 1980-01-01
      // The checksum and the second size are taken from the unpacked data, the first size from the
      // packed bytes; for a stored entry the two sizes are equal.
      Append32(bytes, static_cast<std::uint32_t>(crc32(0, item.data.data(), static_cast<uInt>(item.data.size()))));
      Append32(bytes, static_cast<std::uint32_t>(packed.size()));
      Append32(bytes, static_cast<std::uint32_t>(item.data.size()));
      Append16(bytes, static_cast<std::uint32_t>(item.name.size()));
      Append16(bytes, 4);  // an extra field the directory does not have
      bytes.insert(bytes.end(), item.name.begin(), item.name.end());
      // A field with the id 0xFECA and no content. Data therefore starts at 30 + name + 4 from the
      // local header, and a reader that went by the directory's extra length of 0 would start four
      // bytes early.
      bytes.insert(bytes.end(), {0xCA, 0xFE, 0, 0});
      bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    directory = bytes.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
      // From here the cases count: flags at 8, method at 10, CRC at 16, packed size at 20,
      // unpacked size at 24, name length at 28, comment length at 32, local header offset at 42,
      // and the name itself at 46.
      central.push_back(bytes.size());
      Append32(bytes, 0x02014b50u);
      Append16(bytes, 20);  // made by
      bytes.insert(bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(local[i]) + 4,
                   bytes.begin() + static_cast<std::ptrdiff_t>(local[i]) + 28);  // version .. name length
      Append16(bytes, 0);  // extra
      Append16(bytes, 0);  // comment
      Append16(bytes, 0);  // disk
      Append16(bytes, 0);  // internal attributes
      Append32(bytes, 0);  // external attributes
      Append32(bytes, static_cast<std::uint32_t>(local[i]));
      bytes.insert(bytes.end(), items[i].name.begin(), items[i].name.end());
    }
    end = bytes.size();
    // Within this record the disk number lies at 4, the two entry counts at 8 and 10, the
    // directory's size at 12, its offset at 16 and the comment length at 20. Without a comment it
    // is 22 bytes long, so a file cut to 21 bytes can't hold one.
    Append32(bytes, 0x06054b50u);
    Append16(bytes, 0);
    Append16(bytes, 0);
    Append16(bytes, static_cast<std::uint32_t>(items.size()));
    Append16(bytes, static_cast<std::uint32_t>(items.size()));
    Append32(bytes, static_cast<std::uint32_t>(end - directory));
    Append32(bytes, static_cast<std::uint32_t>(directory));
    Append16(bytes, static_cast<std::uint32_t>(comment.size()));
    bytes.insert(bytes.end(), comment.begin(), comment.end());
  }
};

// Repetitive text, 4490 bytes in all, so that deflate makes it smaller; its first 24 bytes are
// spelled out in the ReadHead check.
Bytes Index() {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "{\"name\": \"record " + std::to_string(i) + "\"},";
  return Text(text);
}

// Each value is cut to its low 8 bits, so i = 300 gives 2100 + 1 = 2101, stored as 53. The i / 300
// term keeps the pattern from repeating exactly every 256 bytes.
Bytes Picture() {
  Bytes b(3000);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 300);
  return b;
}

// index.json deflated, p.png stored: the two kinds the packer writes.
Archive Good(const std::string& comment = "") {
  // The order is relied on by the cases: index 0 is the deflated entry, index 1 the stored one,
  // whose data ends exactly where the directory begins.
  return Archive({{"index.json", Index(), true}, {"p.png", Picture(), false}}, comment);
}

class ZipArchiveTest : public ::testing::Test {
 protected:
  testkit::TempDir dir;

  // Every call reuses one file name and replaces its contents. The stream closes as the function
  // returns, so the caller opens a fully written file.
  std::filesystem::path Write(const Bytes& bytes) {
    auto file = dir.path() / "case.zip";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
};

// What reading an archive came to: Open's error, or each entry's Read result.
struct Outcome {
  std::string openError;
  std::vector<std::string> reads;
  std::vector<Bytes> entries;
};

// Takes the opened archive by value, so it is gone before the caller writes the next case.zip.
// When opening failed, reads stays empty, which is what the cases with an openError expect.
Outcome ReadEach(Result<std::unique_ptr<ZipArchive>> opened) {
  Outcome out;
  if (!opened) {
    out.openError = opened.error();
    return out;
  }
  ZipArchive& zip = *opened.value();
  for (std::int64_t i = 0; i < zip.Count(); ++i) {
    ZipEntryInfo info;
    EXPECT_TRUE(zip.Stat(static_cast<std::uint64_t>(i), info));
    // The buffer has the size the directory lists, so a wrong listed size reaches Read as a buffer
    // that doesn't fit the data.
    Bytes bytes(static_cast<std::size_t>(info.size));
    out.reads.push_back(zip.Read(static_cast<std::uint64_t>(i), bytes));
    out.entries.push_back(std::move(bytes));
  }
  return out;
}

TEST_F(ZipArchiveTest, AGoodArchiveListsLocatesAndReadsItsEntries) {
  // The second comment contains the end record's own signature, and a search backwards from the
  // end of the file meets that copy before the real record.
  for (const Archive& archive : {Good(), Good("a comment holding PK\x05\x06 and more")}) {
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "memory");
      auto zip = fromFile ? ZipArchive::Open(Write(archive.bytes)) : ZipArchive::OpenMemory(archive.bytes);
      ASSERT_TRUE(zip) << zip.error();
      ASSERT_EQ((*zip)->Count(), 2);
      EXPECT_EQ((*zip)->Locate("index.json"), 0);
      EXPECT_EQ((*zip)->Locate("p.png"), 1);
      EXPECT_EQ((*zip)->Locate("p.pn"), -1);
      EXPECT_EQ((*zip)->Locate("q"), -1);
      ZipEntryInfo info;
      ASSERT_TRUE((*zip)->Stat(0, info));
      EXPECT_EQ(info.size, Index().size());
      EXPECT_LT(info.compressedSize, info.size);
      EXPECT_FALSE((*zip)->Stat(2, info));

      // The archive is moved away here, so checks on zip itself have to come before this.
      Outcome read = ReadEach(std::move(zip));
      EXPECT_EQ(read.reads, (std::vector<std::string>{"", ""}));
      EXPECT_TRUE(read.entries[0] == Index());
      EXPECT_TRUE(read.entries[1] == Picture());
    }
  }
  // The head of each kind of entry; a stored one shorter than asked gives what it has.
  const Archive good = Good();  // OpenMemory borrows its bytes
  auto zip = ZipArchive::OpenMemory(good.bytes);
  ASSERT_TRUE(zip);
  std::uint8_t head[24];
  EXPECT_EQ((*zip)->ReadHead(0, head, sizeof head), sizeof head);
  EXPECT_EQ(std::string(head, head + sizeof head), std::string("{\"name\": \"record 0\"},{\"n"));
  EXPECT_EQ((*zip)->ReadHead(1, head, sizeof head), sizeof head);
  const Bytes picture = Picture();
  EXPECT_TRUE(Bytes(head, head + sizeof head) == Bytes(picture.begin(), picture.begin() + sizeof head));
  EXPECT_EQ((*zip)->ReadHead(2, head, sizeof head), 0u);
  Bytes out(3);
  EXPECT_EQ((*zip)->Read(7, out), "open: Invalid argument");
}

TEST_F(ZipArchiveTest, DuplicateNamesLocateTheFirstInTheListing) {
  Archive archive({{"a", Text("first"), false}, {"b", Text("other"), false}, {"a", Text("second"), false}});
  auto zip = ZipArchive::OpenMemory(archive.bytes);
  ASSERT_TRUE(zip) << zip.error();
  EXPECT_EQ((*zip)->Locate("a"), 0);
  EXPECT_EQ((*zip)->Locate("b"), 1);
}

TEST_F(ZipArchiveTest, HostileArchivesFailWithTheirReason) {
  const Archive good = Good();
  // index.json (entry 0) is deflated, p.png (entry 1) stored.
  struct Case {
    const char* what;
    std::function<void(Archive&)> fault;
    std::string openError;          // "" when it opens
    std::vector<std::string> reads;  // then: each entry's Read
  };
  auto cut = [](std::size_t size) { return [size](Archive& a) { a.bytes.resize(size); }; };
  const std::size_t n = good.bytes.size();
  const std::string inconsistent = "Zip archive inconsistent", zip64 = "Zip64 archives are not read";
  const Case cases[] = {
      {"no bytes", cut(0), "Not a zip archive", {}},
      {"shorter than an end record", cut(21), "Not a zip archive", {}},
      {"cut in the middle", cut(n / 2), "Not a zip archive", {}},
      {"cut inside the end record", cut(n - 1), "Not a zip archive", {}},
      {"end record missing", [](Archive& a) { a.bytes[a.end] = 'X'; }, "Not a zip archive", {}},
      {"end record's comment runs past the file", [](Archive& a) { Put16(a.bytes, a.end + 20, 1); },
       "Not a zip archive", {}},
      {"directory offset past the file",
       [](Archive& a) { Put32(a.bytes, a.end + 16, static_cast<std::uint32_t>(a.bytes.size() + 100)); }, inconsistent,
       {}},
      {"directory running into the end record",
       [](Archive& a) { Put32(a.bytes, a.end + 12, static_cast<std::uint32_t>(a.end - a.directory + 1)); },
       inconsistent, {}},
      {"more entries listed than the directory holds",
       [](Archive& a) {
         // Both counts are raised to 3, so they still agree with each other and only the
         // directory, which holds two, contradicts them.
         Put16(a.bytes, a.end + 8, 3);
         Put16(a.bytes, a.end + 10, 3);
       },
       inconsistent, {}},
      {"directory listed shorter than its entries",
       [](Archive& a) { Put32(a.bytes, a.end + 12, static_cast<std::uint32_t>(a.central[1] - a.directory)); },
       inconsistent, {}},
      {"directory ending inside an entry's fixed fields",
       [](Archive& a) {
         // The first directory entry is now 46 + 60 = 106 bytes, and the listed size ends 20 bytes
         // into the second: 126 in all. With index.json it would be 56 + 20 = 76, less than two
         // fixed parts of 46, and a mere size check against the entry count could refuse it before
         // a walk reached the cut.
         a = Archive({{std::string(60, 'n'), Index(), true}, {"p.png", Picture(), false}});
         Put32(a.bytes, a.end + 12, static_cast<std::uint32_t>(a.central[1] - a.directory + 20));
       },
       inconsistent, {}},
      {"a directory entry's signature wrong", [](Archive& a) { a.bytes[a.central[1]] = 'Q'; }, inconsistent, {}},
      {"a name running past the directory", [](Archive& a) { Put16(a.bytes, a.central[1] + 28, 200); },
       inconsistent, {}},
      {"a comment running past the directory", [](Archive& a) { Put16(a.bytes, a.central[0] + 32, 0xFFFF); },
       inconsistent, {}},
      {"entry data overlapping the directory",
       [](Archive& a) {
         // Both sizes rise together, as a stored entry's should be equal. The data of p.png ends
         // right at the directory, so one byte more is enough to overlap it.
         Put32(a.bytes, a.central[1] + 20, static_cast<std::uint32_t>(Picture().size() + 1));
         Put32(a.bytes, a.central[1] + 24, static_cast<std::uint32_t>(Picture().size() + 1));
       },
       inconsistent, {}},
      {"a local header inside the directory",
       [](Archive& a) { Put32(a.bytes, a.central[1] + 42, static_cast<std::uint32_t>(a.directory - 10)); },
       inconsistent, {}},
      {"a local header past the file",
       [](Archive& a) { Put32(a.bytes, a.central[0] + 42, static_cast<std::uint32_t>(a.bytes.size())); },
       inconsistent, {}},
      {"a local header's signature wrong", [](Archive& a) { a.bytes[a.local[1] + 1] = 'Q'; }, inconsistent, {}},
      {"a local extra field reaching into the directory",
       [](Archive& a) { Put16(a.bytes, a.local[1] + 28, 0x8000); }, inconsistent, {}},
      {"zip64: entry count marker", [](Archive& a) { Put16(a.bytes, a.end + 10, 0xFFFF); }, zip64, {}},
      {"zip64: directory offset marker", [](Archive& a) { Put32(a.bytes, a.end + 16, 0xFFFFFFFFu); }, zip64, {}},
      {"zip64: directory size marker", [](Archive& a) { Put32(a.bytes, a.end + 12, 0xFFFFFFFFu); }, zip64, {}},
      {"zip64: an entry's size marker", [](Archive& a) { Put32(a.bytes, a.central[1] + 24, 0xFFFFFFFFu); }, zip64,
       {}},
      {"zip64: an entry's compressed size marker",
       [](Archive& a) { Put32(a.bytes, a.central[0] + 20, 0xFFFFFFFFu); }, zip64, {}},
      {"zip64: an entry's offset marker", [](Archive& a) { Put32(a.bytes, a.central[1] + 42, 0xFFFFFFFFu); }, zip64,
       {}},
      {"split over disks", [](Archive& a) { Put16(a.bytes, a.end + 4, 1); }, "Multi-disk zip archives not supported",
       {}},
      {"encrypted", [](Archive& a) { a.bytes[a.central[1] + 8] |= 1; }, "",
       {"", "open: Encryption method not supported"}},
      {"an unknown method", [](Archive& a) { Put16(a.bytes, a.central[0] + 10, 12); }, "",
       {"open: Compression method not supported", ""}},
      {"CRC wrong (deflated)", [](Archive& a) { a.bytes[a.central[0] + 16] ^= 1; }, "", {"damaged: CRC error", ""}},
      {"CRC wrong (stored)", [](Archive& a) { a.bytes[a.central[1] + 19] ^= 0x80; }, "", {"", "damaged: CRC error"}},
      {"a data byte changed (stored)", [](Archive& a) { a.bytes[a.directory - 1] ^= 0x10; }, "",
       {"", "damaged: CRC error"}},
      {"stored, listed larger than its data",
       [](Archive& a) { Put32(a.bytes, a.central[1] + 24, static_cast<std::uint32_t>(Picture().size() + 1)); }, "",
       {"", "damaged"}},
      {"stored, listed smaller than its data",
       [](Archive& a) { Put32(a.bytes, a.central[1] + 24, static_cast<std::uint32_t>(Picture().size() - 1)); }, "",
       {"", "damaged"}},
      {"deflated, unpacks longer than listed",
       [](Archive& a) { Put32(a.bytes, a.central[0] + 24, static_cast<std::uint32_t>(Index().size() - 1)); }, "",
       {"damaged", ""}},
      {"deflated, unpacks shorter than listed",
       [](Archive& a) { Put32(a.bytes, a.central[0] + 24, static_cast<std::uint32_t>(Index().size() + 1)); }, "",
       {"damaged", ""}},
      {"deflated, its stream cut short",
       [](Archive& a) {
         // Only the low two bytes are read, which is enough because the packed index is far below
         // 65536 bytes. Just the listed size shrinks by 5; the data stays where it is.
         std::uint32_t packed = a.bytes[a.central[0] + 20] | a.bytes[a.central[0] + 21] << 8;
         Put32(a.bytes, a.central[0] + 20, packed - 5);
       },
       "", {"damaged", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copying good for each case keeps the faults from piling up; both ways of opening then see
    // the same damaged bytes.
    Archive archive = good;
    c.fault(archive);
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(fromFile ? "file" : "memory");
      Outcome got = ReadEach(fromFile ? ZipArchive::Open(Write(archive.bytes)) : ZipArchive::OpenMemory(archive.bytes));
      EXPECT_EQ(got.openError, c.openError);
      EXPECT_EQ(got.reads, c.reads);
    }
  }
}

TEST_F(ZipArchiveTest, AFileCutShortAfterOpenFailsItsReads) {
  const Archive good = Good();
  // Three cuts: nothing left, one byte of picture data left, and the last data byte missing. The
  // picture's data starts at 30 + 5 + 4 = 39 from its local header, so a cut at 40 leaves that
  // single byte.
  for (std::size_t keep : {std::size_t{0}, good.local[1] + 40, good.directory - 1}) {
    SCOPED_TRACE(keep);
    auto file = Write(good.bytes);
    auto zip = ZipArchive::Open(file);
    ASSERT_TRUE(zip) << zip.error();
    std::filesystem::resize_file(file, keep);
    ZipEntryInfo info;
    // Sizes still come back after the cut, so they have to be held from Open and not read from the
    // file again.
    ASSERT_TRUE((*zip)->Stat(1, info));
    Bytes picture(static_cast<std::size_t>(info.size));
    EXPECT_EQ((*zip)->Read(1, picture), "damaged");
    std::uint8_t head[24];
    if (keep < good.local[1] + 40) EXPECT_EQ((*zip)->ReadHead(1, head, sizeof head), 0u);
    ASSERT_TRUE((*zip)->Stat(0, info));
    Bytes index(static_cast<std::size_t>(info.size));
    const std::string first = (*zip)->Read(0, index);
    if (keep == 0) EXPECT_EQ(first, "damaged");
    else EXPECT_EQ(first, "");  // its data still lies before the cut
  }
  // A file that cannot be opened.
  auto missing = ZipArchive::Open(dir.path() / "none.zip");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file");
}

}  // namespace
}  // namespace plumora
