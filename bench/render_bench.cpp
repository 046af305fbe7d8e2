// The renderer's cost with Mesa's software renderer through SDL's offscreen
// driver, in a 1366 x 768 drawable (the portrait game area letterboxed in
// it): the busiest play scene (notes close together in every lane, long
// notes with trails and flames, played by the bot, the overlay on top)
// against the floor, a frame that clears and draws one plain opaque
// textured quad over the same letterboxed area (no blending, no depth test,
// no scissor, a texture of the area's own size). The two are timed
// interleaved, frame by frame, each over drawing, glFinish and the swap, as
// CPU time of the whole process (the renderer's threads included), and
// wall time beside it. Prints the medians and their ratio, the draw calls a
// frame and the peak memory.
// Usage: render_bench [--size WxH] [--frames N] [--screenshot FILE]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

constexpr double kTargetRatio = 1.5;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long peak_memory_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double now_us(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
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

// The floor: one opaque textured quad, nothing else switched on.
class PlainQuad {
 public:
  bool init(const gl::Target& t, std::string* error) {
    if (!gl_.load(&desktop::GlWindow::proc, error)) return false;
    const char* vs =
        "#version 300 es\nlayout(location = 0) in vec2 a_p; out vec2 v_uv;\n"
        "void main() { v_uv = vec2(a_p.x, 1.0 - a_p.y) ; gl_Position = vec4(a_p * 2.0 - 1.0, 0.0, 1.0); }\n";
    const char* fs =
        "#version 300 es\nprecision highp float; in vec2 v_uv; uniform sampler2D u_t; out vec4 o;\n"
        "void main() { o = texture(u_t, v_uv); }\n";
    program_ = gl_.glCreateProgram();
    for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
      const GLuint sh = gl_.glCreateShader(kind);
      gl_.glShaderSource(sh, 1, &text, nullptr);
      gl_.glCompileShader(sh);
      gl_.glAttachShader(program_, sh);
      gl_.glDeleteShader(sh);
    }
    gl_.glLinkProgram(program_);
    GLint ok = 0;
    gl_.glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
      *error = "the plain quad's shaders do not link";
      return false;
    }
    const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    gl_.glGenVertexArrays(1, &vao_);
    gl_.glBindVertexArray(vao_);
    gl_.glGenBuffers(1, &vbo_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    upload_picture(t.game.w, t.game.h);
    return true;
  }

  void draw(const gl::Target& t) const {
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glDisable(GL_BLEND);
    gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDepthMask(GL_TRUE);
    gl_.glViewport(0, 0, t.width, t.height);
    gl_.glClearColor(0, 0, 0, 1);
    gl_.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_.glViewport(t.game.x, t.height - t.game.y - t.game.h, t.game.w, t.game.h);
    gl_.glUseProgram(program_);
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glBindVertexArray(vao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.glDrawArrays(GL_TRIANGLES, 0, 6);
  }

 private:
  // The menu's background, resampled to one texel a pixel.
  void upload_picture(int w, int h) {
    const gl::Image src = gl::load_png(core::asset_dir() + "/art/background8.png", nullptr);
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 128);
    for (int y = 0; y < h && !src.empty(); ++y)
      for (int x = 0; x < w; ++x) {
        const size_t from = (static_cast<size_t>(y * src.height / h) * static_cast<size_t>(src.width) +
                             static_cast<size_t>(x * src.width / w)) *
                            4;
        std::copy_n(src.rgba.begin() + static_cast<std::ptrdiff_t>(from), 3,
                    rgba.begin() + static_cast<std::ptrdiff_t>(
                                       (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4));
        rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] = 255;
      }
    gl_.glGenTextures(1, &texture_);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }

  gl::Functions gl_;
  GLuint program_ = 0, vao_ = 0, vbo_ = 0, texture_ = 0;
};

struct Cost {
  std::vector<double> cpu_us, wall_us;
};

