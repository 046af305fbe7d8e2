/*
 * Builds JSON text by appending to one string. Keys, values and opening brackets pass through
 * separate(), which uses two flags to decide whether a comma goes in front. No stack of open
 * containers is kept, so the caller must pair each begin with its end.
 */
#include "platform/headless/json.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lajur::headless {

std::string format_number(double d) {
  if (!std::isfinite(d)) return "0";
  char buf[40];
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", d);
    // Negative zero would print as "-0", so both zeros give "0".
    return d == 0 ? "0" : buf;
  }
  // 0.1 stops at six digits, while 1.0/3 runs to 16; 17 digits always bring a double back.
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, d);
    if (std::strtod(buf, nullptr) == d) break;
  }
  return buf;
}

void Json::separate() {
  // The value after a key belongs to that key, so it takes no comma and leaves first_ alone.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_) out_ += ',';
  first_ = false;
}

Json& Json::begin_object() {
  separate();
  out_ += '{';
  first_ = true;
  return *this;
}

Json& Json::end_object() {
  out_ += '}';
  // The closed object is now an item of its parent, so the next sibling needs a comma.
  first_ = false;
  return *this;
}

Json& Json::begin_array() {
  separate();
  out_ += '[';
  first_ = true;
  return *this;
}

Json& Json::end_array() {
  out_ += ']';
  first_ = false;
  return *this;
}

Json& Json::key(std::string_view k) {
  value(k);
  out_ += ':';
  after_key_ = true;
  return *this;
}

Json& Json::value(std::string_view s) {
  separate();
  out_ += '"';
  for (const char ch : s) {
    // Where char is signed, UTF-8 bytes would be negative and be escaped as control characters;
    // unsigned, they are copied unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out_ += buf;
        } else {
          out_ += ch;
        }
    }
  }
  out_ += '"';
  return *this;
}

Json& Json::value(double d) {
  separate();
  out_ += format_number(d);
  return *this;
}

Json& Json::value(bool b) {
  separate();
  out_ += b ? "true" : "false";
  return *this;
}

Json& Json::null() {
  separate();
  out_ += "null";
  return *this;
}

}  // namespace lajur::headless
