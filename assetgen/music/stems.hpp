// A song rendered as stems, as song folders keep them: one file a part of
// the score, named after the part's role (its drums, bass, keys, guitar...),
// each brought by one gain to the songs' loudness, so that together they
// sound as the song does before its compressor and limiter, which act on the whole.
// Our own music in several stems is the test data of the sound service.
#pragma once

#include <string>
#include <vector>

#include "assetgen/music/score.hpp"
#include "assetgen/music/synth.hpp"

namespace lajur::music {

struct RenderedStem {
  std::string role;  // a song folder's stem name: drums, drums_1, bass, keys, rhythm, song, guitar, crowd
  StereoBuffer audio;
};

// The stem names each role's parts take, in score order; throws ScoreError
// when a role has more parts than names.
std::vector<std::string> stem_names(const Song& song);
// The one gain that brings the song's whole mix to the songs' loudness.
double stem_gain(const Song& song);
std::vector<RenderedStem> render_stems(const Song& song);

}  // namespace lajur::music
