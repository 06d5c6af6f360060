/*
 * Keeps a map of keys to integers, texts or unusable JSON values in memory and moves it to and
 * from one JSON file. Construction sweeps leftover temporaries, then parses the file into the map,
 * or renames an unusable file out of the way and leaves the map empty. Setters and deleters change
 * only the map and raise a dirty flag. Save turns the map into JSON and replaces the file through
 * a flushed temporary and a rename; the flag falls only after that write succeeds, so a failed
 * save stays pending.
 */
#include "engine/io/Preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/FileSync.h"

namespace plumora {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// A bare name such as "prefs.json" has an empty parent path, which cannot be opened or created as
// a folder; "." names the same place.
fs::path FolderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// Prefix of the temporary files Save makes beside the file; Load sweeps them.
std::string TemporaryPrefix(const fs::path& file) { return file.filename().string() + ".tmp-"; }

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
  return buf;
}

enum class ReadResult { Ok, Missing, Failed };

// Sets `err` only when the result is not Ok. After Failed, `out` may hold the part read so far, so
// callers must not use it.
ReadResult ReadWhole(const fs::path& file, std::string& out, int& err) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return err == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  }
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal can interrupt the read before any byte arrives; that is no failure, so the read is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      ::close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadResult::Ok;
}

// write may take fewer bytes than asked: if 60 of 100 are accepted, `p` moves on by 60 and the
// loop offers the other 40. On failure errno holds the reason, so callers read it before any other
// call.
bool WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// The rename itself is only durable once the folder's entry is on the device.
int SyncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // errno is copied before close, which could overwrite it.
  int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

constexpr std::size_t kStrayValuesLogged = 10;

// Dumping the key as JSON escapes control characters, so an odd key cannot break the log line.
// Text over 80 bytes is cut to 77 plus "...", which makes 80 again.
std::string Shortened(const std::string& key) {
  std::string text = json(key).dump(-1, ' ', false, json::error_handler_t::replace);
  return text.size() > 80 ? text.substr(0, 77) + "..." : text;
}

}  // namespace

// Neither step raises dirty_, so a Save straight after construction returns without writing.
Preferences::Preferences(fs::path file) : file_(std::move(file)) {
  SweepTemporaries();
  Load();
}

// The map's std::less<> comparator lets find take the string_view directly, without building a
// std::string.
bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool Preferences::HoldsInt(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<std::int32_t>(it->second);
}

bool Preferences::HoldsString(std::string_view key) const {
  auto it = values_.find(key);
  return it != values_.end() && std::holds_alternative<std::string>(it->second);
}

std::int32_t Preferences::GetInt(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return 0;
  // get_if gives null for another alternative where std::get would throw, so a text or a stray
  // value reads as 0.
  const auto* v = std::get_if<std::int32_t>(&it->second);
  return v ? *v : 0;
}

std::string Preferences::GetString(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string();
}

void Preferences::SetInt(std::string_view key, std::int32_t value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    // `old` is null when the key holds a text or a stray value; the assignment below then changes
    // the type as well. Setting an equal integer leaves dirty_ alone and so costs no later write.
    const auto* old = std::get_if<std::int32_t>(&it->second);
    if (old && *old == value) return;
    it->second = value;
  }
  dirty_ = true;
}

void Preferences::SetString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
  } else {
    const auto* old = std::get_if<std::string>(&it->second);
    if (old && *old == value) return;
    it->second = std::string(value);
  }
  dirty_ = true;
}

void Preferences::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

// Clearing an already empty store is no change, so it does not cause a write.
void Preferences::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

bool Preferences::Save() {
  if (!dirty_) return true;
  json doc = json::object();
  for (const auto& [key, value] : values_) {
    if (const auto* i = std::get_if<std::int32_t>(&value))
      doc[key] = *i;
    else if (const auto* t = std::get_if<std::string>(&value))
      doc[key] = *t;
    else
      doc[key] = json::parse(std::get<Stray>(value).json);  // dumped by Load, so it parses
  }
  // A stray invalid byte in one text must not make the whole file unreadable.
  std::string bytes = doc.dump(-1, ' ', false, json::error_handler_t::replace);
  bytes += '\n';
  if (!Write(bytes)) return false;
  // Reached only when Write returned true. Clearing the flag earlier would make the next Save skip
  // changes that did not reach the device.
  dirty_ = false;
  SyncFiles();
  return true;
}

