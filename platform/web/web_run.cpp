// The web backend's run(): a WebGL2 context on the page's canvas, the page's
// services, and the loop handed to the browser. The functions at the end are
// what the page calls: input the page's own listeners read, the back button,
// leaving the page, and the state hooks of the browser tests.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/page_calls.hpp"
#include "platform/web/web.hpp"
#include "platform/web/web_loop.hpp"

namespace lajur::web {

namespace {

constexpr const char* kCanvas = "#canvas";

// Everything lives as long as the page: run() returns while the browser runs the loop.
struct Page {
  RunDesc desc;
  std::unique_ptr<gl::Renderer> renderer;
  std::unique_ptr<Services> services;
  std::unique_ptr<WebLoop> loop;
};
Page* g_page = nullptr;

bool open_webgl2(std::string* error) {
  EmscriptenWebGLContextAttributes a;
  emscripten_webgl_init_context_attributes(&a);
  a.majorVersion = 2;
  a.minorVersion = 0;
  a.alpha = EM_FALSE;
  a.depth = EM_TRUE;
  a.stencil = EM_FALSE;
  a.antialias = EM_FALSE;
  a.preserveDrawingBuffer = EM_FALSE;
  a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &a);
  if (context <= 0) {
    *error = "this browser gives no WebGL 2 context, which the game draws with";
    return false;
  }
  emscripten_webgl_make_context_current(context);
  return true;
}

// The GL state, every program and every texture, made on the context now current.
std::unique_ptr<gl::Renderer> make_renderer(const std::string& art_dir, std::string* error) {
  auto renderer = std::make_unique<gl::Renderer>();
  if (!renderer->init(nullptr, art_dir, error)) return nullptr;
  renderer->preload();
  return renderer;
}

// A phone drops the context when the player switches apps or the GPU
// resets. Answering true keeps it restorable; the game waits, paused.
EM_BOOL on_context_lost(int, const void*, void*) {
  if (g_page && g_page->loop) g_page->loop->graphics_lost();
  lajur_page_graphics(0);
  return EM_TRUE;
}

// The context is back, empty: everything of ours on it is made again.
EM_BOOL on_context_restored(int, const void*, void*) {
  if (!g_page || !g_page->loop) return EM_FALSE;
  lajur_gl_context_restored();
  g_page->renderer.reset();
  std::string error;
  g_page->renderer = make_renderer(g_page->desc.asset_dir + "/art", &error);
  if (!g_page->renderer) {
    show_problem("the GL renderer cannot start again: " + error);
    return EM_TRUE;
  }
  g_page->loop->graphics_restored(*g_page->renderer);
  lajur_page_graphics(1);
  return EM_TRUE;
}

EM_BOOL on_resize(int, const EmscriptenUiEvent*, void*) {
  if (g_page && g_page->loop) g_page->loop->resized();
  return EM_FALSE;
}

void run_frame() { g_page->loop->frame(); }

const char* keep(std::string text) {
  static std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

}  // namespace

std::string page_query() {
  std::vector<char> buf(256);
  const int length = lajur_page_query(buf.data(), static_cast<int>(buf.size()));
  if (length >= static_cast<int>(buf.size())) {
    buf.resize(static_cast<size_t>(length) + 1);
    lajur_page_query(buf.data(), static_cast<int>(buf.size()));
  }
  return buf.data();
}

int show_problem(const std::string& text) {
  std::fprintf(stderr, "lajur: %s\n", text.c_str());
  lajur_page_problem(text.c_str());
  return 1;
}

int run(const RunDesc& desc) {
  g_page = new Page;
  g_page->desc = desc;
  std::string error;
  if (!open_webgl2(&error)) return show_problem(error);
  g_page->renderer = make_renderer(desc.asset_dir + "/art", &error);
  if (!g_page->renderer) return show_problem("the GL renderer cannot start: " + error);
  std::printf("lajur: %s\n", g_page->renderer->gl_version().c_str());

  g_page->services = std::make_unique<Services>(g_page->desc);
  // IndexedDB keeps the data folder only when told to after each write.
  const FrontEndServices services{g_page->services->sound, g_page->services->device,
                                  [](const std::string& name) { lajur_storage_written(name.c_str()); }};
  if (const std::string problem = g_page->desc.game.init(services); !problem.empty()) return show_problem(problem);
  g_page->loop = std::make_unique<WebLoop>(g_page->desc, *g_page->services, g_page->renderer.get(), kCanvas);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, on_resize);
  emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, on_context_lost);
  emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, on_context_restored);
  emscripten_set_main_loop(run_frame, 0, EM_FALSE);
  return 0;
}

}  // namespace lajur::web

using lajur::web::g_page;

extern "C" {

EMSCRIPTEN_KEEPALIVE void lajur_back_key() {
  if (g_page && g_page->loop) g_page->loop->events().back_key();
}

EMSCRIPTEN_KEEPALIVE void lajur_page_leaving() {
  if (g_page && g_page->loop) g_page->loop->page_leaving();
}

// phase: 0 down, 1 move, 2 up; a point in CSS pixels of the page; the event's timeStamp in ms.
EMSCRIPTEN_KEEPALIVE void lajur_touch(int phase, double browser_id, double x, double y, double at_ms) {
  if (!g_page || !g_page->loop || phase < 0 || phase > 2) return;
  g_page->loop->events().touch(static_cast<lajur::web::PageEvents::Phase>(phase), static_cast<long>(browser_id), x, y,
                               at_ms);
}

// A controller's input changed: 0 to 23 a button by its number, 24 to 27
// up, down, left and right (pre.js reads the pads).
EMSCRIPTEN_KEEPALIVE void lajur_pad(int input, int down) {
  if (!g_page || !g_page->loop || input < 0 || input >= lajur::kPadButtons + 4) return;
  const lajur::Key key =
      input < lajur::kPadButtons
          ? lajur::pad_button(input)
          : static_cast<lajur::Key>(lajur::key_index(lajur::Key::PadUp) + input - lajur::kPadButtons);
  g_page->loop->events().pad(key, down != 0);
}

EMSCRIPTEN_KEEPALIVE void lajur_mouse(int phase, double x, double y, double at_ms) {
  if (!g_page || !g_page->loop || phase < 0 || phase > 2) return;
  g_page->loop->events().mouse(static_cast<lajur::web::PageEvents::Phase>(phase), x, y, at_ms);
}

// The state hook of the browser tests: see app/page_state.hpp.
EMSCRIPTEN_KEEPALIVE const char* lajur_state_json() {
  if (!g_page || !g_page->loop || !g_page->desc.state)
    return "{\"running\":false,\"room\":\"\",\"room_frame\":-1,\"globals\":{},\"keys_down\":[],\"fingers\":[]}";
  return lajur::web::keep(g_page->desc.state());
}

EMSCRIPTEN_KEEPALIVE const char* lajur_find_json(const char* kind) {
  if (!g_page || !g_page->loop || !kind || !g_page->desc.find) return "{\"known\":false,\"instances\":[]}";
  return lajur::web::keep(g_page->desc.find(kind));
}

EMSCRIPTEN_KEEPALIVE void lajur_free(void* p) { std::free(p); }

}  // extern "C"
