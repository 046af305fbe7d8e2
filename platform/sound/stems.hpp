// The parts a song's music may come in, as song folders name their files
// (guitar.ogg, drums_2.opus, ...), and finding them in a folder.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/sound.hpp"

namespace lajur {

// In the order a folder's stems are listed.
inline constexpr std::array<std::string_view, 12> kStemRoles = {
    "song", "guitar", "rhythm", "bass", "drums", "drums_1", "drums_2", "drums_3", "drums_4", "keys", "vocals", "crowd"};

bool is_stem_role(std::string_view role);

// The stems in `folder`: files named after a role with one of `extensions`
// (".ogg" and the like, earlier ones preferred), names matched without
// regard to case; one stem a role, in the order of kStemRoles. Empty when
// the folder holds none or cannot be read.
std::vector<Stem> stems_in_folder(const std::string& folder, const std::vector<std::string_view>& extensions);

}  // namespace lajur