// The steps must keep this order: write the temporary, flush it, close it, rename it, flush the
// folder. Until the rename, the old file is not touched, and a failure before that point removes
// the temporary.
bool Preferences::Write(const std::string& bytes) {
  const fs::path folder = FolderOf(file_);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    Log::Error("Preferences: cannot make the folder " + Quoted(folder) + ": " + ec.message());
    lastError_ = ec.message();
    return false;
  }

  // The temporary sits in the target's own folder because rename replaces a file atomically only
  // within one file system.
  std::string tmpl = (folder / (TemporaryPrefix(file_) + "XXXXXX")).string();
  // mkostemp overwrites the six X characters in place, so it needs a writable, NUL-terminated
  // buffer. It creates the file readable and writable by its owner only, and the rename carries
  // that mode over.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    lastError_ = ErrnoText(errno);
    Log::Error("Preferences: cannot make a temporary file in " + Quoted(folder) + ": " + lastError_);
    return false;
  }
  const fs::path tmp(name.data());

  // Takes the error as an argument because unlink, and the close before it, may change errno.
  auto fail = [&](const char* step, int err) {
    ::unlink(tmp.c_str());
    lastError_ = ErrnoText(err);
    Log::Error("Preferences: cannot save " + Quoted(file_) + " (" + step + " " + Quoted(tmp) +
               "): " + ErrnoText(err));
    return false;
  };
  if (!WriteAll(fd, bytes)) {
    int err = errno;
    ::close(fd);
    return fail("writing", err);
  }
  // Without this flush before the rename, a power loss could leave the new name pointing at
  // missing or partial contents.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail("flushing", err);
  }
  // close can report a write error that was held back until now, so it is checked before the old
  // file is replaced.
  if (::close(fd) != 0) return fail("closing", errno);
  if (::rename(tmp.c_str(), file_.c_str()) != 0) return fail("renaming", errno);

  if (int err = SyncFolder(folder); err != 0) {
    // The new file is in place but may not survive a power loss; saving again retries.
    Log::Error("Preferences: saved " + Quoted(file_) + " but cannot flush the folder " + Quoted(folder) +
               ": " + ErrnoText(err));
    lastError_ = ErrnoText(err);
    return false;
  }
  lastError_.clear();
  return true;
}

