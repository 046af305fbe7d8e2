// The frame contract: phase order, creation order, timers, room entry and
// change, kind changes, input within a frame, motion, sleep and handles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/headless_game.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

// A world of a few probe kinds whose handlers write what they see to a log.
class FrameContract : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  Registry kinds;
  RoomSet rooms;
  test::TempDir dir;

  Handler note(std::string what) {
    return [this, what](World& w, Instance&) { log.push_back(std::to_string(w.room_frame()) + " " + what); };
  }

  void add_room(std::string name, std::vector<PlacedInstance> placed, std::string creation = {}) {
    RoomDesc r;
    r.name = std::move(name);
    r.instances = std::move(placed);
    r.creation_code = std::move(creation);
    rooms.add(std::move(r));
  }

  std::unique_ptr<app::HeadlessGame> start(const std::string& room) {
    const auto problems = kinds.finalize();
    EXPECT_TRUE(problems.empty());
    auto g = std::make_unique<app::HeadlessGame>(dir.str(), kinds, rooms);
    EXPECT_TRUE(g->world().start(room));
    return g;
  }

  static std::array<Handler, kTimerCount> timer(int n, Handler h) {
    std::array<Handler, kTimerCount> timers{};
    timers[static_cast<size_t>(n)] = std::move(h);
    return timers;
  }

  size_t count(const std::string& entry) const {
    return static_cast<size_t>(std::count(log.begin(), log.end(), entry));
  }
};

TEST_F(FrameContract, PhasesRunInOrder) {
  kinds.add({.name = "target", .box = Box{-5, -5, 5, 5}});
  kinds.add({.name = "probe",
             .box = Box{-5, -5, 5, 5},
             .frames = 1,
             .image_speed = 1,
             .on_create =
                 [this](World& w, Instance& self) {
                   log.push_back("create");
                   w.set_timer(self, 3, 1);
                 },
             .on_step = note("step"),
             .on_end_step = note("end step"),
             .on_draw = note("draw"),
             .on_animation_end = note("animation end"),
             .on_touch_held = note("touch held"),
             .on_timer = timer(3, note("timer 3")),
             .on_key_pressed = {{key_of('A'), note("press A")}},
             .on_overlap = {{"target", [this](World& w, Instance&, Instance&) {
                               log.push_back(std::to_string(w.room_frame()) + " overlap");
                             }}}});
  add_room("r", {{"target", 100, 100}, {"probe", 100, 100}});
  auto g = start("r");
  g->step();  // frame 0: room entry
  log.clear();
  g->input().key_down(key_of('A'));
  g->input().touch_down(0, 100, 100);  // touch space maps onto the 640 x 960 view
  g->step();
  const std::vector<std::string> want = {"1 timer 3", "1 press A",  "1 touch held",    "1 step",
                                         "1 overlap", "1 end step", "1 animation end", "1 draw"};
  EXPECT_EQ(log, want);
}

TEST_F(FrameContract, InstancesRunInCreationOrderAndNewcomersWaitForTheNextStep) {
  for (const char* name : {"a", "b"})
    kinds.add(
        {.name = name, .on_step = note(std::string(name) + " step"), .on_end_step = note(std::string(name) + " end")});
  kinds.add({.name = "spawner", .on_step = [this](World& w, Instance&) {
               log.push_back(std::to_string(w.room_frame()) + " spawner step");
               if (w.room_frame() == 0) w.create("a", 0, 0);
             }});
  add_room("r", {{"b", 0, 0}, {"spawner", 0, 0}, {"a", 0, 0}});
  auto g = start("r");
  g->step(2);
  const std::vector<std::string> want = {
      // Placed instances run every phase of the room's first frame, in creation order.
      "0 b step", "0 spawner step", "0 a step",
      // The newcomer joins the end-of-frame phase at once, the every-frame one next frame.
      "0 b end", "0 a end", "0 a end", "1 b step", "1 spawner step", "1 a step", "1 a step", "1 b end", "1 a end",
      "1 a end"};
  EXPECT_EQ(log, want);
}

