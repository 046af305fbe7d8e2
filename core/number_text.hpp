// Numbers as the game shows them: plain decimal, no decimal point when whole.
#pragma once

#include <string>

namespace lajur::core {

std::string plain_number(double value);
// Pads with leading zeros up to `width` characters; longer numbers show whole.
std::string zero_filled(double value, int width);
// Two decimals unless whole (the frame-rate read-out).
std::string rate_text(double value);

}  // namespace lajur::core
