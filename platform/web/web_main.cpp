// The web front end's main(): options from the page's address, a WebGL2
// context on the page's canvas, the game on the page's services, and the
// loop handed to the browser. The functions below main() are what the page
// calls: the back button, and the state hooks of the browser tests.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/game.hpp"
#include "core/assets.hpp"
#include "platform/headless/json.hpp"
#include "platform/web/page_calls.hpp"
#include "platform/web/page_options.hpp"
#include "platform/web/web_loop.hpp"
#include "song/song_room.hpp"
#include "tools/recording.hpp"

namespace lajur::web {

namespace {

constexpr const char* kCanvas = "#canvas";

// Everything lives as long as the page: main() returns while the browser runs the loop.
struct Page {
  // The loop is built on this copy, since start_page()'s own PageOptions is gone once main() has
  // returned.
  app::Options options;
  gl::Renderer renderer;
  std::unique_ptr<Game> game;
  std::unique_ptr<WebLoop> loop;
};
// Null until start_page() sets it, and not deleted after that. It is set before the steps that
// open the context and start the renderer and the game, so a non-null page may still have no loop.
// That is why the exported functions test both.
Page* g_page = nullptr;

std::string page_query() {
  std::vector<char> buf(256);
  // The result is the query's whole length, without its terminator, even when the buffer was too
  // short. A query of 255 characters just fits in 256 bytes; one of 300 makes the buffer grow to
  // 301 and is read a second time.
  const int length = lajur_page_query(buf.data(), static_cast<int>(buf.size()));
  if (length >= static_cast<int>(buf.size())) {
    buf.resize(static_cast<size_t>(length) + 1);
    lajur_page_query(buf.data(), static_cast<int>(buf.size()));
  }
  return buf.data();
}

bool open_webgl2(std::string* error) {
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  // Without an alpha channel the canvas is opaque, so the page behind it cannot show through where
  // drawing leaves alpha below one.
  a.alpha = EM_FALSE;
  a.depth = EM_TRUE;
  a.stencil = EM_FALSE;
  a.antialias = EM_FALSE;
  // The browser may drop the picture once it has been shown, so each one has to be drawn whole and
  // not on top of the last.
  a.preserveDrawingBuffer = EM_FALSE;
  a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &a);
  // Zero and negative handles are Emscripten's failure results.
  if (context <= 0) {
    *error = "this browser gives no WebGL 2 context, which the game draws with";
    return false;
  }
  // Creating a context does not select it; the renderer's GL calls need it current.
  emscripten_webgl_make_context_current(context);
  return true;
}

EM_BOOL on_resize(int, const EmscriptenUiEvent*, void*) {
  if (g_page && g_page->loop) g_page->loop->resized();
  return EM_FALSE;
}

void run_frame() { g_page->loop->frame(); }

int fail(const std::string& text) {
  std::fprintf(stderr, "lajur: %s\n", text.c_str());
  lajur_page_problem(text.c_str());
  return 1;
}

// Each step relies on the ones before it: the options choose the room, the context must be current
// before the renderer starts, and the loop needs the game and the renderer. A failure returns 1
// before the main loop is set, so no frame runs on a half-built page.
int start_page() {
  PageOptions page = options_from_query(page_query());
  if (!page.error.empty()) return fail("the page's address: " + page.error);
  app::Options& o = page.options;
  song::show_frame_rate_readout(o.debug_fps);
  tools::set_prototype_frets(o.prototype_frets);
  // Recording picks its own room, so an address that names one as well is refused rather than one
  // silently winning.
  if (o.record) {
    if (!o.room.empty()) return fail("record= opens the recording room; leave out room=");
    if (const std::string problem = tools::set_recording_music(*o.record); !problem.empty()) return fail(problem);
    o.room = std::string(tools::kRecordingRoom);
  }
  const app::GameData& data = app::game_data();
  if (!data.problems.empty()) return fail("the game's data is broken:\n" + data.problems);
  core::set_asset_dir(kAssetDir);

  g_page = new Page;
  // `o` refers into `page`, so this copy already holds the recording room chosen above.
  g_page->options = page.options;
  std::string error;
  if (!open_webgl2(&error)) return fail(error);
  if (!g_page->renderer.init(nullptr, std::string(kAssetDir) + "/art", &error))
    return fail("the GL renderer cannot start: " + error);
  g_page->renderer.preload();
  std::printf("lajur: %s\n", g_page->renderer.gl_version().c_str());

  g_page->game = std::make_unique<Game>(page.options.data_dir, kAssetDir, data);
  if (!g_page->game->start(page.options.room)) return fail("unknown room '" + page.options.room + "'");
  g_page->loop = std::make_unique<WebLoop>(g_page->options, *g_page->game, g_page->renderer, kCanvas);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_resize);
  // A rate of 0 ties run_frame to the browser's display refresh. EM_FALSE lets this call return,
  // so main() ends normally while the page lives on.
  emscripten_set_main_loop(run_frame, 0, EM_FALSE);
  return 0;
}

