#pragma once
// Turns a record's JSON into its C++ type. A record type T provides
//   static constexpr std::string_view kTypeName = "...";   (top-level records)
//   void Read(RecordReader& r);   calling r.Field("fieldName", member) per field
// Nested records and value records only need Read.
//
// Fields missing from the JSON keep their defaults; a field of the wrong JSON
// type, or a picture that cannot be resolved, is an error naming the field's
// path ("characters[0].icon: ..."). By default reading stops at the first
// error; a reader told to keep going reads every field it can and keeps every
// error once, in document order (the packer reports them all in one run).
//
// Pictures: a sprite field holds the picture's entry name (or null / "" for no
// picture). The lookup given to the reader resolves it; the bundle runs a record
// through the reader twice, first with a collecting lookup to learn which
// pictures to decode, then with the decoded sprites.
//
// \threadsafety one reader per thread; records are plain values.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/io/Sprite.h"

namespace plumora {

class RecordReader;

template <class T>
concept ReadableRecord = requires(T t, RecordReader& r) { t.Read(r); };

class RecordReader {
 public:
  // \returns the sprite for `entry`; on failure an empty ref with `error` set.
  using PictureLookup = std::function<SpriteRef(const std::string& entry, std::string& error)>;

  RecordReader(const nlohmann::json& root, PictureLookup lookup);

  // Read on past errors, collecting each one (see errors()).
  void KeepGoing() { keepGoing_ = true; }

  // Reads the whole document as a T. The document must be a JSON object.
  template <ReadableRecord T>
  bool ReadRoot(T& out) {
    if (!root_.is_object()) {
      FailHere("a record must be a JSON object");
      return false;
    }
    const nlohmann::json* saved = current_;
    current_ = &root_;
    out.Read(*this);
    current_ = saved;
    return ok();
  }

  void Field(std::string_view key, std::string& out) { FieldImpl(key, out); }
  void Field(std::string_view key, bool& out) { FieldImpl(key, out); }
  void Field(std::string_view key, std::int32_t& out) { FieldImpl(key, out); }
  void Field(std::string_view key, float& out) { FieldImpl(key, out); }
  void Field(std::string_view key, SpriteRef& out) { FieldImpl(key, out); }
  template <ReadableRecord T>
  void Field(std::string_view key, T& out) { FieldImpl(key, out); }
  template <class T>
  void Field(std::string_view key, std::optional<T>& out) { FieldImpl(key, out); }
  template <class T>
  void Field(std::string_view key, std::vector<T>& out) { FieldImpl(key, out); }

  // A fixed-length array of numbers ("pos": [x, y, z]).
  void Floats(std::string_view key, float* out, std::size_t count);

  // The raw value of a field of the object being read, or null when absent.
  const nlohmann::json* Find(std::string_view key) const;

  // Records an error at the given field of the object being read.
  void Fail(std::string_view key, std::string_view message);

  bool ok() const { return error_.empty(); }
  // The first error.
  const std::string& error() const { return error_; }
  // Every error, in the order met; only the first unless KeepGoing() was called.
  const std::vector<std::string>& errors() const { return errors_; }

  // The path of the field being read ("characters[0].icon"); a picture lookup
  // may use it to say where a reference came from.
  std::string CurrentPath() const { return PathText(); }

 private:
  template <class T>
  void FieldImpl(std::string_view key, T& out) {
    if (Stopped()) return;
    const nlohmann::json* value = Find(key);
    if (!value) return;
    path_.emplace_back(key);
    ReadValue(*value, out);
    path_.pop_back();
  }

  void ReadValue(const nlohmann::json& v, std::string& out);
  void ReadValue(const nlohmann::json& v, bool& out);
  void ReadValue(const nlohmann::json& v, std::int32_t& out);
  void ReadValue(const nlohmann::json& v, float& out);
  void ReadValue(const nlohmann::json& v, SpriteRef& out);

  template <ReadableRecord T>
  void ReadValue(const nlohmann::json& v, T& out) {
    if (!v.is_object()) return FailHere("expected an object");
    const nlohmann::json* saved = current_;
    current_ = &v;
    out.Read(*this);
    current_ = saved;
  }

  template <class T>
  void ReadValue(const nlohmann::json& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return;
    }
    out.emplace();
    ReadValue(v, *out);
  }

  template <class T>
  void ReadValue(const nlohmann::json& v, std::vector<T>& out) {
    if (!v.is_array()) return FailHere("expected a list");
    out.clear();
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size() && !Stopped(); ++i) {
      path_.push_back("[" + std::to_string(i) + "]");
      out.emplace_back();
      ReadValue(v[i], out.back());
      path_.pop_back();
    }
  }

  void FailHere(std::string_view message);
  std::string PathText() const;
  bool Stopped() const { return !keepGoing_ && !ok(); }

  const nlohmann::json& root_;
  const nlohmann::json* current_;
  PictureLookup lookup_;
  std::vector<std::string> path_;
  std::string error_;
  std::vector<std::string> errors_;
  bool keepGoing_ = false;
};

}  // namespace plumora
