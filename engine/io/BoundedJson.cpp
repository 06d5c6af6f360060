#include "engine/io/BoundedJson.h"

#include <string>
#include <utility>
#include <vector>

namespace plumora {
namespace {

using json = nlohmann::json;

// Builds the document from the parser's events, counting and bounding them as
// they come: the text is read once, and a document over a limit stops being
// built at the limit (so nothing deeper than maxDepth is ever made).
class BoundedBuilder : public nlohmann::json_sax<json> {
 public:
  BoundedBuilder(json& root, const JsonLimits& limits) : root_(root), limits_(limits) {}

  bool null() override { return Put(nullptr); }
  bool boolean(bool v) override { return Put(v); }
  bool number_integer(number_integer_t v) override { return Put(v); }
  bool number_unsigned(number_unsigned_t v) override { return Put(v); }
  bool number_float(number_float_t v, const string_t&) override { return Put(v); }
  bool string(string_t& v) override { return Put(std::move(v)); }
  bool binary(binary_t& v) override { return Put(json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return Open(json::value_t::object); }
  bool key(string_t& k) override {
    slot_ = &(*open_.back())[std::move(k)];
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(json::value_t::array); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    if (error_.empty()) error_ = "JSON syntax error at byte " + std::to_string(position) + ": " + ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool Count() {
    if (++values_ <= limits_.maxValues) return true;
    error_ = "JSON has more than " + std::to_string(limits_.maxValues) + " values";
    return false;
  }
  // Where the next value goes: the root, the end of the open array, or the
  // open object's slot for the key just read.
  template <class V>
  json& Place(V&& value) {
    if (open_.empty()) return root_ = json(std::forward<V>(value));
    json& parent = *open_.back();
    if (parent.is_array()) return parent.emplace_back(std::forward<V>(value));
    return *slot_ = json(std::forward<V>(value));
  }
  template <class V>
  bool Put(V&& value) {
    if (!Count()) return false;
    Place(std::forward<V>(value));
    return true;
  }
  bool Open(json::value_t type) {
    if (!Count()) return false;
    if (open_.size() >= limits_.maxDepth) {
      error_ = "JSON nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
      return false;
    }
    // A container stays where it was put while it is open: its parent takes
    // its next value only after it closes.
    open_.push_back(&Place(type));
    return true;
  }
  bool Close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  const JsonLimits& limits_;
  std::vector<json*> open_;  // the containers being filled, outermost first
  json* slot_ = nullptr;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

Result<json> ParseBoundedJson(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes)
    return Result<json>::Fail("JSON text of " + std::to_string(text.size()) + " bytes is over the limit of " +
                              std::to_string(limits.maxBytes));
  json doc;
  BoundedBuilder builder(doc, limits);
  if (!json::sax_parse(text.begin(), text.end(), &builder))
    return Result<json>::Fail(builder.error().empty() ? std::string("JSON cannot be read") : builder.error());
  return Result<json>::Ok(std::move(doc));
}

}  // namespace plumora
