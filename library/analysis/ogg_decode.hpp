// OGG Vorbis files read a chunk at a time (stb_vorbis), so a whole song
// never sits in memory at its source rate.
#pragma once

#include <memory>
#include <string>

#include "library/analysis/sample_source.hpp"
#include "library/analysis/signal.hpp"

namespace lajur::analysis {

// Null with the reason when the file cannot be opened or is not OGG Vorbis.
std::unique_ptr<SampleSource> open_ogg(const std::string& path, std::string* error);

// Adds the file as the mix's next stem. False with a reason when the file
// cannot be opened or is not OGG Vorbis: nothing of it is then added.
bool add_ogg_stem(const std::string& path, Downmix& mix, std::string* error);

}  // namespace lajur::analysis
