// lajur_musicgen: renders our scores into the game's music, sounds and charts.
//   lajur_musicgen song SCORE OUT.ogg OUT.ini THIRD_STAR
//   lajur_musicgen sound SCORE OUT.ogg
//   lajur_musicgen chart SCORE OUT.ini [UNTIL_SECONDS]
//   lajur_musicgen stems SCORE OUT_FOLDER          one OGG a part, named as song folders name stems
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "assetgen/music/chart.hpp"
#include "assetgen/music/master.hpp"
#include "assetgen/music/score.hpp"
#include "assetgen/music/stems.hpp"
#include "assetgen/music/synth.hpp"
#include "assetgen/music/vorbis_io.hpp"

namespace {

using namespace lajur::music;

// Outputs appear whole or not at all, so a failed run leaves nothing stale.
void replace_file(const std::string& temporary, const std::string& path) { std::filesystem::rename(temporary, path); }

void write_song_audio(const Song& song, const std::string& path) {
  StereoBuffer mix = mix_song(song);
  master_song(mix);
  std::string temporary = path + ".part";
  for (int attempt = 0; attempt < 4; ++attempt) {
    write_ogg(temporary, mix);
    if (!pull_down_overshoots(mix, read_ogg(temporary).audio)) break;
  }
  replace_file(temporary, path);
}

// The codec may overshoot sharp peaks a little: encode, listen to what
// came out, and lower the gain until the decoded audio stays under the ceiling.
void write_sound_audio(const Song& sound, const std::string& path) {
  StereoBuffer mix = mix_song(sound);
  master_sound(mix);
  std::string temporary = path + ".part";
  for (int attempt = 0; attempt < 4; ++attempt) {
    write_ogg(temporary, mix);
    double highest = peak(read_ogg(temporary).audio);
    if (highest < kSoundCeiling + 0.05) break;
    scale(mix, kSoundCeiling / highest);
  }
  replace_file(temporary, path);
}

void write_chart(const Chart& chart, const std::string& path) {
  std::string temporary = path + ".part";
  std::ofstream out(temporary, std::ios::binary);
  out << chart_ini(chart);
  out.close();
  if (!out) throw std::runtime_error(path + ": cannot write");
  replace_file(temporary, path);
}

double number_argument(const char* text, const char* what) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || value < 0) throw std::runtime_error(std::string("bad ") + what + ": " + text);
  return value;
}

int usage() {
  std::fprintf(stderr,
               "usage: lajur_musicgen song SCORE OUT.ogg OUT.ini THIRD_STAR\n"
               "       lajur_musicgen sound SCORE OUT.ogg\n"
               "       lajur_musicgen chart SCORE OUT.ini [UNTIL_SECONDS]\n"
               "       lajur_musicgen stems SCORE OUT_FOLDER\n");
  return 2;
}

int run(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "song" && argc == 6) {
    Song song = load_score(argv[2]);
    require_song_parts(song);
    Chart chart = generate_chart(song, ChartRequest{number_argument(argv[5], "third-star score")});
    write_chart(chart, argv[4]);
    write_song_audio(song, argv[3]);
    return 0;
  }
  if (command == "sound" && argc == 4) {
    write_sound_audio(load_score(argv[2]), argv[3]);
    return 0;
  }
  if (command == "chart" && (argc == 4 || argc == 5)) {
    ChartRequest request;
    if (argc == 5) request.until_seconds = number_argument(argv[4], "length in seconds");
    write_chart(generate_chart(load_score(argv[2]), request), argv[3]);
    return 0;
  }
  if (command == "stems" && argc == 4) {
    std::filesystem::create_directories(argv[3]);
    for (const RenderedStem& stem : render_stems(load_score(argv[2]))) {
      const std::string path = std::string(argv[3]) + "/" + stem.role + ".ogg";
      write_ogg(path + ".part", stem.audio);
      replace_file(path + ".part", path);
    }
    return 0;
  }
  return usage();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
