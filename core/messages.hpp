// Texts of ours that more than one screen shows.
#pragma once

#include <string_view>

namespace lajur::core {

// Whenever a music cannot be had: no file, a broken one, or offline and not kept.
inline constexpr std::string_view kMusicUnavailable =
    "Musik tidak bisa dimuat. Periksa koneksi internet Anda, lalu coba lagi.";

}  // namespace lajur::core
