#include "app/headless_game.hpp"

#include "app/game.hpp"
#include "core/startup.hpp"
#include "platform/headless/dump.hpp"

namespace lajur::app {

HeadlessGame::HeadlessGame(const std::string& data_dir, const GameData* data)
    : HeadlessGame(data_dir, (data ? *data : game_data()).kinds, (data ? *data : game_data()).rooms) {}

HeadlessGame::HeadlessGame(const std::string& data_dir, const Registry& kinds, const RoomSet& rooms)
    : store_(data_dir), ini_(store_), world_(kinds, rooms, Services{draw_, sound_, device_, input_, ini_}, globals_) {
  store_.on_written = [this](const std::string& name) { files_written_.push_back(name); };
}

bool HeadlessGame::start(std::string_view room) { return core::start_game(world_, room); }

void HeadlessGame::apply(const headless::ScriptAction& a) {
  using A = headless::ScriptAction;
  switch (a.type) {
    case A::Press: input_.key_down(a.key); break;
    case A::Release: input_.key_up(a.key); break;
    case A::TouchDown: input_.touch_down(a.touch_id, a.x, a.y); break;
    case A::TouchMove: input_.touch_move(a.touch_id, a.x, a.y); break;
    case A::TouchUp: input_.touch_up(a.touch_id); break;
    case A::Suspend: input_.suspend(); break;
    case A::Network: device_.network = a.on; break;
    case A::Answer: device_.answers.push_back(a.on); break;
    case A::Autoplay: set_autoplay(a.on); break;
  }
}

void HeadlessGame::set_autoplay(bool on) {
  if (autoplay_ && !on) bot_.release_all(input_);
  autoplay_ = on;
}

void HeadlessGame::advance_frame() {
  if (autoplay_) bot_.before_frame(world_, input_);
  world_.advance();
}

void HeadlessGame::finish_frame() {
  sound_.events.clear();
  device_.clear_frame_records();
  files_written_.clear();
  world_.finish();
  sound_.advance(1.0 / 60.0);
}

void HeadlessGame::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    advance_frame();
    finish_frame();
  }
}

std::string HeadlessGame::dump() const {
  auto& self = const_cast<HeadlessGame&>(*this);
  headless::DumpInputs in{self.world_, sound_, device_, files_written_, [&](headless::Json& j) {
                            core::each_global(globals_, [&](std::string_view name, const core::GlobalValue& v) {
                              j.key(name);
                              if (v.number) j.value(*v.number);
                              else j.value(*v.text);
                            });
                          }};
  return headless::dump_frame(in);
}

}  // namespace lajur::app