TEST_F(FrameContract, TimerSetToNFiresNFramesLater) {
  struct Case {
    long set_in_frame;
    int frames;
  };
  for (const Case c : {Case{0, 5}, Case{3, 1}, Case{2, 30}}) {
    log.clear();
    kinds = Registry{};
    rooms = RoomSet{};
    kinds.add({.name = "t",
               .on_step =
                   [&, c](World& w, Instance& self) {
                     if (w.room_frame() == c.set_in_frame) w.set_timer(self, 0, c.frames);
                   },
               .on_timer = {note("fired")}});
    add_room("r", {{"t", 0, 0}});
    auto g = start("r");
    g->step(static_cast<int>(c.set_in_frame) + c.frames + 3);
    EXPECT_EQ(log, std::vector<std::string>{std::to_string(c.set_in_frame + c.frames) + " fired"})
        << "set in frame " << c.set_in_frame << " to " << c.frames;
  }
}

TEST_F(FrameContract, RoomChangeHappensAfterRoomEndHandlersAndTheLastRequestWins) {
  kinds.add({.name = "leaver",
             .on_step =
                 [this](World& w, Instance&) {
                   log.push_back(std::to_string(w.room_frame()) + " leaver step");
                   if (w.room_frame() == 2) {
                     w.goto_room("nowhere");  // unknown rooms are not asked for
                     w.goto_room("second");
                     w.goto_room("third");
                   }
                 },
             .on_end_step = note("leaver end"),
             .on_room_end =
                 [this](World& w, Instance&) {
                   log.push_back("room end in " + w.room().name);
                   w.goto_room("fourth");
                 }});
  kinds.add(
      {.name = "arrival", .on_create = [this](World& w, Instance&) { log.push_back("arrived in " + w.room().name); }});
  add_room("first", {{"leaver", 0, 0}});
  for (const char* name : {"second", "third", "fourth"}) add_room(name, {{"arrival", 0, 0}});
  auto g = start("first");
  g->step(3);
  EXPECT_EQ(g->world().room().name, "first");  // the change waits for the next frame
  g->step();
  EXPECT_EQ(g->world().room().name, "fourth");
  EXPECT_EQ(g->world().room_frame(), 1);  // its room frame 0 has run
  const std::vector<std::string> want = {"0 leaver step", "0 leaver end", "1 leaver step",     "1 leaver end",
                                         "2 leaver step", "2 leaver end", "room end in first", "arrived in fourth"};
  EXPECT_EQ(log, want);
}

TEST_F(FrameContract, ChangingKindKeepsEveryFieldAndRunsNoCreationOrDestruction) {
  kinds.add({.name = "before",
             .on_create = note("create before"),
             .on_destroy = note("destroy before"),
             .on_step =
                 [this](World& w, Instance& self) {
                   log.push_back(std::to_string(w.room_frame()) + " before step");
                   self.speed = 3;
                   self.z = 7;
                   w.set_timer(self, 2, 4);
                   w.change_kind(self, w.kind_id("after"));
                 },
             .on_end_step = note("before end")});
  kinds.add({.name = "after",
             .on_create = note("create after"),
             .on_destroy = note("destroy after"),
             .on_end_step = note("after end")});
  add_room("r", {{"before", 10, 20}});
  auto g = start("r");
  g->step();
  Instance* inst = g->world().first(g->world().kind_id("after"));
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->x, 13);  // moved by the speed it kept
  EXPECT_EQ(inst->xstart, 10);
  EXPECT_EQ(inst->z, 7);
  EXPECT_EQ(g->world().timer_left(*inst, 2), 3);
  EXPECT_EQ(g->world().first(g->world().kind_id("before")), nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"0 create before", "0 before step", "0 after end"}));
}

