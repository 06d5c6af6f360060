/*
 * Checks a store of texts and integers kept in a JSON file: what a save and reload preserve, how a
 * damaged file is handled, and what is on disk when the process dies during a save. A usual test
 * writes through one Preferences object and reads through a second on the same path, because the
 * second has to take its values from the file. The fixture gives each test its own folder and log
 * capture, so file names and logged errors can be examined as well as values. The last test
 * repeatedly kills a forked child that saves without pause, then loads what it left.
 */
#include "engine/io/Preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "tests/testkit/TempDir.h"

namespace plumora {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a test that must tell missing from
// empty has to check that it exists.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Names in the folder that start with `prefix`.
std::vector<std::string> Named(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  }
  return out;
}

class PreferencesTest : public ::testing::Test {
 protected:
  testkit::TempDir dir_{"plumora-prefs"};
  // Initialised from dir_, so it has to stay declared after it.
  fs::path file_ = dir_ / "prefs.json";
  LogCapture log_;
};

// Keys and texts that trip up naive escaping or lookup.
const std::vector<std::string>& AwkwardTexts() {
  // The texts serve as keys, so they must differ from one another. The one with a NUL is built
  // with its length, 3 + 1 + 6 = 10, because a plain literal would end at the NUL.
  static const std::vector<std::string> texts = {
      "",
      " ",
      "plain",
      "Cover",
      "cover",  // case-sensitive twin of the one above
      "stage_Hair_selected",
      "quote\" back\\slash / slash",
      "line\nfeed\ttab\rreturn\x01\x1f\x7f",
      std::string("nul\0inside", 10),
      "Ünïcödé ß 日本語 🎨",
      "{\"looks\":[\"like\",\"json\"]}",
      "\\u0041 not an escape",
      "__proto__",
      std::string(10000, 'k') + "long",
  };
  return texts;
}

TEST_F(PreferencesTest, AwkwardKeysAndValuesSurviveSaveAndReload) {
  const std::vector<std::int32_t> ints = {0, 1, -1, 42, std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max()};
  std::string cover;
  for (int i = 0; i < 300000; ++i) cover += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i * 7 % 64];
  cover += "==";

  auto check = [&](const Preferences& p) {
    const auto& texts = AwkwardTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(::testing::PrintToString(texts[i]));
      EXPECT_TRUE(p.HasKey(texts[i]));
      // Values are the same texts in reverse order, so each one is tried both as key and as value.
      // With 14 texts, text 0 is stored with text 13, and none is paired with itself.
      EXPECT_EQ(p.GetString(texts[i]), texts[texts.size() - 1 - i]);
      EXPECT_TRUE(p.HasKey("int:" + texts[i]));
      EXPECT_EQ(p.GetInt("int:" + texts[i]), ints[i % ints.size()]);
    }
    EXPECT_EQ(p.GetString("stage1Cover"), cover);
  };

  {
    Preferences p(file_);
    const auto& texts = AwkwardTexts();
    for (std::size_t i = 0; i < texts.size(); ++i) {
      p.SetString(texts[i], texts[texts.size() - 1 - i]);
      p.SetInt("int:" + texts[i], ints[i % ints.size()]);
    }
    p.SetString("stage1Cover", cover);
    check(p);
    ASSERT_TRUE(p.Save());
  }
  Preferences reloaded(file_);
  check(reloaded);
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{});
  EXPECT_EQ(Named(dir_.path(), "prefs.json"), std::vector<std::string>{"prefs.json"}) << "no temporary left";
}

TEST_F(PreferencesTest, MissingFileIsAnEmptyStoreAndMissingKeysReadAsZeroAndEmpty) {
  Preferences p(file_);
  EXPECT_FALSE(p.HasKey("plumora4"));
  EXPECT_EQ(p.GetInt("plumora4"), 0);
  EXPECT_EQ(p.GetString("stage1Cover"), "");
  // Nothing changed: nothing to write.
  EXPECT_TRUE(p.Save());
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_EQ(log_.Lines().size(), 0u);
}

