// What a reader of outside input gives back: the value, or a message saying
// what is wrong with the input. Readers never throw and never crash on bad
// bytes; they say why, and the scan lists the song with that reason.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace lajur::library {

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  static Result failure(std::string message) {
    Result r;
    r.error_ = std::move(message);
    return r;
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return *value_; }
  T& value() & { return *value_; }
  T&& value() && { return std::move(*value_); }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace lajur::library
