// The world: the instances of one running room, the frame cycle that drives
// them and the services their handlers call.
//
// A frame runs these phases in order: room entry (a room's first frame only),
// timers, keys (pressed, released, held, no key), touches, every-frame
// handlers, motion (friction, then move), overlaps, end-of-frame handlers,
// animation, drawing (by depth, deepest first), then the room change if one
// was asked for. Within a phase instances run in creation order, and a phase
// walks only the instances whose kind handles it (motion and animation walk
// every awake one). An instance
// created or woken during a phase joins from the next phase on, and runs its
// every-frame handler from the next frame. A timer set to N in frame F fires
// in frame F + N. Sleeping instances take part in nothing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/instance.hpp"
#include "platform/engine/instance_pool.hpp"
#include "platform/engine/kind.hpp"
#include "platform/engine/room.hpp"

namespace lajur {

class Draw;
class Sound;
class Device;
class Input;
namespace ini {
class Service;
}

// Game-wide state that outlives rooms (the game's globals derive from it).
class WorldState {
 public:
  virtual ~WorldState() = default;
};

struct Services {
  Draw& draw;
  Sound& sound;
  Device& device;
  Input& input;
  ini::Service& ini;
};

enum class Phase : int {
  RoomEntry,
  Timers,
  Keys,
  Touches,
  Step,
  Motion,
  Overlaps,
  EndStep,
  Animation,
  Drawing,
  RoomEnd,
};

class World {
 public:
  World(const Registry& kinds, const RoomSet& rooms, Services services, WorldState& state);
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Makes `room` the room of the next frame (its room frame 0). False if unknown.
  bool start(std::string_view room);
  // One whole frame: advance() runs every phase up to drawing, finish() makes
  // the room change that a handler asked for. A dump belongs between them.
  void run_frame() {
    advance();
    finish();
  }
  void advance();
  void finish();
  // The game is closing: the room ends as in a room change (its room-end
  // handlers run, so a result room still stores a beaten high score), and no
  // room follows.
  void shutdown();
  // True when the 3D mode is on and the room holds a camera.
  bool renders_3d() const;

  // Services and state.
  Draw& draw() { return services_.draw; }
  Sound& sound() { return services_.sound; }
  Device& device() { return services_.device; }
  Input& input() { return services_.input; }
  ini::Service& ini() { return services_.ini; }
  WorldState& state() { return state_; }
  const Registry& kinds() const { return kinds_; }
  const RoomSet& rooms() const { return rooms_; }

  // Time and rooms.
  std::int64_t frame() const { return frame_; }  // the frame now running
  std::int64_t room_frame() const { return room_frame_; }
  // The room now running; an empty one before the first frame.
  const RoomDesc& room() const { return room_ ? *room_ : no_room_; }
  View& view() { return view_; }
  const View& view() const { return view_; }
  Phase phase() const { return phase_; }
  // Asks for a room change at the end of this frame; the last request wins.
  void goto_room(std::string_view name);
  const std::string& pending_room() const { return pending_room_; }

  // Instances.
  KindId kind_id(std::string_view name) const { return kinds_.find(name); }
  const Kind& kind_of(const Instance& inst) const { return kinds_.kind(inst.kind); }
  std::string_view kind_name(const Instance& inst) const { return kinds_.kind(inst.kind).desc.name; }
  bool is_a(const Instance& inst, KindId kind) const { return kinds_.is_a(inst.kind, kind); }
  // A kind that was never registered is a mistake in the game's own code:
  // these throw std::invalid_argument, naming the kind, rather than go on
  // with some other kind.
  Instance& create(KindId kind, double x, double y);
  Instance& create(std::string_view kind, double x, double y);
  void destroy(Instance& inst);
  // Swaps the kind and keeps every field; runs no creation or destruction handler.
  void change_kind(Instance& inst, KindId kind);
  void change_kind(Instance& inst, std::string_view kind);
  Instance* get(InstanceId id);