TEST_F(PreferencesTest, FolderIsMadeOnFirstSave) {
  const fs::path nested = dir_ / "data" / "plumora" / "prefs.json";
  {
    Preferences p(nested);
    // 0 is also what a missing key reads as, so after the reload HasKey, not GetInt, has to show
    // that the value was stored.
    p.SetInt("plumora4", 0);
    ASSERT_TRUE(p.Save());
  }
  Preferences reloaded(nested);
  EXPECT_TRUE(reloaded.HasKey("plumora4"));
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{});
}

TEST_F(PreferencesTest, SettingTheOtherTypeReplacesTheValue) {
  {
    Preferences p(file_);
    p.SetInt("a", 7);
    p.SetString("a", "seven");
    p.SetString("b", "eight");
    p.SetInt("b", 8);
    EXPECT_EQ(p.GetInt("a"), 0) << "a text key reads as a missing integer";
    EXPECT_EQ(p.GetString("a"), "seven");
    EXPECT_EQ(p.GetInt("b"), 8);
    EXPECT_EQ(p.GetString("b"), "") << "an integer key reads as a missing text";
    ASSERT_TRUE(p.Save());
  }
  Preferences reloaded(file_);
  EXPECT_EQ(reloaded.GetString("a"), "seven");
  EXPECT_EQ(reloaded.GetInt("a"), 0);
  EXPECT_EQ(reloaded.GetInt("b"), 8);
  EXPECT_EQ(reloaded.GetString("b"), "");
}

TEST_F(PreferencesTest, DeletionsReachTheFile) {
  {
    Preferences p(file_);
    p.SetInt("keep", 1);
    p.SetInt("drop", 2);
    p.SetString("dropText", "x");
    ASSERT_TRUE(p.Save());
  }
  {
    // A new object, so the keys being deleted came from the file and not from calls on this one.
    // Deleting an absent key is allowed.
    Preferences p(file_);
    p.DeleteKey("drop");
    p.DeleteKey("dropText");
    p.DeleteKey("never there");
    EXPECT_FALSE(p.HasKey("drop"));
    EXPECT_EQ(p.GetInt("drop"), 0);
    EXPECT_EQ(p.GetInt("keep"), 1);
    ASSERT_TRUE(p.Save());
  }
  {
    Preferences p(file_);
    EXPECT_FALSE(p.HasKey("drop"));
    EXPECT_FALSE(p.HasKey("dropText"));
    EXPECT_EQ(p.GetInt("keep"), 1);
    p.DeleteAll();
    EXPECT_FALSE(p.HasKey("keep"));
    // A wipe followed by the marker, as on a first run.
    p.SetInt("plumora4", 0);
    ASSERT_TRUE(p.Save());
  }
  Preferences p(file_);
  EXPECT_FALSE(p.HasKey("keep"));
  EXPECT_TRUE(p.HasKey("plumora4"));
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{});
}

TEST_F(PreferencesTest, SaveWritesOnlyWhenSomethingChanged) {
  Preferences p(file_);
  p.SetInt("a", 1);
  p.SetString("t", "x");
  ASSERT_TRUE(p.Save());
  // A sentinel shows whether the next Save touched the file.
  const std::string sentinel = "{\"sentinel\":1}";
  // p does not notice that the file was replaced and compares new values with those it holds. The
  // sentinel therefore stays when Save finds nothing to write, and is gone when Save writes the
  // store.
  auto rewriteSentinel = [&] { WriteFile(file_, sentinel); };

  rewriteSentinel();
  p.SetInt("a", 1);     // same value
  p.SetString("t", "x");  // same text
  p.DeleteKey("absent");
  EXPECT_TRUE(p.Save());
  EXPECT_EQ(ReadFile(file_), sentinel);

  for (const auto& change : std::vector<std::function<void()>>{
           [&] { p.SetInt("a", 2); }, [&] { p.SetString("t", "y"); }, [&] { p.SetString("a", "2"); },
           [&] { p.DeleteKey("t"); }, [&] { p.DeleteAll(); }}) {
    // The changes run in order on one store, so later ones build on earlier ones. The third turns
    // the integer 2 into the text "2", which counts as a change although the digits agree, and the
    // last needs "a" still present to have something to wipe.
    rewriteSentinel();
    change();
    EXPECT_TRUE(p.Save());
    EXPECT_NE(ReadFile(file_), sentinel);
  }
}

