// Object kinds as data: a name, an optional parent family, a collision box,
// a depth and a table of handlers, one per event an instance can receive.
// Kinds that differ only by lane or song are registered from tables in a
// loop, each handler reading its parameters from the kind (`param`).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/device/key.hpp"

namespace lajur {

class World;
struct Instance;

using KindId = std::uint16_t;

inline constexpr KindId kNoKind = 0xFFFF;
inline constexpr int kTimerCount = 12;

// A rectangle relative to an instance's position (x along the track, y across).
struct Box {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

using Handler = std::function<void(World&, Instance&)>;
using OverlapHandler = std::function<void(World&, Instance& self, Instance& other)>;

struct KeyHandler {
  Key key;
  Handler run;
};

struct OverlapDesc {
  std::string with;  // a kind or a family name
  OverlapHandler run;
};

struct KindDesc {
  std::string name{};
  std::string parent{};  // family this kind belongs to; empty for none
  std::optional<Box> box{};
  int depth = 0;  // larger depths draw first
  bool visible = true;
  bool camera = false;  // its presence makes a room render in 3D
  int frames = 1;       // animation length in images
  double image_speed = 0;
  int param = 0;  // the lane, song slot or step this kind stands for
  std::string sprite{};

  Handler on_create{}, on_destroy{}, on_step{}, on_end_step{}, on_draw{};
  Handler on_animation_end{}, on_room_end{}, on_no_key{};
  Handler on_touch_released{}, on_touch_held{};
  std::array<Handler, kTimerCount> on_timer{};
  std::vector<KeyHandler> on_key_pressed{}, on_key_released{}, on_key_held{};
  std::vector<OverlapDesc> on_overlap{};
};

// The lists an awake instance is filed in, each in creation order, so that a
// phase walks only the instances whose kind has a handler for it. Awake
// holds every awake instance (motion and animation read fields, not handlers).
enum class Roster : std::uint8_t {
  Awake,
  Timers,
  Keys,
  Touches,
  Step,
  Overlapping,    // kinds with a box and overlap handlers
  OverlapTarget,  // kinds with a box that some overlap handler names, itself or a family it is in
  EndStep,
  Drawing,
  RoomEnd,
};
inline constexpr int kRosterCount = 10;
using RosterMask = std::uint16_t;
constexpr RosterMask roster_bit(Roster r) { return static_cast<RosterMask>(1u << static_cast<int>(r)); }

// A registered kind with its names resolved to ids.
struct Kind {
  KindDesc desc;
  KindId id = kNoKind;
  KindId parent = kNoKind;
  std::vector<KindId> lineage;         // itself, then each ancestor
  std::vector<KindId> descendants;     // itself and every kind whose lineage holds it
  std::vector<KindId> target_lineage;  // those of its lineage that some overlap handler names
  std::vector<std::pair<KindId, const OverlapHandler*>> overlaps;
  bool has_keys = false;
  KeySet pressed_keys, released_keys, held_keys;  // the keys its handlers listen to
  bool has_timers = false;
  bool has_touch = false;
  bool overlap_target = false;  // some kind's overlap handler names it
  RosterMask rosters = 0;       // the rosters its instances are filed in while awake
};

using CreationCode = std::function<void(World&)>;

// A set of kinds: tested in constant time, and walked kind by kind.
class KindSet {
 public:
  void add(KindId kind) {
    if (kind == kNoKind || contains(kind)) return;
    if (kind >= has_.size()) has_.resize(kind + size_t{1}, 0);
    has_[kind] = 1;
    kinds_.push_back(kind);
  }
  bool contains(KindId kind) const { return kind < has_.size() && has_[kind]; }
  const std::vector<KindId>& kinds() const { return kinds_; }

 private:
  std::vector<std::uint8_t> has_;
  std::vector<KindId> kinds_;
};

class Registry {
 public:
  KindId add(KindDesc desc);
  void add_creation_code(std::string name, CreationCode code);
  // Resolves parents and overlap partners; returns the problems found (empty when sound).
  std::vector<std::string> finalize();

  // A registered kind's description, for modules that add handlers to kinds
  // another module registered. Call finalize() again after changing one.
  KindDesc& edit(KindId id) { return kinds_[id].desc; }

  KindId find(std::string_view name) const;
  const Kind& kind(KindId id) const { return kinds_[id]; }
  size_t size() const { return kinds_.size(); }
  bool is_a(KindId kind, KindId ancestor) const;
  const CreationCode* creation_code(std::string_view name) const;
  // The kinds of these names (unknown names are left out).
  KindSet set_of(std::initializer_list<std::string_view> names) const;
  KindSet set_of(const std::vector<std::string_view>& names) const;

 private:
  RosterMask rosters_of(const Kind& k) const;

  std::vector<Kind> kinds_;
  std::unordered_map<std::string, KindId> by_name_;
  std::unordered_map<std::string, CreationCode> creation_codes_;
};

}  // namespace lajur