// The text stays valid only until the next call, because all callers share one static string. The
// page has to copy a result before it asks for another, and must not pass it to lajur_free().
const char* keep(std::string text) {
  static std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

}  // namespace

}  // namespace lajur::web

int main() { return lajur::web::start_page(); }

using lajur::web::g_page;

extern "C" {

EMSCRIPTEN_KEEPALIVE void lajur_back_key() {
  if (g_page && g_page->loop) g_page->loop->events().back_key();
}

EMSCRIPTEN_KEEPALIVE void lajur_page_leaving() {
  if (g_page && g_page->loop) g_page->loop->page_leaving();
}

// phase: 0 down, 1 move, 2 up; a point in CSS pixels of the page.
EMSCRIPTEN_KEEPALIVE void lajur_touch(int phase, double browser_id, double x, double y) {
  // The range test comes before the cast because Phase has just the values 0 to 2, in the order
  // Down, Move, Up.
  if (!g_page || !g_page->loop || phase < 0 || phase > 2) return;
  g_page->loop->events().touch(static_cast<lajur::web::PageEvents::Phase>(phase), static_cast<long>(browser_id), x, y);
}

EMSCRIPTEN_KEEPALIVE void lajur_mouse(int phase, double x, double y) {
  if (!g_page || !g_page->loop || phase < 0 || phase > 2) return;
  g_page->loop->events().mouse(static_cast<lajur::web::PageEvents::Phase>(phase), x, y);
}

// The state hook of the browser tests: see page_state.hpp.
EMSCRIPTEN_KEEPALIVE const char* lajur_state_json() {
  // Until there is a loop the page gets this fixed text, so it can ask for the state at any time
  // during the start.
  if (!g_page || !g_page->loop)
    return "{\"running\":false,\"room\":\"\",\"room_frame\":-1,\"globals\":{},\"keys_down\":[],\"fingers\":[]}";
  return lajur::web::keep(g_page->loop->state());
}

EMSCRIPTEN_KEEPALIVE const char* lajur_find_json(const char* kind) {
  if (!g_page || !g_page->loop || !kind) return "{\"known\":false,\"instances\":[]}";
  return lajur::web::keep(g_page->loop->find(kind));
}

// How the page reads an address: {"args":[...],"error":"..."}.
EMSCRIPTEN_KEEPALIVE const char* lajur_parse_query(const char* query) {
  // Needs no running game, so an address can be tried even when the start failed. A null query
  // reads as an empty one.
  const lajur::web::QueryArgs q = lajur::web::query_to_args(query ? query : "");
  const lajur::web::PageOptions page = lajur::web::options_from_query(query ? query : "");
  lajur::headless::Json j;
  j.begin_object().key("args").begin_array();
  for (const std::string& a : q.args) j.value(a);
  j.end_array().key("error").value(page.error).key("room").value(page.options.room);
  j.key("autoplay").value(page.options.autoplay).end_object();
  return lajur::web::keep(j.str());
}

EMSCRIPTEN_KEEPALIVE void lajur_free(void* p) { std::free(p); }

}  // extern "C"