// Goes through the same steps as Write up to the flush, but leaves lastError_ and the preferences
// file alone. It may create the folder. The probe uses the temporary prefix, so one left by a
// crash is swept at the next construction.
std::optional<std::string> Preferences::SaveProblem() const {
  const fs::path folder = FolderOf(file_);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec.message();
  std::string tmpl = (folder / (TemporaryPrefix(file_) + "XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return ErrnoText(errno);
  // A full disk often still lets an empty file be made: write a little too.
  std::string probe(4096, ' ');
  bool wrote = WriteAll(fd, probe) && ::fsync(fd) == 0;
  // Saved before close and unlink can change errno; used only when the write or flush failed.
  int err = errno;
  ::close(fd);
  ::unlink(name.data());
  if (!wrote) return ErrnoText(err);
  return std::nullopt;
}

void Preferences::Load() {
  std::string bytes;
  int err = 0;
  switch (ReadWhole(file_, bytes, err)) {
    case ReadResult::Missing:
      return;
    case ReadResult::Failed:
      MoveAside("cannot be read (" + ErrnoText(err) + ")");
      return;
    case ReadResult::Ok:
      break;
  }

  json doc;
  try {
    doc = json::parse(bytes);
  } catch (const json::parse_error& e) {
    MoveAside("is not valid JSON (error at byte " + std::to_string(e.byte) + ")");
    return;
  } catch (const json::exception& e) {
    // A number too large even for a double ("1e400") is not a syntax error.
    MoveAside(std::string("is not valid JSON (") + e.what() + ")");
    return;
  }
  // Text such as [1,2] parses without error but has no keys to load.
  if (!doc.is_object()) {
    MoveAside(std::string("holds a JSON ") + doc.type_name() + " instead of an object");
    return;
  }

  // Filled on the side and moved into values_ at the end, so the early returns above leave the
  // store empty.
  std::map<std::string, Value, std::less<>> loaded;
  std::size_t stray = 0;
  // The parser stores whole numbers without a minus sign as unsigned and negative ones as signed,
  // hence two range checks. 2147483647 passes the first; 2147483648 fails it, is kept out of the
  // second by the unsigned test, and becomes a stray. -5 takes the second, and 1.0 is a floating
  // number, so also a stray.
  for (auto& [key, value] : doc.items()) {
    constexpr auto lo = std::numeric_limits<std::int32_t>::min();
    constexpr auto hi = std::numeric_limits<std::int32_t>::max();
    if (value.is_string()) {
      loaded.emplace(key, std::move(value.get_ref<std::string&>()));
    } else if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(hi)) {
      loaded.emplace(key, static_cast<std::int32_t>(value.get<std::uint64_t>()));
    } else if (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= lo &&
               value.get<std::int64_t>() <= hi) {
      loaded.emplace(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
    } else {
      // Not something Save writes. One such value must not cost the player the
      // rest of the file, nor make a key whose presence is what counts (the
      // first-run marker) look missing: the key stays, without a usable value.
      if (++stray <= kStrayValuesLogged)
        Log::Error("Preferences: " + Quoted(file_) + " holds a JSON " + value.type_name() + " under the key " +
                   Shortened(key) + ", neither a text nor a 32-bit integer; the key is kept without a usable value");
      // Kept as JSON text so that Save can parse it and write the member back.
      loaded.emplace(key, Stray{value.dump(-1, ' ', false, json::error_handler_t::replace)});
    }
  }
  // With 13 strays, ten are logged one by one and this line reports the other 3.
  if (stray > kStrayValuesLogged)
    Log::Error("Preferences: " + Quoted(file_) + " holds " + std::to_string(stray - kStrayValuesLogged) +
               " more such values; their keys are kept without a usable value");
  values_ = std::move(loaded);
}

// A name already taken within the same second gets "-2", then "-3" and so on. symlink_status looks
// at the entry itself, so a link whose target is gone still counts as taken.
void Preferences::MoveAside(const std::string& reason) {
  const std::string base = file_.string() + ".corrupt-" + UtcStamp();
  fs::path target = base;
  std::error_code ec;
  // Never rename over an earlier casualty: each one is kept for inspection.
  for (int n = 2; fs::symlink_status(target, ec).type() != fs::file_type::not_found && n < 1000; ++n)
    target = base + "-" + std::to_string(n);

  const std::string what = "Preferences: " + Quoted(file_) + " " + reason;
  if (::rename(file_.c_str(), target.c_str()) != 0) {
    Log::Error(what + "; cannot move it to " + Quoted(target) + " (" + ErrnoText(errno) +
               "); starting with empty preferences");
    return;
  }
  SyncFolder(FolderOf(file_));
  Log::Error(what + "; moved it to " + Quoted(target) + " and started with empty preferences");
}

void Preferences::SweepTemporaries() const {
  const std::string prefix = TemporaryPrefix(file_);
  std::error_code ec;
  // Paths are gathered first and removed afterwards, because whether a running directory iterator
  // notices removals is unspecified.
  std::vector<fs::path> stale;
  // A folder that does not exist yet sets `ec`, and the loop ends before its first pass.
  for (fs::directory_iterator it(FolderOf(file_), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Kept apart from `ec`, which the loop tests: one entry that cannot be examined must not end
    // the sweep.
    std::error_code statusError;
    if (name.compare(0, prefix.size(), prefix) == 0 &&
        it->symlink_status(statusError).type() == fs::file_type::regular)
      stale.push_back(it->path());
  }
  for (const auto& p : stale) fs::remove(p, ec);  // best effort: a leftover only costs space
}

}  // namespace plumora
