// Feeds an OGG Vorbis file into a downmix chunk by chunk (stb_vorbis), so a
// whole song never sits in memory at its source rate.
#pragma once

#include <string>

#include "library/analysis/signal.hpp"

namespace lajur::analysis {

// Adds the file as the mix's next stem. False with a reason when the file
// cannot be opened or is not OGG Vorbis: nothing of it is then added.
bool add_ogg_stem(const std::string& path, Downmix& mix, std::string* error);

}  // namespace lajur::analysis