// A phase walks only the instances whose kind handles it, so a kind change
// must move an instance between those lists: it counts at the instance's own
// turn in the phase under way (later in creation order than the changer),
// and changing away and back within a frame still runs each handler once.
TEST_F(FrameContract, AKindChangeCountsAtTheInstancesTurn) {
  kinds.add({.name = "target", .box = Box{-5, -5, 5, 5}});
  kinds.add({.name = "plain", .box = Box{-5, -5, 5, 5}});
  kinds.add({.name = "busy",
             .box = Box{-5, -5, 5, 5},
             .on_step = note("busy step"),
             .on_end_step = note("busy end"),
             .on_draw = note("busy draw"),
             .on_key_pressed = {{key_of('A'), note("busy press")}},
             .on_overlap = {{"target", [this](World& w, Instance&, Instance&) {
                               log.push_back(std::to_string(w.room_frame()) + " busy overlap");
                             }}}});
  kinds.add({.name = "changer",
             .on_step =
                 [](World& w, Instance&) {
                   Instance* other = w.first(w.kind_id("plain"));
                   if (!other) other = w.first(w.kind_id("busy"));
                   switch (w.room_frame()) {
                     case 1: w.change_kind(*other, "busy"); break;
                     case 2:
                       w.change_kind(*other, "plain");
                       w.change_kind(*other, "busy");
                       break;
                     case 4: w.change_kind(*other, "plain"); break;
                     default: break;
                   }
                 },
             .on_key_pressed = {{key_of('A'), [](World& w, Instance&) {
                                   // Too late for this key phase: it was taken at its start.
                                   if (Instance* p = w.first(w.kind_id("plain"))) w.change_kind(*p, "busy");
                                 }}}});
  add_room("r", {{"changer", 0, 0}, {"plain", 0, 0}, {"target", 0, 0}});
  auto g = start("r");
  g->step();  // frame 0: plain stays plain
  g->step(4);
  g->input().key_down(key_of('A'));
  g->step();  // frame 5: the key handler makes it busy again
  g->input().key_up(key_of('A'));
  g->input().key_down(key_of('A'));  // held over from frame 5: no new press
  g->step();
  const std::vector<std::string> want = {"1 busy step", "1 busy overlap", "1 busy end", "1 busy draw",  //
                                         "2 busy step", "2 busy overlap", "2 busy end", "2 busy draw",  //
                                         "3 busy step", "3 busy overlap", "3 busy end", "3 busy draw",  //
                                         "5 busy step", "5 busy overlap", "5 busy end", "5 busy draw",  //
                                         "6 busy step", "6 busy overlap", "6 busy end", "6 busy draw"};
  EXPECT_EQ(log, want);
}

// Slots of the dead are reused and sleepers come back: whether one leaves
// alone or with a crowd, no phase may run it twice or run a stale entry.
TEST_F(FrameContract, ThePhasesForgetTheDeadAndTheSleeping) {
  kinds.add({.name = "n", .box = Box{-1, -1, 1, 1}, .on_step = note("step"), .on_draw = note("draw")});
  add_room("r", {});
  auto g = start("r");
  World& w = g->world();
  g->step();
  auto destroy_all = [&] {
    std::vector<Instance*> all;
    w.each(w.kind_id("n"), [&](Instance& inst) { all.push_back(&inst); });
    for (Instance* inst : all) w.destroy(*inst);
  };
  auto expect_each_once = [&](int crowd) {
    log.clear();
    g->step();
    const std::string frame = std::to_string(w.room_frame() - 1);
    EXPECT_EQ(count(frame + " step"), static_cast<size_t>(crowd));
    EXPECT_EQ(count(frame + " draw"), static_cast<size_t>(crowd));
  };
  for (const int crowd : {1, 3, 200}) {
    SCOPED_TRACE(crowd);
    for (int i = 0; i < crowd; ++i) w.create("n", i, 0);
    g->step();
    destroy_all();
    g->step();
    for (int i = 0; i < crowd; ++i) w.create("n", i, 0);  // in the slots just freed
    expect_each_once(crowd);
    EXPECT_EQ(w.instance_count(), static_cast<size_t>(crowd));
    std::vector<Instance*> all;
    w.each(w.kind_id("n"), [&](Instance& inst) { all.push_back(&inst); });
    for (Instance* inst : all) w.sleep(*inst);
    w.wake_region(-1, -1, 1e9, 1);  // asleep and awake again within one frame
    expect_each_once(crowd);
    w.sleep_all(w.kind_id("n"));
    w.wake_region(-1, -1, 1e9, 1);
    expect_each_once(crowd);
    destroy_all();
    g->step();
  }
}

