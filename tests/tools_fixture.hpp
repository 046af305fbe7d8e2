// A running recording room for the tests of the chart tools: keys pressed
// and released frame by frame, the rig's members and the laid-notes list.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/globals.hpp"
#include "platform/headless/headless.hpp"
#include "play/lanes.hpp"
#include "play/rig.hpp"
#include "tests/test_support.hpp"
#include "tools/laid_notes.hpp"
#include "tools/recording.hpp"

namespace lajur::test {

struct RecordingSetup {
  std::string music{tools::kDefaultRecordingMusic};
  bool prototype_frets = false;
  std::array<double, 5> ccm{};
};

class RecordingFixture {
 public:
  explicit RecordingFixture(const RecordingSetup& setup = {}) {
    if (const std::string problem = game().session().set_recording_music(setup.music); !problem.empty())
      throw std::runtime_error(problem);
    game().session().set_prototype_frets(setup.prototype_frets);
    if (!game().start(tools::kRecordingRoom)) throw std::runtime_error("no recording room");
    g().ccm = setup.ccm;
    step();  // room entry; the rig has run once
  }
  RecordingFixture(const RecordingFixture&) = delete;
  RecordingFixture& operator=(const RecordingFixture&) = delete;

  app::HeadlessGame& game() { return fixture_.game(); }
  World& world() { return game().world(); }
  core::Globals& g() { return game().globals(); }

  void step(int frames = 1) { game().step(frames); }
  void press(Key k) { game().input().key_down(k); }
  void release(Key k) { game().input().key_up(k); }
  // Down in one frame, up in the next.
  void tap(Key k) {
    press(k);
    step();
    release(k);
    step();
  }
  void hold(Key k, int frames) {
    press(k);
    step(frames);
    release(k);
  }

  Instance& first(std::string_view kind) {
    Instance* i = world().first(world().kind_id(kind));
    if (!i) throw std::runtime_error("no " + std::string(kind));
    return *i;
  }
  Instance& fret(int lane) { return first(play::kLanes[lane].idle_fret); }
  Instance& camera() { return first("obj_player"); }
  Instance& window() { return first("object46"); }
  int count(std::string_view kind) { return world().count(world().kind_id(kind)); }
  // Tap notes of every lane, asleep ones too.
  int all_taps() {
    int n = 0;
    world().each_instance([&](const Instance& i) {
      for (const play::LaneNames& l : play::kLanes)
        if (world().kind_name(i) == l.tap_note) ++n;
    });
    return n;
  }
  const std::vector<tools::LaidNote>& laid() {
    tools::Session* s = tools::session(world());
    if (!s) throw std::runtime_error("no recording session");
    return s->notes;
  }
  // Stops the rig where it stands.
  void stop() { tap(key_of('Z')); }

 private:
  GameFixture fixture_;
};

}  // namespace lajur::test