TEST_F(PreferencesTest, InvalidUtf8IsReplacedAndKeepsTheFileReadable) {
  {
    Preferences p(file_);
    p.SetString("good", "fine");
    // An invalid byte becomes U+FFFD, the bytes EF BF BD. C3 announces a two-byte character but
    // "(" cannot continue it, so C3 alone is replaced and "(" stays.
    p.SetString("bad\xff", "x\xc3(");
    p.SetInt("\xc0\xaf", 3);  // overlong encoding of "/"
    ASSERT_TRUE(p.Save());
  }
  Preferences reloaded(file_);
  EXPECT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{});
  EXPECT_EQ(reloaded.GetString("good"), "fine");
  EXPECT_EQ(reloaded.GetString("bad\xef\xbf\xbd"), "x\xef\xbf\xbd(");
  // Each byte of an overlong form is replaced on its own.
  EXPECT_EQ(reloaded.GetInt("\xef\xbf\xbd\xef\xbf\xbd"), 3);
}

// One way of spoiling the file. make puts the bad content at the path it is given, and isFolder
// tells the test to look inside the moved item instead of comparing its bytes.
struct CorruptCase {
  const char* name;
  std::function<void(const fs::path&)> make;
  bool isFolder = false;
};

TEST_F(PreferencesTest, UnusableFileIsMovedAsideLoggedAndTheStoreStartsEmpty) {
  // A file written by Save itself, in a separate folder, so the truncated cases cut the real
  // format. The lambda returns a value, which rules out ASSERT_TRUE inside it.
  const std::string valid = [&] {
    testkit::TempDir other;
    Preferences p(other / "p.json");
    for (int i = 0; i < 50; ++i) p.SetString("key" + std::to_string(i), std::string(40, 'v'));
    p.SetInt("marker", 5);
    EXPECT_TRUE(p.Save());
    return ReadFile(other / "p.json");
  }();
  auto bytes = [](std::string b) { return [b](const fs::path& f) { WriteFile(f, b); }; };

  // Several cases are valid JSON whose top level is not an object; they are refused like
  // unreadable text. "marker" appears in several inputs, so a partly accepted file would show up
  // in HasKey.
  const std::vector<CorruptCase> cases = {
      {"garbage", bytes(std::string("\x00\xff\xfegarbage marker", 18))},
      {"truncated", bytes(valid.substr(0, valid.size() / 2))},
      {"truncated at the last brace", bytes(valid.substr(0, valid.rfind('}')))},
      {"empty file", bytes("")},
      {"whitespace only", bytes(" \n")},
      {"invalid utf-8 inside a string", bytes("{\"marker\":\"\xff\"}")},
      {"trailing garbage", bytes("{\"marker\":1} x")},
      {"array", bytes("[\"marker\",1]")},
      {"a number beyond a double", bytes("1333e3333")},
      {"top-level text", bytes("\"marker\"")},
      {"top-level number", bytes("5")},
      {"null", bytes("null")},
      {"a folder in its place",
       [](const fs::path& f) {
         fs::create_directory(f);
         WriteFile(f / "inside.txt", "kept");
       },
       true},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file_);
    // Clears what earlier cases moved aside, so that the single name expected below belongs to
    // this case. remove_all copes with both files and folders.
    for (const auto& name : Named(dir_.path(), "prefs.json")) fs::remove_all(dir_ / name);
    c.make(file_);
    // Must be read before the store is built, because loading moves the file away.
    const std::string before = c.isFolder ? "" : ReadFile(file_);
    log_.Clear();

    Preferences p(file_);
    EXPECT_FALSE(p.HasKey("marker"));
    EXPECT_FALSE(p.HasKey("ok")) << "nothing of a rejected file is kept";
    EXPECT_FALSE(p.HasKey("key1"));

    auto moved = Named(dir_.path(), "prefs.json.corrupt-");
    ASSERT_EQ(moved.size(), 1u);
    const fs::path aside = dir_ / moved[0];
    EXPECT_FALSE(fs::exists(file_));
    if (c.isFolder)
      EXPECT_EQ(ReadFile(aside / "inside.txt"), "kept");
    else
      EXPECT_EQ(ReadFile(aside), before);

    auto errors = log_.Texts(LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"" + file_.string() + "\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("\"" + aside.string() + "\""), std::string::npos) << errors[0];

    // The store works normally afterwards and its file replaces the bad one.
    p.SetInt("after", 9);
    ASSERT_TRUE(p.Save());
    Preferences reloaded(file_);
    EXPECT_EQ(reloaded.GetInt("after"), 9);
    EXPECT_EQ(log_.Texts(LogLevel::Error).size(), 1u);
  }
}