TEST_F(FrameContract, KeyPressedAndReleasedWithinOneFrameHoldsForOneFrame) {
  kinds.add({.name = "k",
             .on_no_key = note("no key"),
             .on_key_pressed = {{key_of('S'), note("press")}},
             .on_key_released = {{key_of('S'), note("release")}},
             .on_key_held = {{key_of('S'), note("held")}}});
  add_room("r", {{"k", 0, 0}});
  auto g = start("r");
  g->step();
  log.clear();
  g->input().key_down(key_of('S'));
  g->input().key_up(key_of('S'));
  g->step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"1 press", "1 held", "2 release", "2 no key"}));
}

// A key let go and pressed again between two frames is a release, then a
// new press a frame later: never one long hold that loses the second press.
TEST_F(FrameContract, KeyReleasedAndPressedAgainWithinOneFrameIsPressedAgainInTheNext) {
  kinds.add({.name = "k",
             .on_no_key = note("no key"),
             .on_key_pressed = {{key_of('S'), note("press")}},
             .on_key_released = {{key_of('S'), note("release")}}});
  add_room("r", {{"k", 0, 0}});
  auto g = start("r");
  g->step();
  g->input().key_down(key_of('S'));
  g->step();
  log.clear();
  g->input().key_up(key_of('S'));
  g->input().key_down(key_of('S'));
  g->input().key_up(key_of('S'));
  g->step(3);
  EXPECT_EQ(log, (std::vector<std::string>{"2 release", "2 no key", "3 press", "4 release", "4 no key"}));
}

// The same for a finger lifted and put down again on a touch key.
TEST_F(FrameContract, FingerLiftedAndPutDownAgainWithinOneFrameTapsAgainInTheNext) {
  kinds.add(
      {.name = "k", .on_key_pressed = {{key_of('G'), note("G")}}, .on_key_released = {{key_of('G'), note("G up")}}});
  add_room("r", {{"k", 0, 0}});
  auto g = start("r");
  g->step();
  g->input().add_touch_key(465, 540, 72, 500, key_of('G'));
  g->input().touch_down(3, 500, 700);
  g->step();
  log.clear();
  g->input().touch_up(3);
  g->input().touch_down(3, 500, 700);
  g->step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"2 G up", "3 G"}));
}

TEST_F(FrameContract, TapOfAFingerCountsForOneFrameOnTouchKeys) {
  kinds.add(
      {.name = "k", .on_key_pressed = {{key_of('G'), note("G")}}, .on_key_released = {{key_of('G'), note("G up")}}});
  add_room("r", {{"k", 0, 0}});
  auto g = start("r");
  g->step();
  g->input().add_touch_key(465, 540, 72, 500, key_of('G'));
  log.clear();
  g->input().touch_down(3, 500, 700);
  g->input().touch_up(3);
  g->step(2);
  EXPECT_EQ(log, (std::vector<std::string>{"1 G", "2 G up"}));
}

TEST_F(FrameContract, FrictionNeverReversesAndDirectionFollowsTheSpeed) {
  kinds.add({.name = "m"});
  add_room("r", {{"m", 0, 0}});
  auto g = start("r");
  g->step();
  Instance* m = g->world().first(g->world().kind_id("m"));
  struct Case {
    double speed, friction, moved, speed_after, direction;
  };
  for (const Case c : {Case{2.2, 0.2, 2, 2, 0}, Case{-2.2, 0.2, -2, -2, 180}, Case{0.1, 0.2, 0, 0, 180},
                       Case{-0.1, 0.5, 0, 0, 180}, Case{3, 0, 3, 3, 0}}) {
    m->x = 0;
    m->speed = c.speed;
    m->friction = c.friction;
    if (c.speed == 0.1) m->direction = 180;  // standing keeps the last direction
    g->step();
    EXPECT_DOUBLE_EQ(m->x, c.moved) << c.speed;
    EXPECT_DOUBLE_EQ(m->speed, c.speed_after) << c.speed;
    EXPECT_EQ(m->direction, c.direction) << c.speed;
  }
}

