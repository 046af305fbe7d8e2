/*
 * Joins a session to a headless backend and lets a caller step it. A frame has two halves:
 * advance_frame() runs it and finish_frame() closes it. A dump belongs between the two, because
 * finishing clears the list of written files that the dump reports.
 */
#include "app/headless_game.hpp"

#include "app/timing_dump.hpp"
#include "platform/headless/dump.hpp"

namespace lajur::app {

namespace {

Options in_folder(const std::string& data_dir) {
  Options o;
  o.data_dir = data_dir;
  return o;
}

}  // namespace

// A null data means the game's own. backend_ is declared before session_, so it exists when the
// session is given its sound and device, and it is destroyed after the session.
HeadlessGame::HeadlessGame(const std::string& data_dir, const GameData* data)
    : backend_(), session_(in_folder(data_dir), backend_.sound, backend_.device, data ? *data : game_data()) {
  record_files();
}

HeadlessGame::HeadlessGame(const std::string& data_dir, const Registry& kinds, const RoomSet& rooms)
    : backend_(), session_(in_folder(data_dir), backend_.sound, backend_.device, kinds, rooms) {
  record_files();
}

HeadlessGame::HeadlessGame(const Options& options) : backend_(), session_(options, backend_.sound, backend_.device) {
  record_files();
}

void HeadlessGame::record_files() {
  // The callback holds this object's address, so a HeadlessGame has to stay where it was
  // constructed.
  session_.files().on_written = [this](const std::string& name) { files_written_.push_back(name); };
}

void HeadlessGame::apply(const headless::ScriptAction& a) {
  InputFeed input([this](const InputEvent& e) { session_.event(e); });
  backend_.apply(a, input, [this](bool on) { set_autoplay(on); });
}

void HeadlessGame::finish_frame() {
  backend_.end_frame([this] {
    // Cleared before the session finishes, so a file written while finishing counts towards the
    // next frame's dump.
    files_written_.clear();
    session_.finish_frame();
  });
}

void HeadlessGame::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    advance_frame();
    finish_frame();
  }
}

std::string HeadlessGame::dump() const {
  // world() has no const form, so the cast is what lets a const dump() reach it.
  auto& self = const_cast<HeadlessGame&>(*this);
  headless::DumpInputs in{
      self.world(),
      backend_.sound,
      backend_.device,
      files_written_,
      [&](headless::Json& j) {
        core::each_global(session_.globals(), [&](std::string_view name, const core::GlobalValue& v) {
          j.key(name);
          if (v.number) j.value(*v.number);
          else j.value(*v.text);
        });
      },
      [&](headless::Json& j) {
        write_timing(j, session_.globals(), static_cast<long>(self.world().frame()), self.world().draw());
      }};
  return headless::dump_frame(in);
}

}  // namespace lajur::app