// One value of a type Save never writes costs nothing else: its key stays
// present (a marker whose presence counts must not read as missing), neither
// typed read sees a value, it is logged, and the rest of the file stays;
// nothing is moved aside. Saving keeps it as it was until a value replaces it.
TEST_F(PreferencesTest, AStrayValueKeepsItsKeyWithoutAUsableValueAndTheRestIsKept) {
  // 1.0 is refused although its value is whole. 2147483648 and -2147483649 are one step outside
  // the 32-bit range, and 4294967296 is 2 to the 32nd, which would read as 0 if its high bits were
  // dropped.
  const struct {
    const char* json;
    const char* type;
  } cases[] = {
      {"1.0", "number"},      {"1.5", "number"},        {"true", "boolean"},
      {"null", "null"},       {"4294967296", "number"}, {"2147483648", "number"},
      {"-2147483649", "number"}, {"[1]", "array"},      {"{\"a\":1}", "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    fs::remove_all(file_);
    WriteFile(file_, std::string("{\"stage_fav\":1,\"odd\":") + c.json + ",\"stageCover\":\"iVBOR\",\"plumora4\":0}");
    log_.Clear();
    {
      Preferences p(file_);
      EXPECT_TRUE(p.HasKey("odd"));
      EXPECT_FALSE(p.HoldsInt("odd"));
      EXPECT_FALSE(p.HoldsString("odd"));
      EXPECT_EQ(p.GetInt("odd"), 0);
      EXPECT_EQ(p.GetString("odd"), "");
      EXPECT_EQ(p.GetInt("stage_fav"), 1);
      EXPECT_EQ(p.GetString("stageCover"), "iVBOR");
      EXPECT_TRUE(p.HasKey("plumora4"));
      EXPECT_TRUE(Named(dir_.path(), "prefs.json.corrupt-").empty()) << "the file is not moved aside";
      auto errors = log_.Texts(LogLevel::Error);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], "Preferences: \"" + file_.string() + "\" holds a JSON " + c.type +
                               " under the key \"odd\", neither a text nor a 32-bit integer; the key is kept without a usable value");
      // Changes another key, so that Save really writes; without a change the search below would
      // see the file as made by hand.
      p.SetInt("stage_fav", 0);
      ASSERT_TRUE(p.Save());
    }
    // Compares the text and not the value: 1.0 must not turn into 1.
    EXPECT_NE(ReadFile(file_).find(std::string("\"odd\":") + c.json), std::string::npos) << ReadFile(file_);
    Preferences again(file_);
    EXPECT_TRUE(again.HasKey("odd"));
    again.SetString("odd", "mended");
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(Preferences(file_).GetString("odd"), "mended");
  }
}

TEST_F(PreferencesTest, TypedReadsTellTextsFromIntegers) {
  Preferences p(file_);
  p.SetInt("n", 1);
  p.SetString("t", "1");
  EXPECT_TRUE(p.HoldsInt("n"));
  EXPECT_FALSE(p.HoldsString("n"));
  EXPECT_TRUE(p.HoldsString("t"));
  EXPECT_FALSE(p.HoldsInt("t"));
  EXPECT_FALSE(p.HoldsInt("missing"));
  EXPECT_FALSE(p.HoldsString("missing"));
}

