#pragma once
// The preferences store: everything the game remembers between runs, as 32-bit
// signed integers and texts under case-sensitive keys.
//
// The store lives in memory; only Save touches the device. The file is one JSON
// object whose members are the keys, an integer member for an integer and a
// string member for a text, e.g. {"plumora4":0,"stage1Cover":"iVBOR..."}.
// Save replaces the file atomically (temporary file beside it, flushed, renamed
// over the old one, folder flushed), so a crash or power loss at any moment
// leaves either the previous file or the new one, never a mix. The file is
// readable by its owner only.
//
// One key holds one value: setting an integer on a key that holds a text (or a
// text on an integer key) replaces it. Reading the wrong type reads as missing:
// GetInt of a text key gives 0, GetString of an integer key gives "".
//
// A file member that is neither (true, 1.0, null, an array: something another
// program or a hand put there) keeps its key present, with no value either
// reader can use: HasKey is true, HoldsInt and HoldsString false, GetInt 0,
// GetString "". Keys whose presence alone counts (the first-run marker) stay
// present, readers that validate repair the value, and Save writes such a
// member back as it was until something is set in its place.
//
// Keys and texts are byte strings in memory. The file must be valid UTF-8, so
// bytes that are not valid UTF-8 are written as U+FFFD; such a key or text reads
// back differently after a reload (two keys that differ only in such bytes become
// one). Valid UTF-8, including NUL and control characters, round-trips exactly.
//
// One store per file and one process per file: a second writer is not locked out.
//
// \threadsafety Main thread only. Nothing is locked; every call, including the
// constructor and Save, must come from the engine's main thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace plumora {

class Preferences {
 public:
  // Loads `file`. A missing file gives an empty store. A file that cannot be read
  // or parsed, or that is not a JSON object, is renamed to
  // "<file>.corrupt-<UTC time>" (never deleted), an error naming both paths is
  // logged, and the store starts empty. A member that is neither a string nor
  // a 32-bit integer (1.0, true, null, 4294967296, an array) is logged and kept
  // as a present key without a usable value (see above); the rest of the file
  // is kept too. Temporary files that
  // an interrupted Save left beside `file` are removed.
  // The folder need not exist yet; Save creates it.
  explicit Preferences(std::filesystem::path file);

  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Does not save: the game saves at the moments it chooses (including quitting).
  ~Preferences() = default;

  bool HasKey(std::string_view key) const;
  // Whether the key holds a value of that type, for readers that validate.
  bool HoldsInt(std::string_view key) const;
  bool HoldsString(std::string_view key) const;
  // \returns 0 when the key is missing or holds a text.
  std::int32_t GetInt(std::string_view key) const;
  // \returns "" when the key is missing or holds an integer.
  std::string GetString(std::string_view key) const;

  void SetInt(std::string_view key, std::int32_t value);
  void SetString(std::string_view key, std::string_view value);
  // Deleting a missing key does nothing.
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the store to the file. Skips the write when nothing changed since the
  // last successful save or the load.
  // \returns false (and logs an error) when the file could not be written; the
  // previous file is then untouched and the changes stay pending for the next Save.
  bool Save();

  // Why the last Save failed (the system's reason, e.g. "Read-only file
  // system"); empty after a successful one.
  const std::string& lastError() const { return lastError_; }
  // Tries making, writing and removing a small temporary file beside the file.
  // \returns nothing when a Save can be expected to work, else the reason.
  std::optional<std::string> SaveProblem() const;

  const std::filesystem::path& File() const { return file_; }

 private:
  // A member of the file that is neither type, as its JSON text.
  struct Stray {
    std::string json;
    bool operator==(const Stray&) const = default;
  };
  using Value = std::variant<std::int32_t, std::string, Stray>;

  void Load();
  void MoveAside(const std::string& reason);
  void SweepTemporaries() const;
  bool Write(const std::string& bytes);

  std::filesystem::path file_;
  std::string lastError_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace plumora
