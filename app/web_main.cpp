// The web front end's main(): options from the page's address, the game
// session handed to the web backend's run, and the hooks the browser tests
// read the game through. main() returns while the browser runs the loop, so
// what the callbacks reach lives as long as the page.
#include <memory>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/page_state.hpp"
#include "app/session.hpp"
#include "app/sync_meter.hpp"
#include "core/assets.hpp"
#include "platform/headless/json.hpp"
#include "platform/web/page_options.hpp"
#include "platform/web/web.hpp"

namespace lajur::app {

namespace {

struct PageGame {
  std::unique_ptr<Session> session;
  HouseDevice* device = nullptr;
  Sound* sound = nullptr;
  InputTimer timer;
  SyncMeter sync;
  bool ended = false;
};

// The options of the address, with the data folder set to the page's own.
ParseResult options_from_query(std::string_view query) {
  const web::QueryArgs q = web::query_to_args(query);
  if (!q.error.empty()) return {{}, q.error};
  std::vector<std::string> args = q.args;
  args.push_back("--data-dir");
  args.push_back(web::kDataDir);
  ParseResult parsed = parse_options(args);
  parsed.options.from_page = true;
  return parsed;
}

web::RunDesc describe(const Options& o, PageGame& g) {
  web::RunDesc d;
  d.asset_dir = web::kAssetDir;
  d.data_dir = o.data_dir;
  d.song_music = Session::song_music();
  d.slow_draw_ms = o.slow_draw_ms;
  d.game.init = [o, &g](const FrontEndServices& services) {
    g.session = std::make_unique<Session>(o, services);
    g.device = &services.device;
    g.sound = &services.sound;
    return g.session->start();
  };
  d.game.event = [&g](const InputEvent& e) {
    g.timer.arrived(e, g.session->frames_run());
    g.session->event(e);
  };
  d.game.frame = [&g] {
    const FramePicture picture = g.session->frame();
    g.timer.after_frame(g.session->input(), g.session->frames_run() - 1);
    return picture;
  };
  d.game.shown = [&g](const PictureShown& p) { g.sync.picture_shown(g.session->world(), *g.sound, p); };
  d.game.latency = [&g] { return g.session->output_latency(); };
  d.game.quit = [&g] {
    g.ended = true;
    g.session->quit();
  };
  d.state = [&g] {
    Session& s = *g.session;
    const LoopFacts facts{s.frames_run(),           g.device->frame_rate(), g.ended,
                          g.device->banner_shown(), g.timer.timing(),       g.sync.summary()};
    return state_json(s.world(), s.globals(), s.input(), facts);
  };
  d.find = [&g](std::string_view kind) { return find_json(g.session->world(), kind); };
  return d;
}

int start_page() {
  const ParseResult page = options_from_query(web::page_query());
  if (!page.error.empty()) return web::show_problem("the page's address: " + page.error);
  const Options& o = page.options;
  if (const std::string problem = Session::problem_with(o); !problem.empty()) return web::show_problem(problem);
  core::set_asset_dir(web::kAssetDir);
  static PageGame game;
  return web::run(describe(o, game));
}

const char* keep(std::string text) {
  static std::string kept;
  kept = std::move(text);
  return kept.c_str();
}

}  // namespace

}  // namespace lajur::app

int main() { return lajur::app::start_page(); }

extern "C" {

// How the page reads an address: {"args":[...],"error":"..."}. The page
// calls it by name (it is among the exported functions).
const char* lajur_parse_query(const char* query) {
  const lajur::web::QueryArgs q = lajur::web::query_to_args(query ? query : "");
  const lajur::app::ParseResult page = lajur::app::options_from_query(query ? query : "");
  lajur::headless::Json j;
  j.begin_object().key("args").begin_array();
  for (const std::string& a : q.args) j.value(a);
  j.end_array().key("error").value(page.error).key("room").value(page.options.room);
  j.key("autoplay").value(page.options.autoplay).end_object();
  return lajur::app::keep(j.str());
}

}  // extern "C"
