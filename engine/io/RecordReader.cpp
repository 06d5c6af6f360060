/*
 * Walks a JSON document on behalf of record types: a record's Read asks for its fields, and the
 * overloads here check the JSON type and range before storing a value. current_ is the object
 * being read and path_ the trail of keys and indexes to it, which gives an error its location.
 * Once an error is recorded, further reads do nothing unless the reader was told to keep going.
 */
#include "engine/io/RecordReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plumora {

// Holds `root` by reference, so the document must outlive the reader.
RecordReader::RecordReader(const nlohmann::json& root, PictureLookup lookup)
    : root_(root), current_(&root), lookup_(std::move(lookup)) {}

const nlohmann::json* RecordReader::Find(std::string_view key) const {
  if (!current_ || !current_->is_object()) return nullptr;
  auto it = current_->find(key);
  return it == current_->end() ? nullptr : &*it;
}

// The key is on the path only while the message is built, since a record calls this after the
// field itself was read.
void RecordReader::Fail(std::string_view key, std::string_view message) {
  path_.emplace_back(key);
  FailHere(message);
  path_.pop_back();
}

void RecordReader::FailHere(std::string_view message) {
  if (Stopped()) return;
  std::string where = PathText();
  std::string text = where.empty() ? std::string(message) : where + ": " + std::string(message);
  // Reading one document twice with the same reader, or two bad numbers in one Floats list, gives
  // equal texts; one is kept.
  if (std::find(errors_.begin(), errors_.end(), text) != errors_.end()) return;
  if (error_.empty()) error_ = text;
  errors_.push_back(std::move(text));
}

// Index parts start with '[' and take no dot: "characters", "[0]", "icon" become
// "characters[0].icon".
std::string RecordReader::PathText() const {
  std::string out;
  for (const auto& part : path_) {
    if (!out.empty() && part.front() != '[') out += '.';
    out += part;
  }
  return out;
}

void RecordReader::Floats(std::string_view key, float* out, std::size_t count) {
  if (Stopped()) return;
  const nlohmann::json* v = Find(key);
  if (!v) return;
  // A list of the wrong length is refused whole, leaving `out` as it was.
  if (!v->is_array() || v->size() != count)
    return Fail(key, "expected a list of " + std::to_string(count) + " numbers");
  path_.emplace_back(key);
  for (std::size_t i = 0; i < count && !Stopped(); ++i) ReadValue((*v)[i], out[i]);
  path_.pop_back();
}

void RecordReader::ReadValue(const nlohmann::json& v, std::string& out) {
  if (!v.is_string()) return FailHere("expected a text");
  out = v.get<std::string>();
}

void RecordReader::ReadValue(const nlohmann::json& v, bool& out) {
  if (!v.is_boolean()) return FailHere("expected true or false");
  out = v.get<bool>();
}

void RecordReader::ReadValue(const nlohmann::json& v, std::int32_t& out) {
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    // This test must look at the unsigned value: 18446744073709551615 turns into -1 as a signed
    // 64-bit number and would pass the range check below.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      return FailHere("number out of the 32-bit range");
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
      return FailHere("number out of the 32-bit range");
    out = static_cast<std::int32_t>(n);
    return;
  }
  FailHere("expected a whole number");
}

void RecordReader::ReadValue(const nlohmann::json& v, float& out) {
  if (!v.is_number()) return FailHere("expected a number");
  double d = v.get<double>();
  // Checked as a double, because converting a value beyond float's range, such as 1e39, is
  // undefined.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return FailHere("number out of range");
  out = static_cast<float>(d);
}

void RecordReader::ReadValue(const nlohmann::json& v, SpriteRef& out) {
  // Cleared first, so null, "" and errors found before the lookup leave no earlier picture behind.
  out = SpriteRef();
  if (v.is_null()) return;
  if (!v.is_string()) return FailHere("expected a picture name");
  const auto& entry = v.get_ref<const std::string&>();
  if (entry.empty()) return;
  if (!lookup_) return FailHere("pictures cannot be resolved here");
  std::string err;
  out = lookup_(entry, err);
  // The error text decides whether the lookup failed; an empty sprite alone is not an error.
  if (!err.empty()) FailHere(err);
}

}  // namespace plumora
