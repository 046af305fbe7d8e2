// Text files of songs come in whatever their authors' editors wrote: UTF-8
// with or without a byte-order mark, UTF-16 with one, or Latin-1 in the
// oldest songs. Everything the library keeps is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace lajur::library {

bool is_utf8(std::string_view bytes);
// A byte-order mark is dropped; text that is not UTF-8 is read as Latin-1.
std::string to_utf8(std::string_view bytes);
// True when the bytes hold a NUL that no text encoding above explains.
bool looks_binary(std::string_view bytes);

std::string_view trim(std::string_view s);
std::string lower(std::string_view s);

}  // namespace lajur::library
