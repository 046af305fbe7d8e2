// The renderer's cost with Mesa's software renderer through SDL's offscreen
// driver, at the game's 640 x 960: 600 frames of the busiest play scene
// (notes close together in every lane, long notes with trails and flames,
// played by the bot, the overlay on top), each timed over drawing, glFinish
// and the swap; and 600 reference frames that clear and draw one full-screen
// picture. Prints the median ratio (it must stay under 4), the draw calls a
// frame and the peak memory; exits 1 when the ratio is 4 or more.
// Usage: render_bench [--screenshot FILE]   (FILE: the busiest frame, PNG)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if LAJUR_HAVE_DESKTOP
#include <SDL2/SDL.h>

#include "core/assets.hpp"
#include "platform/desktop/offscreen.hpp"
#include "platform/gl/images.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "tests/test_support.hpp"
#endif

#if LAJUR_HAVE_DESKTOP

namespace lajur {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 600;
constexpr double kMaxRatio = 4;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long peak_memory_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Notes every few units in every lane, and a long note with a trail in
// every lane now and then, for as far as the frames will run.
void lay_busy_chart(World& w, double from, double to) {
  int n = 0;
  for (double x = from; x < to; x += 12, ++n) {
    const int lane = n % play::kLaneCount;
    const auto& names = play::kLanes[static_cast<size_t>(lane)];
    const double y = play::kLaneY[static_cast<size_t>(lane)];
    if (n % 7 == 3) {
      w.create(names.long_note, x, y);
      for (int s = 1; s <= 6; ++s) w.create(names.trail, x + s * play::kTrailSpacing, y);
    } else {
      w.create(names.tap_note, x, y);
      w.create(play::kLanes[static_cast<size_t>((lane + 2) % play::kLaneCount)].tap_note, x + 6,
               play::kLaneY[static_cast<size_t>((lane + 2) % play::kLaneCount)]);
    }
  }
}

// Draws one frame and waits for it: what a player's frame costs the GPU side.
double timed_frame(desktop::Offscreen& screen, const Draw& d, const View& view, bool renders_3d) {
  const auto start = Clock::now();
  screen.renderer().render(d, view, renders_3d, screen.target());
  screen.renderer().finish();
  screen.window().swap();
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

int run(const char* screenshot) {
  desktop::Offscreen screen(640, 960, core::asset_dir() + "/art");
  if (!screen.ok()) {
    std::fprintf(stderr, "render_bench: %s\n", screen.error().c_str());
    return 2;
  }
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  if (!game.start("room_golden")) {
    std::fprintf(stderr, "render_bench: no room_golden among the test rooms\n");
    return 2;
  }
  game.globals().active[7] = 1;
  game.set_autoplay(true);
  game.step();
  lay_busy_chart(game.world(), play::kFretX + 20, play::kFretX + 2.0 * kFrames + play::kWindowAhead + 100);

  std::vector<double> scene_us, reference_us;
  long calls = 0, most_calls = 0;
  size_t most_vertices = 0;
  gl::Image busiest;
  for (int f = 0; f < kFrames; ++f) {
    game.advance_frame();
    scene_us.push_back(timed_frame(screen, game.draw(), game.world().view(), game.world().renders_3d()));
    const gl::FrameStats& s = screen.renderer().last_stats();
    calls += s.draw_calls;
    most_calls = std::max<long>(most_calls, s.draw_calls);
    if (s.vertices > most_vertices && screenshot) {
      most_vertices = s.vertices;
      busiest = screen.renderer().read_pixels(screen.target(), screen.target().game);
    }
    game.finish_frame();
  }

  Draw reference;
  reference.begin_frame();
  reference.background("background8", 0, 0);  // one full-screen textured quad
  const View screen_view{0, 0, 640, 960};
  for (int f = 0; f < kFrames; ++f) reference_us.push_back(timed_frame(screen, reference, screen_view, false));

  const double ratio = median(scene_us) / median(reference_us);
  std::printf("render_bench: busiest play scene %.0f us a frame (median of %d), reference %.0f us\n", median(scene_us),
              kFrames, median(reference_us));
  std::printf("render_bench: ratio %.2f (must stay under %.0f)\n", ratio, kMaxRatio);
  std::printf("render_bench: %.1f GL draw calls a frame (at most %ld)\n", static_cast<double>(calls) / kFrames,
              most_calls);
  std::printf("render_bench: peak memory %ld kB\n", peak_memory_kb());
  if (screenshot) {
    if (!gl::save_png(screenshot, busiest, false)) {
      std::fprintf(stderr, "render_bench: cannot write %s\n", screenshot);
      return 2;
    }
    std::printf("render_bench: wrote %s\n", screenshot);
  }
  return ratio < kMaxRatio ? 0 : 1;
}

}  // namespace
}  // namespace lajur

int main(int argc, char** argv) {
  const char* screenshot = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: render_bench [--screenshot FILE]\n");
      return 2;
    }
  }
  return lajur::run(screenshot);
}

#else

int main() {
  std::fprintf(stderr, "render_bench: this build has no desktop front end (SDL2), so nothing can be drawn\n");
  return 2;
}

#endif
