#pragma once
// A value or the text of why there is none. Loaders return it instead of
// throwing, so a bad bundle or picture is an ordinary outcome the caller handles.

#include <optional>
#include <string>
#include <utility>

namespace plumora {

template <class T>
class Result {
 public:
  static Result Ok(T value) {
    Result r;
    r.value_.emplace(std::move(value));
    return r;
  }
  static Result Fail(std::string error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Precondition: ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty when ok().
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace plumora