  // Calls f on every awake, living instance of `kind` (or of its family) in
  // creation order. Each instance is met at its turn: one that f creates,
  // wakes or changes into the kind is met too when it comes later.
  template <class F>
  void each(KindId kind, F&& f) {
    if (kind >= kinds_.size()) return;
    walk(
        kinds_.kind(kind).descendants, [&](KindId k) { return kinds_.is_a(k, kind); }, f);
  }
  // The same for every instance whose kind is in the set.
  template <class F>
  void each_in(const KindSet& set, F&& f) {
    walk(
        set.kinds(), [&](KindId k) { return set.contains(k); }, f);
  }
  // The earliest awake instance of `kind`, in O(kinds in its family).
  Instance* first(KindId kind);
  int count(KindId kind);
  // Every instance, sleeping ones too, in creation order (for dumps).
  void each_instance(const std::function<void(const Instance&)>& f) const;
  size_t instance_count() const { return live_count_; }

  // Timers.
  void set_timer(Instance& inst, int timer, int frames);
  int timer_left(const Instance& inst, int timer) const;  // 0 when not set

  // Boxes, overlaps and tests.
  bool has_box(const Instance& inst) const { return kind_of(inst).desc.box.has_value(); }
  Box bounds(const Instance& inst) const;  // in room coordinates; a point when the kind has no box
  Box bounds_at(const Instance& inst, double x, double y) const;
  // First awake instance of `kind` whose box overlaps `self`'s box placed at (x, y).
  Instance* meeting(const Instance& self, double x, double y, KindId kind);
  // Gap between two bounding boxes, 0 when they touch or overlap.
  double box_distance(const Instance& a, const Instance& b) const;

  // Sleep and wake.
  void sleep_all(KindId kind);
  void sleep_all(const KindSet& kinds);
  void sleep(Instance& inst);
  // Wakes every sleeping instance whose box touches the rectangle: O(log n + woken).
  void wake_region(double x1, double y1, double x2, double y2);
  size_t sleeping_count() const { return sleeper_count_; }

 private:
  struct SleepKey {
    double x1;
    std::uint64_t id;
    std::uint32_t slot;
    bool operator<(const SleepKey& o) const { return x1 < o.x1 || (x1 == o.x1 && id < o.id); }
  };

  // Sleepers are filed by bands of y, then by x within a band, so a region
  // walks only the sleepers near it on both axes.
  static constexpr double kSleepBandHeight = 256;
  static std::int64_t sleep_band(double y);
  static double sleep_x(double x);
  void unfile_sleeper(const Instance& inst);
  void put_to_sleep(Instance& inst);
  void sleep_members(const std::vector<KindId>& kinds);
  void wake(Instance& inst);

  using Roll = std::vector<std::uint32_t>;  // slots ordered by id
  Roll& roster(Roster r) { return rosters_[static_cast<size_t>(r)]; }
  const Roll& roster(Roster r) const { return rosters_[static_cast<size_t>(r)]; }
  // Files an awake instance in every roster of its kind that does not list it yet.
  void file(Instance& inst);
  // Drops from every roster the dead, the sleeping and those whose kind left it.
  void prune_rosters();
  // The same for the instances that may have left a roster this frame.
  void settle_departures();
  static constexpr size_t kFewDepartures = 64;

  // Every awake instance also stands in its kind's list, ordered by id, so
  // that walking a kind costs what it holds.
  void list(Instance& inst);
  void unlist(const Instance& inst);
  const Roll& members(KindId kind) const { return kind < members_.size() ? members_[kind] : kNoMembers; }
  static inline const Roll kNoMembers{};
  // The awake instances of these kinds in creation order, merging their
  // lists, or the awake roster where the kinds hold most of it.
  template <class Has, class F>
  void walk(const std::vector<KindId>& kinds, Has&& has, F&& f);
  // Calls f on each instance of the roll in id order; after a change to any
  // roll it finds its place again by the last id it met.
  template <class F>
  void walk_roll(const Roll& roll, F&& f);
  static constexpr size_t kMostMerged = 16;
  static size_t seek(const Roll& roll, std::uint64_t after_id, const InstancePool& slots);

  bool joins(const Instance& inst, Phase phase) const;
  void take_listeners(Phase phase, Roster roster, bool Kind::*listens);
  template <class F>
  void each_in_phase(Phase phase, Roster roster, F&& f);
  void drop_sleepers();
  void enter_room();
  void leave_room();
  void run_timers();
  void run_keys();
  void run_touches();
  void run_motion();
  void run_overlaps();
  void run_animation();
  void run_drawing();

