/*
 * Formats doubles as text, writing whole values digit by digit and giving others the fewest
 * significant digits, from six up, that read back as the same value.
 */
#include "core/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lajur::core {

std::string plain_number(double value) {
  if (!std::isfinite(value)) return "0";
  char buf[48];
  // The bound keeps the cast below within the range of long long.
  if (value == std::floor(value) && std::fabs(value) < 1e17) {
    // Whole numbers are most of what the game shows, every frame: no printf.
    auto n = static_cast<long long>(value);
    const bool negative = n < 0;
    unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    char* end = buf + sizeof buf;
    char* at = end;
    // Digits are written backwards from the buffer's end; the body runs once even for 0, giving
    // "0".
    do {
      *--at = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    if (negative) *--at = '-';
    return std::string(at, end);
  }
  // 0.5 stops at the first try, while 17 digits are enough for any double.
  for (int precision = 6; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  return buf;
}

std::string zero_filled(double value, int width) {
  std::string text = plain_number(value);
  // 7 at width 3 becomes "007".
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
  return text;
}

std::string rate_text(double value) {
  if (value == std::floor(value)) return plain_number(value);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", value);
  return buf;
}

}  // namespace lajur::core
