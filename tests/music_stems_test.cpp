// Our music rendered as stems: one a part, named as song folders name them,
// and together the song at its own level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assetgen/music/master.hpp"
#include "assetgen/music/stems.hpp"

namespace lajur::music {
namespace {

// Two bars of a part a role, and `chords` chord parts.
Song small_song(int chords) {
  std::string text = "tempo 120\ninstrument kit drums\ninstrument bass bass\ninstrument lead square\n";
  // Numbered names keep the chord parts apart as separate instruments, and the loops below use the
  // same numbers to give each its own pattern and section line.
  for (int c = 0; c < chords; ++c) text += "instrument pad" + std::to_string(c) + " pad role=chords\n";
  text += "pattern beat kit\n  kick: x... x... x... x...\nend\npattern low bass\n  C2:w\nend\n";
  text += "pattern tune lead\n  C5:h E5:h\nend\n";
  for (int c = 0; c < chords; ++c)
    text += "pattern held" + std::to_string(c) + " pad" + std::to_string(c) + "\n  C4:w\nend\n";
  // Every pattern is one bar of 4 beats and is played twice, so all the lines of the section end
  // together.
  text += "section a\n  kit: beat*2\n  bass: low*2\n  lead: tune*2\n";
  for (int c = 0; c < chords; ++c) text += "  pad" + std::to_string(c) + ": held" + std::to_string(c) + "*2\n";
  text += "end\nform a\n";
  return parse_score(text, "small.score");
}

TEST(MusicStems, OneAPartNamedByItsRole) {
  // The lead becomes the guitar stem, and chord parts take keys, then rhythm, then song. With a
  // fourth chord part no name is left.
  EXPECT_EQ(stem_names(small_song(2)), (std::vector<std::string>{"drums", "bass", "guitar", "keys", "rhythm"}));
  EXPECT_EQ(stem_names(small_song(3)).back(), "song");
  EXPECT_THROW(stem_names(small_song(4)), ScoreError) << "three chord stems at most";
}

TEST(MusicStems, TogetherTheyAreTheSongAtItsLevel) {
  const Song song = small_song(2);
  const std::vector<RenderedStem> stems = render_stems(song);
  ASSERT_EQ(stems.size(), 5u);
  StereoBuffer whole = mix_song(song);
  // One gain serves the whole song, so the balance between the stems stays that of the mix.
  const double gain = stem_gain(song);
  double worst = 0;
  for (size_t i = 0; i < whole.frames(); ++i) {
    double left = 0, right = 0;
    for (const RenderedStem& s : stems) left += s.audio.left[i], right += s.audio.right[i];
    worst = std::max({worst, std::fabs(left - whole.left[i] * gain), std::fabs(right - whole.right[i] * gain)});
  }
  // A difference of 1e-4 of full scale lies 80 dB down. The worst sample of either channel
  // decides, so a brief mismatch cannot average out.
  EXPECT_LT(worst, 1e-4);
  // The sum starts as a copy of the first stem, so the loop begins at 1; from 0 it would count
  // that stem twice.
  StereoBuffer sum = stems.front().audio;
  for (size_t s = 1; s < stems.size(); ++s)
    for (size_t i = 0; i < sum.frames(); ++i)
      sum.left[i] += stems[s].audio.left[i], sum.right[i] += stems[s].audio.right[i];
  // The comparison above scales the mix by stem_gain and so shows agreement, not the right level;
  // this measures the level itself.
  EXPECT_NEAR(integrated_loudness(sum), kSongLoudness, 0.05) << "together at the songs' loudness";
  // The sums would still match if one stem held another's sound and left it silent, so each is
  // checked alone.
  for (const RenderedStem& s : stems) EXPECT_GT(rms(s.audio), 0.001) << s.role << " is heard";
}

}  // namespace
}  // namespace lajur::music