  const Registry& kinds_;
  const RoomSet& rooms_;
  Services services_;
  WorldState& state_;

  InstancePool slots_;
  std::vector<std::uint32_t> free_slots_;
  std::vector<std::uint32_t> pending_free_;
  std::array<Roll, kRosterCount> rosters_;
  std::vector<Roll> members_;             // by kind
  std::uint64_t roster_version_ = 0;      // changes whenever a roster does
  std::vector<std::uint32_t> departing_;  // slots that died, slept or changed kind since rosters were settled
  std::map<std::int64_t, std::set<SleepKey>> sleepers_;  // by band of the box's top
  size_t sleeper_count_ = 0;
  double widest_sleeper_ = 0, tallest_sleeper_ = 0;
  std::uint64_t next_id_ = 100001;
  size_t live_count_ = 0;

  const RoomDesc* room_ = nullptr;
  RoomDesc no_room_;
  const RoomDesc* next_room_ = nullptr;
  View view_;
  std::string pending_room_;
  std::int64_t frame_ = 0;
  std::int64_t room_frame_ = 0;
  Phase phase_ = Phase::RoomEntry;

  // Scratch reused every frame.
  struct Boxed {
    std::uint32_t slot;
    Box box;
  };
  std::vector<std::vector<Boxed>> by_kind_;
  std::vector<KindId> targets_filled_;  // the kinds whose list in by_kind_ holds boxes
  std::vector<std::uint32_t> listeners_;
  std::vector<std::pair<int, std::uint32_t>> draw_order_;
  std::vector<std::pair<int, int>> depths_;  // depth and its first place in drawn_
  std::vector<std::uint32_t> drawn_;
};

inline size_t World::seek(const Roll& roll, std::uint64_t after_id, const InstancePool& slots) {
  return static_cast<size_t>(std::upper_bound(roll.begin(), roll.end(), after_id,
                                              [&](std::uint64_t id, std::uint32_t s) { return id < slots[s].id; }) -
                             roll.begin());
}

template <class F>
void World::walk_roll(const Roll& roll, F&& f) {
  std::uint64_t version = roster_version_;
  std::uint64_t last_id = 0;
  size_t i = 0;
  while (true) {
    if (version != roster_version_) {
      version = roster_version_;
      i = seek(roll, last_id, slots_);
    }
    if (i >= roll.size()) break;
    Instance& inst = slots_[roll[i++]];
    last_id = inst.id;
    f(inst);
  }
}

template <class Has, class F>
void World::walk(const std::vector<KindId>& kinds, Has&& has, F&& f) {
  const size_t n = kinds.size();
  if (n == 1) {
    walk_roll(members(kinds[0]), f);
    return;
  }
  size_t total = 0;
  for (KindId k : kinds) total += members(k).size();
  if (total == 0) return;
  const Roll& awake = roster(Roster::Awake);
  if (n > kMostMerged || total * n > awake.size() * 2) {
    walk_roll(awake, [&](Instance& inst) {
      if (inst.alive && !inst.asleep && has(inst.kind)) f(inst);
    });
    return;
  }
  // A merge of the kinds' lists, each with its cursor and the id under it.
  constexpr std::uint64_t kEnd = ~std::uint64_t{0};
  std::array<const Roll*, kMostMerged> rolls{};
  std::array<size_t, kMostMerged> at{};
  std::array<std::uint64_t, kMostMerged> head{};
  for (size_t j = 0; j < n; ++j) rolls[j] = &members(kinds[j]);
  auto head_of = [&](size_t j) { return at[j] < rolls[j]->size() ? slots_[(*rolls[j])[at[j]]].id : kEnd; };
  std::uint64_t version = roster_version_ + 1;
  std::uint64_t last_id = 0;
  while (true) {
    if (version != roster_version_) {
      version = roster_version_;
      for (size_t j = 0; j < n; ++j) {
        at[j] = seek(*rolls[j], last_id, slots_);
        head[j] = head_of(j);
      }
    }
    size_t best = 0;
    for (size_t j = 1; j < n; ++j)
      if (head[j] < head[best]) best = j;
    if (head[best] == kEnd) break;
    Instance& inst = slots_[(*rolls[best])[at[best]++]];
    head[best] = head_of(best);
    last_id = inst.id;
    f(inst);
  }
}

}  // namespace lajur