// Times one frame, drawn by `draw`, through glFinish and the swap.
template <class F>
void timed_frame(desktop::Offscreen& screen, Cost* cost, F&& draw) {
  const double cpu = now_us(CLOCK_PROCESS_CPUTIME_ID), wall = now_us(CLOCK_MONOTONIC);
  draw();
  screen.renderer().finish();
  screen.window().swap();
  cost->cpu_us.push_back(now_us(CLOCK_PROCESS_CPUTIME_ID) - cpu);
  cost->wall_us.push_back(now_us(CLOCK_MONOTONIC) - wall);
}

struct Options {
  int width = 1366, height = 768, frames = 600;
  const char* screenshot = nullptr;
};

int run(const Options& o) {
  desktop::Offscreen screen(o.width, o.height, core::asset_dir() + "/art");
  if (!screen.ok()) {
    std::fprintf(stderr, "render_bench: %s\n", screen.error().c_str());
    return 2;
  }
  const gl::Target target = screen.target();
  test::GameFixture fixture;
  app::HeadlessGame& game = fixture.game();
  if (!game.start("room_golden")) {
    std::fprintf(stderr, "render_bench: no room_golden among the test rooms\n");
    return 2;
  }
  game.globals().active[7] = 1;
  game.set_autoplay(true);
  game.step();
  lay_busy_chart(game.world(), play::kFretX + 20, play::kFretX + 2.0 * o.frames + play::kWindowAhead + 100);
  PlainQuad plain;
  std::string error;
  if (!plain.init(target, &error)) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 2;
  }
  screen.renderer().preload();

  Cost scene, floor;
  long calls = 0, most_calls = 0;
  size_t most_vertices = 0;
  gl::Image busiest;
  for (int f = 0; f < o.frames; ++f) {
    game.advance_frame();
    timed_frame(screen, &scene,
                [&] { screen.renderer().render(game.draw(), game.world().view(), game.world().renders_3d(), target); });
    const gl::FrameStats& s = screen.renderer().last_stats();
    calls += s.draw_calls;
    most_calls = std::max<long>(most_calls, s.draw_calls);
    if (s.vertices > most_vertices && o.screenshot) {
      most_vertices = s.vertices;
      busiest = screen.renderer().read_pixels(target, target.game);
    }
    game.finish_frame();
    timed_frame(screen, &floor, [&] { plain.draw(target); });
  }

  const double ratio = median(scene.cpu_us) / median(floor.cpu_us);
  std::printf("render_bench: %d x %d, game area %d x %d, %d frames each, interleaved\n", target.width, target.height,
              target.game.w, target.game.h, o.frames);
  std::printf("render_bench: busiest play scene %.0f us CPU (%.0f us wall) a frame, medians\n", median(scene.cpu_us),
              median(scene.wall_us));
  std::printf("render_bench: one plain opaque quad %.0f us CPU (%.0f us wall) a frame, medians\n", median(floor.cpu_us),
              median(floor.wall_us));
  std::printf("render_bench: ratio of CPU time %.2f (target at most %.1f); of wall time %.2f\n", ratio, kTargetRatio,
              median(scene.wall_us) / median(floor.wall_us));
  std::printf("render_bench: %.1f GL draw calls a frame (at most %ld)\n", static_cast<double>(calls) / o.frames,
              most_calls);
  std::printf("render_bench: peak memory %ld kB\n", peak_memory_kb());
  if (o.screenshot) {
    if (!gl::save_png(o.screenshot, busiest, false)) {
      std::fprintf(stderr, "render_bench: cannot write %s\n", o.screenshot);
      return 2;
    }
    std::printf("render_bench: wrote %s\n", o.screenshot);
  }
  return 0;
}

}  // namespace
}  // namespace lajur

int main(int argc, char** argv) {
  lajur::Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      o.screenshot = argv[++i];
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%dx%d", &o.width, &o.height) == 2 && o.width > 0 && o.height > 0) {
      ++i;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc && std::atoi(argv[i + 1]) > 0) {
      o.frames = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: render_bench [--size WxH] [--frames N] [--screenshot FILE]\n");
      return 2;
    }
  }
  return lajur::run(o);
}

#else

int main() {
  std::fprintf(stderr, "render_bench: this build has no desktop front end (SDL2), so nothing can be drawn\n");
  return 2;
}

#endif
