#include "engine/io/BoundedJson.h"

#include <string>

namespace plumora {
namespace {

using json = nlohmann::json;

class LimitCheck : public nlohmann::json_sax<json> {
 public:
  explicit LimitCheck(const JsonLimits& limits) : limits_(limits) {}

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    if (error_.empty()) error_ = "JSON syntax error at byte " + std::to_string(position) + ": " + ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool Value() {
    if (++values_ > limits_.maxValues) {
      error_ = "JSON has more than " + std::to_string(limits_.maxValues) + " values";
      return false;
    }
    return true;
  }
  bool Open() {
    if (!Value()) return false;
    if (++depth_ > limits_.maxDepth) {
      error_ = "JSON nested deeper than " + std::to_string(limits_.maxDepth) + " levels";
      return false;
    }
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  const JsonLimits& limits_;
  std::size_t depth_ = 0;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

Result<json> ParseBoundedJson(std::string_view text, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes)
    return Result<json>::Fail("JSON text of " + std::to_string(text.size()) + " bytes is over the limit of " +
                              std::to_string(limits.maxBytes));
  LimitCheck check(limits);
  if (!json::sax_parse(text.begin(), text.end(), &check)) {
    return Result<json>::Fail(check.error().empty() ? std::string("JSON cannot be read") : check.error());
  }
  json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Result<json>::Fail("JSON cannot be read");
  return Result<json>::Ok(std::move(doc));
}

}  // namespace plumora