// A kind name in the game's code that names no kind is a mistake: the call
// fails there, naming it, instead of making the first kind registered (the
// start-up object, which would reset every global).
TEST_F(FrameContract, AKindThatDoesNotExistFailsWhereItIsNamed) {
  kinds.add({.name = "first", .on_create = note("first created")});
  kinds.add({.name = "other"});
  struct Case {
    const char* what;
    std::function<void(World&, Instance&)> call;
    const char* message;
  };
  const Case cases[] = {
      {"create by name", [](World& w, Instance&) { w.create("obj_no_such_kind", 0, 0); },
       "create: no kind is named 'obj_no_such_kind'"},
      {"create by id", [](World& w, Instance&) { w.create(w.kind_id("obj_no_such_kind"), 0, 0); },
       "create: no kind has the id 65535"},
      {"change by name", [](World& w, Instance& self) { w.change_kind(self, "obj_no_such_kind"); },
       "change_kind: no kind is named 'obj_no_such_kind'"},
      {"change by id", [](World& w, Instance& self) { w.change_kind(self, w.kind_id("obj_no_such_kind")); },
       "change_kind: no kind has the id 65535"},
  };
  for (const Case& c : cases) {
    kinds.add({.name = c.what, .on_step = c.call});
    add_room(c.what, {{"other", 0, 0}, {c.what, 0, 0}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    auto g = start(c.what);
    try {
      g->step();
      ADD_FAILURE() << "the call went on";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(count("0 first created"), 0u);
  }
  add_room("r", {{"other", 0, 0}});
  auto g = start("r");
  World& w = g->world();
  g->step();
  Instance& made = w.create("other", 0, 0);
  w.change_kind(made, "first");
  EXPECT_EQ(w.kind_name(made), "first");
}

TEST_F(FrameContract, SleepersTakePartInNothingUntilWoken) {
  kinds.add({.name = "note", .box = Box{-1, -1, 1, 1}, .on_step = note("note step"), .on_draw = note("note draw")});
  kinds.add({.name = "finder",
             .box = Box{-100, -100, 100, 100},
             .on_overlap = {{"note", [this](World&, Instance&, Instance&) { log.push_back("found"); }}}});
  add_room("r", {{"note", 50, 0}, {"note", 5000, 0}, {"finder", 0, 0}});
  auto g = start("r");
  World& w = g->world();
  g->step();
  w.sleep_all(w.kind_id("note"));
  log.clear();
  g->step();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(w.count(w.kind_id("note")), 0);
  Instance* finder = w.first(w.kind_id("finder"));
  EXPECT_EQ(w.meeting(*finder, 0, 0, w.kind_id("note")), nullptr);
  EXPECT_EQ(w.sleeping_count(), 2u);

  w.wake_region(40, -10, 60, 10);  // touches only the near note
  EXPECT_EQ(w.sleeping_count(), 1u);
  g->step();
  EXPECT_EQ(log, (std::vector<std::string>{"2 note step", "found", "2 note draw"}));
  EXPECT_EQ(w.count(w.kind_id("note")), 1);
}

// A sleeper whose x is NaN (made by the game's own code: a number read from
// outside cannot be one) stays asleep without hiding the others from a wake.
TEST_F(FrameContract, ASleeperAtNaNLeavesTheOthersToWake) {
  kinds.add({.name = "note", .box = Box{-1, -1, 1, 1}});
  add_room("r", {{"note", 0, 0}, {"note", 50, 0}, {"note", 60, 0}, {"note", 70, 0}});
  auto g = start("r");
  World& w = g->world();
  g->step();
  int n = 0;
  w.each(w.kind_id("note"), [&](Instance& i) {
    if (n++ == 0) i.x = std::nan("");
  });
  w.sleep_all(w.kind_id("note"));
  EXPECT_EQ(w.sleeping_count(), 4u);
  w.wake_region(45, -10, 75, 10);
  EXPECT_EQ(w.count(w.kind_id("note")), 3);
  EXPECT_EQ(w.sleeping_count(), 1u);
  w.wake_region(-1e300, -1e300, 1e300, 1e300);
  EXPECT_EQ(w.sleeping_count(), 1u);
}

// Waking must find exactly the sleepers whose boxes touch the region, on
// both axes, whatever their size: boxes taller than the index's bands,
// wide ones, boxless points, sleepers far off in y and destroyed ones.
TEST_F(FrameContract, WakingFindsExactlyTheSleepersTouchingTheRegion) {
  struct Shape {
    const char* name;
    std::optional<Box> box;
  };
  const std::vector<Shape> shapes = {{"small", Box{-1, -1, 1, 1}},
                                     {"tall", Box{-2, -700, 2, 700}},
                                     {"wide", Box{-300, -1, 300, 1}},
                                     {"point", std::nullopt}};
  for (const Shape& s : shapes) kinds.add({.name = s.name, .box = s.box});
  std::vector<PlacedInstance> placed;
  std::uint32_t seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  for (int i = 0; i < 800; ++i) placed.push_back({shapes[i % shapes.size()].name, next(3000), next(8000) - 4000});
  add_room("r", placed);
  auto g = start("r");
  World& w = g->world();
  g->step();
  for (const Shape& s : shapes) w.sleep_all(w.kind_id(s.name));
  ASSERT_EQ(w.sleeping_count(), placed.size());

  // The box each placed instance has, from its shape alone.
  auto box_of = [&](const Instance& inst) {
    const std::string name(w.kinds().kind(inst.kind).desc.name);
    for (const Shape& s : shapes)
      if (name == s.name && s.box)
        return Box{inst.x + s.box->x1, inst.y + s.box->y1, inst.x + s.box->x2, inst.y + s.box->y2};
    return Box{inst.x, inst.y, inst.x, inst.y};
  };
  std::vector<Instance*> destroyed;
  w.each_instance([&](const Instance& inst) {
    if (inst.id % 37 == 0) destroyed.push_back(const_cast<Instance*>(&inst));
  });
  for (Instance* inst : destroyed) w.destroy(*inst);
  size_t asleep = placed.size() - destroyed.size();
  ASSERT_EQ(w.sleeping_count(), asleep);

  const std::vector<Box> regions = {
      {1000, -1000, 1080, 1000},  // the activation window's shape
      {0, 3000, 3000, 3100},      // a thin strip far down
      {500, -256, 700, 0},        // edges on a band's edge
      {2000, -4000, 2000, 4000},  // a line across every band
      {-1e300, -1e300, 1e300, 1e300},
  };
  for (const Box& r : regions) {
    std::set<std::uint64_t> expected;
    w.each_instance([&](const Instance& inst) {
      const Box b = box_of(inst);
      if (inst.asleep && b.x1 <= r.x2 && r.x1 <= b.x2 && b.y1 <= r.y2 && r.y1 <= b.y2) expected.insert(inst.id);
    });
    std::set<std::uint64_t> was_asleep;
    w.each_instance([&](const Instance& inst) {
      if (inst.asleep) was_asleep.insert(inst.id);
    });
    w.wake_region(r.x1, r.y1, r.x2, r.y2);
    std::set<std::uint64_t> woken;
    w.each_instance([&](const Instance& inst) {
      if (was_asleep.count(inst.id) && !inst.asleep) woken.insert(inst.id);
    });
    EXPECT_EQ(woken, expected) << "region " << r.x1 << "," << r.y1 << " " << r.x2 << "," << r.y2;
    EXPECT_FALSE(expected.empty()) << "region " << r.x1 << "," << r.y1 << " wakes nothing: a weak case";
    asleep -= expected.size();
    EXPECT_EQ(w.sleeping_count(), asleep);
  }
  EXPECT_EQ(asleep, 0u);
}

TEST_F(FrameContract, HandlesGoStaleWhenTheirInstanceIsDestroyed) {
  kinds.add({.name = "n"});
  add_room("r", {{"n", 0, 0}});
  auto g = start("r");
  g->step();
  World& w = g->world();
  Instance* n = w.first(w.kind_id("n"));
  const InstanceId id = n->handle;
  EXPECT_EQ(w.get(id), n);
  w.destroy(*n);
  EXPECT_EQ(w.get(id), nullptr);
  g->step(2);
  Instance& again = w.create(w.kind_id("n"), 0, 0);  // may reuse the slot
  EXPECT_EQ(w.get(id), nullptr);
  EXPECT_EQ(w.get(again.handle), &again);
}

}  // namespace
}  // namespace lajur