TEST_F(PreferencesTest, RepeatedCorruptionKeepsEveryMovedFile) {
  for (int i = 0; i < 3; ++i) {
    WriteFile(file_, "broken " + std::to_string(i));
    // Building the object is enough to move the file aside. The three rounds follow at once, so
    // the new names must differ even within moments.
    Preferences p(file_);
  }
  auto moved = Named(dir_.path(), "prefs.json.corrupt-");
  ASSERT_EQ(moved.size(), 3u);
  std::set<std::string> contents;
  for (const auto& m : moved) contents.insert(ReadFile(dir_ / m));
  EXPECT_EQ(contents, (std::set<std::string>{"broken 0", "broken 1", "broken 2"}));
  EXPECT_EQ(log_.Texts(LogLevel::Error).size(), 3u);
}

TEST_F(PreferencesTest, LeftoverTemporariesAreSweptAndIgnored) {
  {
    Preferences p(file_);
    p.SetInt("a", 1);
    ASSERT_TRUE(p.Save());
  }
  // Taking up a leftover would show: the first is broken JSON and the second holds 2, while the
  // real file holds 1.
  WriteFile(dir_ / "prefs.json.tmp-Ab12Cd", "{\"a\":");
  WriteFile(dir_ / "prefs.json.tmp-Zz99Zz", "{\"a\":2}");
  WriteFile(dir_ / "other.json.tmp-Ab12Cd", "not ours");
  Preferences p(file_);
  EXPECT_EQ(p.GetInt("a"), 1);
  EXPECT_EQ(Named(dir_.path(), "prefs.json.tmp-"), std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(dir_ / "other.json.tmp-Ab12Cd"));
  EXPECT_EQ(log_.Lines().size(), 0u);
}

TEST_F(PreferencesTest, FailedSaveKeepsChangesPendingAndLeavesNoTemporary) {
  // Built while the path is still free; a store loaded with the folder in place would move it
  // aside, as the test of unusable files requires.
  Preferences p(file_);
  p.SetInt("a", 1);
  // A folder where the file should go makes the final rename fail.
  fs::create_directory(file_);
  WriteFile(file_ / "blocker", "x");
  EXPECT_FALSE(p.Save());
  ASSERT_EQ(log_.Texts(LogLevel::Error).size(), 1u);
  EXPECT_NE(log_.Texts(LogLevel::Error)[0].find(file_.string()), std::string::npos);
  EXPECT_EQ(ReadFile(file_ / "blocker"), "x");
  EXPECT_EQ(Named(dir_.path(), "prefs.json.tmp-"), std::vector<std::string>{});

  fs::remove_all(file_);
  EXPECT_TRUE(p.Save()) << "the unsaved change is still pending";
  Preferences reloaded(file_);
  EXPECT_EQ(reloaded.GetInt("a"), 1);
}

// Two clearly different stores: different values, and keys present in only one.
void Fill(Preferences& p, int variant) {
  // Without the wipe, keys such as "old5" from the other variant would stay and Matches would
  // refuse the store.
  p.DeleteAll();
  const std::string tag = variant == 0 ? "old" : "new";
  for (int i = 0; i < 800; ++i) {
    p.SetString("text" + std::to_string(i), tag + std::string(100, static_cast<char>('a' + i % 26)));
    // The two variants differ for each i, 0 included: it gives 0 in one and -1 in the other.
    p.SetInt("int" + std::to_string(i), variant == 0 ? i : -i - 1);
    p.SetInt(tag + std::to_string(i), i);
  }
  p.SetString("stageCover", std::string(150000, variant == 0 ? 'O' : 'N'));
}

bool Matches(const Preferences& p, int variant) {
  const std::string tag = variant == 0 ? "old" : "new";
  const std::string otherTag = variant == 0 ? "new" : "old";
  for (int i = 0; i < 800; ++i) {
    if (p.GetString("text" + std::to_string(i)) != tag + std::string(100, static_cast<char>('a' + i % 26)))
      return false;
    // HasKey is needed besides the value, because a missing "int0" would read as 0 and pass for
    // variant 0.
    if (!p.HasKey("int" + std::to_string(i)) || p.GetInt("int" + std::to_string(i)) != (variant == 0 ? i : -i - 1))
      return false;
    if (!p.HasKey(tag + std::to_string(i)) || p.GetInt(tag + std::to_string(i)) != i) return false;
    if (p.HasKey(otherTag + std::to_string(i))) return false;
  }
  return p.GetString("stageCover") == std::string(150000, variant == 0 ? 'O' : 'N');
}

