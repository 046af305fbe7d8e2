// The result of reading text that someone wrote: the value, or a message
// that says what is wrong and where, ready to be shown as it is. Every
// parser that can refuse its input answers with one.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace lajur {

struct Failure {
  std::string message;
};

template <class T>
class Parsed {
 public:
  Parsed(T value) : value_(std::move(value)) {}
  Parsed(Failure failure) : error_(std::move(failure.message)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Only when ok().
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty when ok().
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace lajur