TEST_F(PreferencesTest, KilledWhileSavingLeavesTheOldOrTheNewFile) {
  using Clock = std::chrono::steady_clock;
  {
    Preferences initial(file_);
    Fill(initial, 0);
    ASSERT_TRUE(initial.Save());
  }
  // Loaded once, before the forks. Each child changes its own copy, so the parent's object keeps
  // variant 0.
  Preferences writer(file_);
  ASSERT_TRUE(Matches(writer, 0));

  // Spread the kills over a few whole save cycles, whatever this machine's speed.
  Clock::duration cycle{};
  {
    testkit::TempDir scratch;
    Preferences p(scratch / "prefs.json");
    auto start = Clock::now();
    for (int i = 0; i < 4; ++i) {
      Fill(p, i % 2);
      ASSERT_TRUE(p.Save());
    }
    cycle = (Clock::now() - start) / 4;
  }
  // About two and a half cycles, at most 30 ms: a cycle of 4000 us gives 10001, while one of 20000
  // us would give 50001 and is held at 30000. The + 1 keeps the limit above 0.
  const auto maxDelayUs = std::min<std::int64_t>(
      30000, std::chrono::duration_cast<std::chrono::microseconds>(cycle).count() * 5 / 2 + 1);

  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::int64_t> delay(0, maxDelayUs);
  int onDisk = 0;
  int kept = 0;     // killed before its first rename: the previous file survived
  int changed = 0;  // killed after at least one rename
  int iterations = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(8);
  for (; iterations < 200 && Clock::now() < deadline; ++iterations) {
    // The pipe tells the parent that the child is running, so the delay starts there and does not
    // include the time fork takes.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      char go = 1;
      // _exit ends the child without the exit handlers and buffered output it copied from the
      // parent. Codes 2 and 3 tell a failed pipe write from a failed save.
      if (write(ready[1], &go, 1) != 1) _exit(2);
      // Start with the content that is not on disk, so every completed save shows.
      for (int variant = 1 - onDisk;; variant ^= 1) {
        Fill(writer, variant);
        if (!writer.Save()) _exit(3);
      }
    }
    // The parent's write end must be closed first; otherwise read would wait for ever if the child
    // died before writing, instead of returning 0.
    close(ready[1]);
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Waiting for the child's end comes before the load, so no save can still be running and
    // replace the file, or have its temporary swept, during the checks.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself, status " << status;

    Preferences after(file_);
    ASSERT_EQ(log_.Texts(LogLevel::Error), std::vector<std::string>{}) << "iteration " << iterations;
    const bool isOld = Matches(after, 0);
    const bool isNew = Matches(after, 1);
    ASSERT_TRUE(isOld || isNew) << "iteration " << iterations;
    const int now = isOld ? 0 : 1;
    // The child alternates, starting with the variant not on disk. An odd number of finished
    // renames therefore counts as changed; an even number, none included, counts as kept.
    ++(now == onDisk ? kept : changed);
    onDisk = now;
    ASSERT_EQ(Named(dir_.path(), "prefs.json.tmp-"), std::vector<std::string>{}) << "the load sweeps leftovers";
  }
  // The loop stops after 200 rounds or about 8 seconds, so a machine that manages fewer than 20
  // rounds fails here rather than passing on little evidence.
  EXPECT_GE(iterations, 20);
  // Both outcomes must occur, or the kills never landed on both sides of a rename.
  EXPECT_GT(kept, 0);
  EXPECT_GT(changed, 0);
  EXPECT_EQ(Named(dir_.path(), "prefs.json.corrupt-"), std::vector<std::string>{});
  RecordProperty("iterations", iterations);
  RecordProperty("kept", kept);
  RecordProperty("changed", changed);
}

}  // namespace
}  // namespace plumora
