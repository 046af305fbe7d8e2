/*
 * Drives the instances of a room through the phases of a frame and keeps the lists that let each
 * phase and each search reach just the instances it needs. Instances live in slots_; members_
 * lists the awake ones by kind and is kept exact at once, while the rosters, one per sort of
 * handler, may hold departed instances until finish() settles them, so their walkers test again.
 * Both kinds of list hold slots in order of id, and a change to them raises roster_version_, which
 * sends a walk under way back to its place by id. Sleepers move to a separate index sorted by
 * position, from which wake_region() brings them back. advance() must be followed by finish(),
 * which recycles slots, makes the room change and raises the frame number that timers and joining
 * depend on.
 */
#include "platform/engine/world.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/device/input.hpp"
#include "platform/draw/draw.hpp"
#include "platform/draw/screen.hpp"

namespace lajur {

// The registry, the rooms and the state are held by reference, so they must outlive the world.
World::World(const Registry& kinds, const RoomSet& rooms, Services services, WorldState& state)
    : kinds_(kinds), rooms_(rooms), services_(services), state_(state), members_(kinds.size()) {}

// An unknown name changes nothing. Otherwise the room is only noted here, and the next advance()
// enters it.
bool World::start(std::string_view room) {
  const RoomDesc* r = rooms_.find(room);
  if (!r) return false;
  if (room_) leave_room();  // starting again: the old room goes as in a room change
  // Cleared after leave_room(), since a room-end handler may have asked for a room; left in place,
  // that request would replace the new room at the end of its first frame.
  pending_room_.clear();
  next_room_ = r;
  room_frame_ = 0;
  return true;
}

// An unknown name is ignored and leaves an earlier request standing. The change itself waits for
// finish(), so the rest of the frame still runs in the old room.
void World::goto_room(std::string_view name) {
  if (rooms_.find(name)) pending_room_ = std::string(name);
}

// [SECTION] Instances

namespace {

[[noreturn]] void no_such_kind(std::string_view call, std::string_view kind) {
  throw std::invalid_argument(std::string(call) + ": no kind is named '" + std::string(kind) + "'");
}

[[noreturn]] void no_such_kind(std::string_view call, KindId kind) {
  throw std::invalid_argument(std::string(call) + ": no kind has the id " + std::to_string(kind));
}

}  // namespace

Instance& World::create(std::string_view kind, double x, double y) {
  const KindId id = kinds_.find(kind);
  if (id == kNoKind) no_such_kind("create", kind);
  return create(id, x, y);
}

// Takes a free slot or adds one, then lists the instance before its creation handler runs. The id
// is checked first, so a bad one throws with nothing changed.
Instance& World::create(KindId kind, double x, double y) {
  if (kind >= kinds_.size()) no_such_kind("create", kind);
  std::uint32_t slot;
  if (!free_slots_.empty()) {
    slot = free_slots_.back();
    free_slots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Instance& inst = slots_[slot];
  // Read before the reset below wipes it. Raising it makes old handles to this slot fail: if the
  // slot last held generation 3, the new instance gets 4 and get() returns null for a handle that
  // says 3.
  const std::uint32_t generation = inst.handle.generation + 1;
  inst = Instance{};
  const KindDesc& d = kinds_.kind(kind).desc;
  inst.id = next_id_++;
  inst.kind = kind;
  inst.x = inst.xstart = x;
  inst.y = inst.ystart = y;
  inst.visible = d.visible;
  inst.depth = d.depth;
  inst.image_speed = d.image_speed;
  inst.handle = {slot, generation};
  inst.alive = true;
  // joins() compares this frame and phase with the running ones to decide where the newcomer first
  // takes part.
  inst.joined_frame = frame_;
  inst.joined_phase = static_cast<int>(phase_);
  // The newest id always sorts last.
  const RosterMask rosters = kinds_.kind(kind).rosters;
  for (int r = 0; r < kRosterCount; ++r)
    if (rosters & roster_bit(static_cast<Roster>(r))) rosters_[static_cast<size_t>(r)].push_back(slot);
  // This mask records which rosters hold the slot, so that file() adds no second entry and a
  // departure knows which ones to search.
  inst.rostered = rosters;
  // Only a registry that grew after the world was built needs this.
  if (kind >= members_.size()) members_.resize(kinds_.size());
  members_[kind].push_back(slot);
  ++roster_version_;
  ++live_count_;
  // Runs last, when the instance can already be found by kind. The handler may destroy it, and
  // then the caller gets back a reference to a dead instance.
  if (d.on_create) d.on_create(*this, inst);
  return inst;
}

// Takes the instance out of its kind's list or the sleepers at once, but leaves the rosters and
// the slot for finish(). A second call does nothing.
void World::destroy(Instance& inst) {
  if (!inst.alive) return;
  if (!inst.asleep) unlist(inst);
  // Set before the handler runs, so a destruction handler that destroys its own instance again
  // returns at the first line.
  inst.alive = false;
  --live_count_;
  if (inst.asleep) {
    unfile_sleeper(inst);
    inst.asleep = false;
  }
  if (inst.rostered) departing_.push_back(inst.handle.slot);
  // The slot is not reused before finish(), so code that still holds this instance during the
  // frame sees a dead instance and not a new one in its place.
  pending_free_.push_back(inst.handle.slot);
  const Handler& h = kinds_.kind(inst.kind).desc.on_destroy;
  if (h) h(*this, inst);
}

void World::change_kind(Instance& inst, KindId kind) {
  if (kind >= kinds_.size()) no_such_kind("change_kind", kind);
  const bool awake = inst.alive && !inst.asleep;
  // Must come before the kind is set, because unlist() searches the list of the kind the instance
  // has at that moment.
  if (awake) unlist(inst);
  inst.kind = kind;
  // It joins the new kind's lists at once (a phase now walking one finds it
  // by its id); leaving the old rosters waits for the end of the frame.
  if (awake) {
    list(inst);
    file(inst);
  }
  // Needed only when some roster that holds it is not among the new kind's. A slot may be noted
  // twice: by the second time its mask has no bits left to remove.
  if (inst.rostered & ~kinds_.kind(kind).rosters) departing_.push_back(inst.handle.slot);
}

void World::change_kind(Instance& inst, std::string_view kind) {
  const KindId id = kinds_.find(kind);
  if (id == kNoKind) no_such_kind("change_kind", kind);
  change_kind(inst, id);
}

// Sleeping instances are found too. A dead one, a slot out of range or an older generation gives
// null.
Instance* World::get(InstanceId id) {
  if (id.slot >= slots_.size()) return nullptr;
  Instance& inst = slots_[id.slot];
  return inst.alive && inst.handle.generation == id.generation ? &inst : nullptr;
}

// Each kind's list is ordered by id, so its front is its earliest and only the fronts of the
// family need comparing.
Instance* World::first(KindId kind) {
  if (kind >= kinds_.size()) return nullptr;
  Instance* earliest = nullptr;
  for (KindId k : kinds_.kind(kind).descendants) {
    if (members(k).empty()) continue;
    Instance& inst = slots_[members(k).front()];
    if (!earliest || inst.id < earliest->id) earliest = &inst;
  }
  return earliest;
}

// Sleeping instances are not counted, as members_ holds only awake ones.
int World::count(KindId kind) {
  if (kind >= kinds_.size()) return 0;
  size_t n = 0;
  for (KindId k : kinds_.kind(kind).descendants) n += members(k).size();
  return static_cast<int>(n);
}

void World::each_instance(const std::function<void(const Instance&)>& f) const {
  std::vector<const Instance*> all;
  for (std::uint32_t s = 0; s < slots_.size(); ++s)
    if (slots_[s].alive) all.push_back(&slots_[s]);
  // Slots are reused, so slot order is not creation order; ids only grow and give the true one.
  std::sort(all.begin(), all.end(), [](const Instance* a, const Instance* b) { return a->id < b->id; });
  for (const Instance* inst : all) f(*inst);
}

// [SECTION] Timers

void World::set_timer(Instance& inst, int timer, int frames) {
  if (timer < 0 || timer >= kTimerCount) return;
  // Kept as the frame to fire in, not as a countdown: 5 frames asked for in frame 100 stores 105.
  // Zero or less clears the timer, with -1 meaning not set.
  inst.timer_fire[timer] = frames > 0 ? frame_ + frames : -1;
}

int World::timer_left(const Instance& inst, int timer) const {
  if (timer < 0 || timer >= kTimerCount || inst.timer_fire[timer] < 0) return 0;
  return static_cast<int>(inst.timer_fire[timer] - frame_);
}

// [SECTION] Boxes

Box World::bounds_at(const Instance& inst, double x, double y) const {
  const auto& box = kinds_.kind(inst.kind).desc.box;
  if (!box) return {x, y, x, y};
  return {x + box->x1, y + box->y1, x + box->x2, y + box->y2};
}

Box World::bounds(const Instance& inst) const { return bounds_at(inst, inst.x, inst.y); }

namespace {
// The tests are strict, so boxes that only share an edge do not overlap: 0 to 10 and 10 to 20 fail
// on 10 < 10. A NaN edge fails too.
bool boxes_overlap(const Box& a, const Box& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }
}  // namespace

Instance* World::meeting(const Instance& self, double x, double y, KindId kind) {
  if (!has_box(self) || kind >= kinds_.size()) return nullptr;
  // Only this box is placed at (x, y); the others stay where they are, so a caller can try a move
  // before making it.
  const Box mine = bounds_at(self, x, y);
  // The earliest meeting one of each kind in the family, then the earliest of those.
  Instance* earliest = nullptr;
  for (KindId k : kinds_.kind(kind).descendants) {
    // Without a box, bounds() gives a point, and a point strictly inside another box would pass
    // the overlap test.
    if (!kinds_.kind(k).desc.box) continue;
    for (std::uint32_t s : members(k)) {
      Instance& other = slots_[s];
      // The list is in id order, so past the best id found so far nothing in it can be earlier.
      if (earliest && other.id > earliest->id) break;
      if (&other != &self && boxes_overlap(mine, bounds(other))) {
        earliest = &other;
        break;
      }
    }
  }
  return earliest;
}

double World::box_distance(const Instance& a, const Instance& b) const {
  const Box p = bounds(a), q = bounds(b);
  // On each axis at most one difference is positive, and neither is when the spans meet. Spans 0
  // to 10 and 13 to 20 give 3; with a gap of 4 in y the distance is 5.
  const double dx = std::max({0.0, q.x1 - p.x2, p.x1 - q.x2});
  const double dy = std::max({0.0, q.y1 - p.y2, p.y1 - q.y2});
  return std::sqrt(dx * dx + dy * dy);
}

// [SECTION] Sleep and wake

void World::sleep(Instance& inst) {
  if (!inst.alive || inst.asleep) return;
  unlist(inst);
  put_to_sleep(inst);
}

// Does not touch the kind's list, which is the caller's part: sleep() removes one entry,
// sleep_members() clears the whole list after its loop.
void World::put_to_sleep(Instance& inst) {
  // Timers keep the frames they had left.
  for (auto& t : inst.timer_fire)
    if (t >= 0) t -= frame_;
  inst.asleep = true;
  if (inst.rostered) departing_.push_back(inst.handle.slot);
  const Box b = bounds(inst);
  // These sizes only grow until the room is left, so they stay upper bounds for the sleepers
  // filed. With the old value as first argument, std::max keeps it when the new one is NaN.
  widest_sleeper_ = std::max(widest_sleeper_, b.x2 - b.x1);
  tallest_sleeper_ = std::max(tallest_sleeper_, b.y2 - b.y1);
  sleepers_[sleep_band(b.y1)].insert({sleep_x(b.x1), inst.id, inst.handle.slot});
  ++sleeper_count_;
}

std::int64_t World::sleep_band(double y) {
  // Clamped so that an unbounded region or a stray NaN still names a band.
  const double band = std::floor(y / kSleepBandHeight);
  // The test is negated so that NaN, which fails every comparison, ends here too; converting a NaN
  // or an out-of-range double to an integer is undefined.
  if (!(band > -1e15)) return static_cast<std::int64_t>(-1e15);
  return static_cast<std::int64_t>(std::min(band, 1e15));
}

// A NaN would break the order of a band (it is neither before nor after
// anything); filed before everything, it is never in a region, as it
// overlaps nothing.
double World::sleep_x(double x) { return std::isnan(x) ? -std::numeric_limits<double>::infinity() : x; }

// A sleeper does not move, so its box still says where it was filed.
void World::unfile_sleeper(const Instance& inst) {
  const Box b = bounds(inst);
  const auto band = sleepers_.find(sleep_band(b.y1));
  // The count drops only when an entry was really erased.
  if (band == sleepers_.end() || band->second.erase({sleep_x(b.x1), inst.id, inst.handle.slot}) == 0) return;
  --sleeper_count_;
  // Empty bands are removed, so an empty map means that nothing sleeps, which wake_region() tests
  // first.
  if (band->second.empty()) sleepers_.erase(band);
}

void World::sleep_all(KindId kind) {
  if (kind >= kinds_.size()) return;
  sleep_members(kinds_.kind(kind).descendants);
}

// A kind's list empties at once rather than one by one.
void World::sleep_members(const std::vector<KindId>& kinds) {
  for (KindId k : kinds) {
    // A kind registered after the lists were last sized has no list yet, and so no awake
    // instances.
    if (k >= members_.size()) continue;
    for (std::uint32_t s : members_[k]) put_to_sleep(slots_[s]);
    members_[k].clear();
  }
  // This also raises roster_version_, which the clearing above relies on: a walk over several
  // kinds keeps cursors into these lists and must look them up again.
  drop_sleepers();
}

// A whole chart put to sleep leaves the rosters at once, so the rest of the
// frame does not walk past it. Phase loops find their place again by id.
void World::drop_sleepers() { prune_rosters(); }

void World::sleep_all(const KindSet& kinds) { sleep_members(kinds.kinds()); }

void World::wake_region(double x1, double y1, double x2, double y2) {
  if (sleepers_.empty()) return;
  const Box region{x1, y1, x2, y2};
  // Bands are filed by the box's top, so a band above the region may still reach down into it.
  auto band = sleepers_.lower_bound(sleep_band(y1 - tallest_sleeper_));
  const auto bands_end = sleepers_.upper_bound(sleep_band(y2));
  while (band != bands_end) {
    std::set<SleepKey>& row = band->second;
    // Within a band the order is by left edge, so the search starts one widest box to the left.
    // With x1 = 500 and a widest box of 64 it starts at 436, where such a box just reaches the
    // region. The zero id sorts before real ids, so equal edges are included.
    auto it = row.lower_bound({x1 - widest_sleeper_, 0, 0});
    while (it != row.end() && it->x1 <= x2) {
      Instance& inst = slots_[it->slot];
      const Box b = bounds(inst);
      // Edges that only touch count here, unlike in boxes_overlap().
      if (b.x1 <= region.x2 && region.x1 <= b.x2 && b.y1 <= region.y2 && region.y1 <= b.y2) {
        // wake() does not remove the entry from the index, so it goes here, and erase() hands back
        // the next position.
        it = row.erase(it);
        --sleeper_count_;
        wake(inst);
      } else {
        ++it;
      }
    }
    // Erasing one band leaves bands_end valid, as other map iterators are not disturbed.
    band = row.empty() ? sleepers_.erase(band) : std::next(band);
  }
}

// Expects the caller to have taken the instance out of the sleeper index.
void World::wake(Instance& inst) {
  inst.asleep = false;
  // Turns frames left back into a frame to fire in: 5 left, woken in frame 200, gives 205.
  for (auto& t : inst.timer_fire)
    if (t >= 0) t += frame_;
  inst.joined_frame = frame_;
  inst.joined_phase = static_cast<int>(phase_);
  // The sleeper may be older than instances made since, so list() and file() insert it by id and
  // not at the end as create() does.
  list(inst);
  file(inst);
}

void World::list(Instance& inst) {
  if (inst.kind >= members_.size()) members_.resize(kinds_.size());
  Roll& roll = members_[inst.kind];
  roll.insert(roll.begin() + static_cast<std::ptrdiff_t>(seek(roll, inst.id, slots_)), inst.handle.slot);
  ++roster_version_;
}

void World::unlist(const Instance& inst) {
  Roll& roll = members_[inst.kind];
  const auto at = std::lower_bound(roll.begin(), roll.end(), inst.id,
                                   [&](std::uint32_t s, std::uint64_t id) { return slots_[s].id < id; });
  // The slot is compared because the search gives the next larger id when this one is not listed.
  if (at != roll.end() && *at == inst.handle.slot) roll.erase(at);
  ++roster_version_;
}

// [SECTION] Rosters

void World::file(Instance& inst) {
  // An instance that slept and woke within one frame is still in its rosters, so only the missing
  // ones are added. If the kind asks for bits 0110 and 0010 is set, only 0100 is filed.
  const RosterMask missing = static_cast<RosterMask>(kinds_.kind(inst.kind).rosters & ~inst.rostered);
  if (!missing) return;
  for (int r = 0; r < kRosterCount; ++r) {
    if (!(missing & roster_bit(static_cast<Roster>(r)))) continue;
    Roll& roll = rosters_[static_cast<size_t>(r)];
    const auto at = std::upper_bound(roll.begin(), roll.end(), inst.id,
                                     [&](std::uint64_t id, std::uint32_t s) { return id < slots_[s].id; });
    roll.insert(at, inst.handle.slot);
  }
  inst.rostered |= missing;
  ++roster_version_;
}

// Few leave in a frame, so each is found by its id; a crowd is swept out.
void World::settle_departures() {
  // Each single removal shifts the rest of its roster, so beyond this many one sweep over all
  // rosters is used instead.
  if (departing_.size() > kFewDepartures) {
    prune_rosters();
    return;
  }
  for (std::uint32_t slot : departing_) {
    Instance& inst = slots_[slot];
    // Judged by the state now: an instance that has woken again since it was noted keeps the
    // rosters of its present kind, and a dead or sleeping one keeps none.
    const RosterMask stays = inst.alive && !inst.asleep ? kinds_.kind(inst.kind).rosters : RosterMask{0};
    const RosterMask leaves = static_cast<RosterMask>(inst.rostered & ~stays);
    for (int r = 0; r < kRosterCount; ++r) {
      if (!(leaves & roster_bit(static_cast<Roster>(r)))) continue;
      Roll& roll = rosters_[static_cast<size_t>(r)];
      const auto at = std::lower_bound(roll.begin(), roll.end(), inst.id,
                                       [&](std::uint32_t s, std::uint64_t id) { return slots_[s].id < id; });
      if (at != roll.end() && *at == slot) roll.erase(at);
    }
    inst.rostered = static_cast<RosterMask>(inst.rostered & stays);
  }
  departing_.clear();
  ++roster_version_;
}

void World::prune_rosters() {
  // The sweep below tests every entry, so the noted departures have nothing left to add.
  departing_.clear();
  for (int r = 0; r < kRosterCount; ++r) {
    const RosterMask bit = roster_bit(static_cast<Roster>(r));
    Roll& roll = rosters_[static_cast<size_t>(r)];
    // remove_if keeps the order of those that stay, so the roster remains sorted by id for later
    // searches.
    roll.erase(std::remove_if(roll.begin(), roll.end(),
                              [&](std::uint32_t s) {
                                Instance& inst = slots_[s];
                                const bool stays = inst.alive && !inst.asleep && (kinds_.kind(inst.kind).rosters & bit);
                                // The bit must go with the entry, or file() would take the
                                // instance as still listed when it wakes.
                                if (!stays) inst.rostered = static_cast<RosterMask>(inst.rostered & ~bit);
                                return !stays;
                              }),
               roll.end());
  }
  ++roster_version_;
}

// [SECTION] The frame

bool World::joins(const Instance& inst, Phase phase) const {
  if (!inst.alive || inst.asleep) return false;
  if (inst.joined_frame != frame_) return true;
  // Every-frame handlers wait for the next frame unless the room entry made it.
  const Phase cutoff = phase == Phase::Step ? Phase::Timers : phase;
  // A phase admits those who joined in an earlier one: made during Keys, an instance joins Touches
  // but not Keys. For Step the limit is Timers, which leaves only those made at room entry.
  return inst.joined_phase < static_cast<int>(cutoff);
}

// Walks the live roster, so newcomers can turn up in it, and joins() turns them away. The phase is
// set first because create() and wake() stamp it on what they add.
template <class F>
void World::each_in_phase(Phase phase, Roster r, F&& f) {
  phase_ = phase;
  walk_roll(roster(r), [&](Instance& inst) {
    if (joins(inst, phase)) f(inst);
  });
}

void World::advance() {
  if (next_room_) enter_room();
  input().begin_frame();
  run_timers();
  run_keys();
  run_touches();
  // The handler is looked up at each call and may be empty, because an instance whose kind changed
  // this frame can still stand in the roster of its old kind.
  each_in_phase(Phase::Step, Roster::Step, [&](Instance& inst) {
    if (const Handler& h = kind_of(inst).desc.on_step) h(*this, inst);
  });
  run_motion();
  run_overlaps();
  each_in_phase(Phase::EndStep, Roster::EndStep, [&](Instance& inst) {
    if (const Handler& h = kind_of(inst).desc.on_end_step) h(*this, inst);
  });
  run_animation();
  run_drawing();
}

void World::enter_room() {
  room_ = next_room_;
  next_room_ = nullptr;
  room_frame_ = 0;
  // A copy, so moving the view during play leaves the room's description as it was.
  view_ = room_->view;
  // Set before anything is created, so the placed instances take part in the whole first frame,
  // every-frame handlers included.
  phase_ = Phase::RoomEntry;
  input().clear_touch_keys();
  for (const PlacedInstance& p : room_->instances) {
    const KindId k = kinds_.find(p.kind);
    // A placed kind that is not registered is passed over, where create() by name would throw.
    if (k != kNoKind) create(k, p.x, p.y);
  }
  // Runs after the placed instances exist, so the code can find them.
  if (!room_->creation_code.empty())
    if (const CreationCode* code = kinds_.creation_code(room_->creation_code)) (*code)(*this);
}

// The instances of a phase, taken once at its start: exactly those that join
// it, since newcomers wait for the next phase.
void World::take_listeners(Phase phase, Roster r, bool Kind::*listens) {
  // Fills listeners_ with slots, not a live view: handlers may then change the rosters freely, but
  // each user of the list must test again for instances that have died or fallen asleep.
  phase_ = phase;
  listeners_.clear();
  for (std::uint32_t s : roster(r))
    if (joins(slots_[s], phase) && kind_of(slots_[s]).*listens) listeners_.push_back(s);
}

void World::run_timers() {
  take_listeners(Phase::Timers, Roster::Timers, &Kind::has_timers);
  for (std::uint32_t s : listeners_) {
    Instance& inst = slots_[s];
    // Tested before each timer, since a handler may destroy its instance or put it to sleep.
    for (int t = 0; t < kTimerCount && inst.alive && !inst.asleep; ++t) {
      if (inst.timer_fire[t] != frame_) continue;
      // Cleared before the handler runs, so that the handler can set the same timer again and have
      // it repeat.
      inst.timer_fire[t] = -1;
      if (const Handler& h = kind_of(inst).desc.on_timer[t]) h(*this, inst);
    }
  }
}

void World::run_keys() {
  const Input& in = input();
  take_listeners(Phase::Keys, Roster::Keys, &Kind::has_keys);
  // One walk serves the three key events, chosen by member pointers. All instances finish with
  // pressed keys before released ones begin, and held keys come last.
  auto dispatch = [&](std::vector<KeyHandler> KindDesc::*list, KeySet Kind::*listens, const KeySet& active_now,
                      bool (Input::*active)(Key) const) {
    for (std::uint32_t s : listeners_) {
      Instance& inst = slots_[s];
      const Kind& k = kind_of(inst);
      // A quick test on whole key sets spares walking the handler list of a kind that listens to
      // none of the active keys.
      if (!(k.*listens).meets(active_now)) continue;
      for (const KeyHandler& kh : k.desc.*list) {
        // The list being walked belongs to kind k, so it is dropped as soon as a handler changes
        // the instance's kind, destroys it or puts it to sleep.
        if (!inst.alive || inst.asleep || inst.kind != k.id) break;
        if ((in.*active)(kh.key)) kh.run(*this, inst);
      }
    }
  };
  dispatch(&KindDesc::on_key_pressed, &Kind::pressed_keys, in.pressed_keys(), &Input::pressed);
  dispatch(&KindDesc::on_key_released, &Kind::released_keys, in.released_keys(), &Input::released);
  dispatch(&KindDesc::on_key_held, &Kind::held_keys, in.down_keys(), &Input::down);
  if (!in.any_down()) {
    for (std::uint32_t s : listeners_) {
      Instance& inst = slots_[s];
      if (!inst.alive || inst.asleep) continue;
      if (const Handler& h = kind_of(inst).desc.on_no_key) h(*this, inst);
    }
  }
}

void World::run_touches() {
  const auto& fingers = input().fingers();
  phase_ = Phase::Touches;
  if (fingers.empty()) return;
  take_listeners(Phase::Touches, Roster::Touches, &Kind::has_touch);
  for (std::uint32_t s : listeners_) {
    Instance& inst = slots_[s];
    const Kind& k = kind_of(inst);
    if (!inst.alive || inst.asleep || !k.desc.box) continue;
    const Box b = bounds(inst);
    bool held = false, released = false;
    // Fingers only set two flags, so each handler runs at most once per instance. Halfway across
    // the screen, in a view at x = 100 and 400 wide, a finger falls at 300.
    for (const Finger& f : fingers) {
      // Touch space maps onto the view.
      const double rx = view_.x + f.x * view_.w / screen::kWidth, ry = view_.y + f.y * view_.h / screen::kHeight;
      // Left and top edges are inside, right and bottom ones outside, so a finger on the edge
      // shared by two boxes side by side touches only one.
      if (rx < b.x1 || rx >= b.x2 || ry < b.y1 || ry >= b.y2) continue;
      if (f.went_up) released = true;
      else held = true;
    }
    if (held && k.desc.on_touch_held) k.desc.on_touch_held(*this, inst);
    // The held handler may have destroyed the instance or changed its kind, while k is still the
    // kind it had before.
    if (released && inst.alive && inst.kind == k.id && k.desc.on_touch_released) k.desc.on_touch_released(*this, inst);
  }
}

void World::run_motion() {
  each_in_phase(Phase::Motion, Roster::Awake, [&](Instance& inst) {
    if (inst.friction != 0 && inst.speed != 0) {
      // Friction works on the size of the speed and stops at zero, so it cannot turn the motion
      // round: -3 with friction 1 becomes -2, and 0.5 becomes 0.
      const double mag = std::max(0.0, std::fabs(inst.speed) - inst.friction);
      inst.speed = std::copysign(mag, inst.speed);
    }
    // At zero speed the direction keeps its last value.
    if (inst.speed > 0) inst.direction = 0;
    else if (inst.speed < 0) inst.direction = 180;
    inst.x += inst.speed;
  });
}

void World::run_overlaps() {
  phase_ = Phase::Overlaps;
  // Bucket the awake boxes by kind and by every family they belong to.
  by_kind_.resize(kinds_.size());
  // Only the lists filled last time are cleared, and they keep their memory for this frame.
  for (KindId k : targets_filled_) by_kind_[k].clear();
  targets_filled_.clear();
  // Boxes are taken once: nothing moves during this phase.
  for (std::uint32_t s : roster(Roster::OverlapTarget)) {
    const Instance& inst = slots_[s];
    if (!joins(inst, Phase::Overlaps) || !has_box(inst)) continue;
    const Box b = bounds(inst);
    // The box goes into a list for each kind of its target lineage, so a handler that names an
    // ancestor finds it with a single lookup.
    for (KindId k : kind_of(inst).target_lineage) {
      // Noted with the first box only, so each filled list is named once for the next clearing.
      if (by_kind_[k].empty()) targets_filled_.push_back(k);
      by_kind_[k].push_back({s, b});
    }
  }
  each_in_phase(Phase::Overlaps, Roster::Overlapping, [&](Instance& self) {
    const Kind& k = kind_of(self);
    if (k.overlaps.empty() || !k.desc.box) return;
    const Box mine = bounds(self);
    for (const auto& [with, run] : k.overlaps) {
      for (const Boxed& candidate : by_kind_[with]) {
        // Leaves this instance altogether, as the remaining handlers belong to the kind it had at
        // the start.
        if (!self.alive || self.kind != k.id) return;
        if (!boxes_overlap(mine, candidate.box)) continue;
        Instance& other = slots_[candidate.slot];
        // The lists date from the start of the phase, and an earlier handler may have destroyed
        // the other one, put it to sleep or changed its kind.
        if (&other == &self || !other.alive || other.asleep || !kinds_.is_a(other.kind, with)) continue;
        (*run)(*this, self, other);
      }
    }
  });
}

void World::run_animation() {
  each_in_phase(Phase::Animation, Roster::Awake, [&](Instance& inst) {
    if (inst.image_speed <= 0) return;
    const Kind& k = kind_of(inst);
    // At least 1, so that fmod never divides by zero.
    const double frames = std::max(1, k.desc.frames);
    inst.image_index += inst.image_speed;
    if (inst.image_index >= frames) {
      // Keeps the part beyond the end: with 4 frames, 3.75 plus 0.5 is 4.25 and becomes 0.25. The
      // end handler runs once here even if the step passed several cycles.
      inst.image_index = std::fmod(inst.image_index, frames);
      if (k.desc.on_animation_end) k.desc.on_animation_end(*this, inst);
    }
  });
}

bool World::renders_3d() const {
  if (!services_.draw.mode_3d()) return false;
  for (std::uint32_t s : roster(Roster::Awake)) {
    const Instance& inst = slots_[s];
    // The roster can still hold instances that died or fell asleep this frame, hence the tests.
    if (inst.alive && !inst.asleep && kind_of(inst).desc.camera) return true;
  }
  return false;
}

void World::run_drawing() {
  phase_ = Phase::Drawing;
  draw().begin_frame();
  // Deepest first, ties in creation order: a counting sort over the few
  // depths in use. Neighbours mostly share a depth, so the last one is kept.
  const auto deeper = [](const std::pair<int, int>& entry, int depth) { return entry.first > depth; };
  // Gives the index of a depth in depths_, which runs from largest to smallest, or the index where
  // it would be inserted; the caller must check which of the two it got.
  auto bucket_of = [&](int depth, size_t* last) {
    if (*last < depths_.size() && depths_[*last].first == depth) return *last;
    *last = static_cast<size_t>(std::lower_bound(depths_.begin(), depths_.end(), depth, deeper) - depths_.begin());
    return *last;
  };
  depths_.clear();
  draw_order_.clear();
  size_t last = 0;
  for (std::uint32_t s : roster(Roster::Drawing)) {
    const Instance& inst = slots_[s];
    // A kind change this frame may leave one here whose kind does not draw;
    // the call below passes it by, so its place in the order does not matter.
    if (!inst.alive || inst.asleep || !inst.visible) continue;
    size_t at = bucket_of(inst.depth, &last);
    if (at == depths_.size() || depths_[at].first != inst.depth)
      depths_.insert(depths_.begin() + static_cast<long>(at), {inst.depth, 0});
    // For now the second number counts the instances at this depth.
    ++depths_[at].second;
    draw_order_.emplace_back(inst.depth, s);
  }
  int start = 0;
  // Turns the counts into first places in drawn_: counts 2, 3 and 1 become starts 0, 2 and 5.
  for (auto& [depth, count_then_start] : depths_) {
    const int count = count_then_start;
    count_then_start = start;
    start += count;
  }
  drawn_.resize(draw_order_.size());
  last = 0;
  // Each instance takes the next place of its depth. As draw_order_ is in creation order, equal
  // depths stay in that order.
  for (const auto& [depth, s] : draw_order_) drawn_[static_cast<size_t>(depths_[bucket_of(depth, &last)].second++)] = s;
  for (std::uint32_t s : drawn_) {
    Instance& inst = slots_[s];
    // Tested again because a draw handler that ran before may have destroyed, put to sleep or
    // hidden this one.
    if (!inst.alive || inst.asleep || !inst.visible) continue;
    if (const Handler& h = kind_of(inst).desc.on_draw) {
      // Motion goes on at this speed, so the picture can be placed for when it is shown.
      draw().set_motion(inst.speed);
      h(*this, inst);
    }
  }
  draw().set_motion(0);
}

// Runs the room-end handlers while the instances are still in place, then empties every list. The
// instances end without their destruction handlers, and next_id_ goes on counting, so ids do not
// repeat between rooms.
void World::leave_room() {
  phase_ = Phase::RoomEnd;
  // A room-end handler may ask for another room; the last request wins.
  each_in_phase(Phase::RoomEnd, Roster::RoomEnd, [&](Instance& inst) {
    if (const Handler& h = kind_of(inst).desc.on_room_end) h(*this, inst);
  });
  for (std::uint32_t s = 0; s < slots_.size(); ++s) {
    Instance& inst = slots_[s];
    inst.rostered = 0;
    if (!inst.alive) continue;
    inst.alive = false;
    inst.asleep = false;
    // Handles kept from the old room must not match whatever takes the slot next.
    inst.handle.generation++;
  }
  free_slots_.clear();
  // Every slot is put on the free list below, so one left here would be freed a second time by
  // finish().
  pending_free_.clear();
  // Pushed from the highest down, because create() takes from the back: three slots are stored as
  // 2, 1, 0 and slot 0 is used first.
  for (std::uint32_t s = 0; s < slots_.size(); ++s)
    free_slots_.push_back(static_cast<std::uint32_t>(slots_.size()) - 1 - s);
  for (Roll& roll : rosters_) roll.clear();
  for (Roll& roll : members_) roll.clear();
  departing_.clear();
  ++roster_version_;
  sleepers_.clear();
  sleeper_count_ = 0;
  widest_sleeper_ = tallest_sleeper_ = 0;
  live_count_ = 0;
}

// Does nothing while no room runs, so calling it twice does not run the room-end handlers twice.
void World::shutdown() {
  if (!room_) return;
  leave_room();
  // A room-end handler may have asked for another room, and that request is dropped.
  pending_room_.clear();
  next_room_ = nullptr;
  room_ = nullptr;
}

void World::finish() {
  // Drop the dead and the sleeping from the rosters, recycle dead slots.
  settle_departures();
  // Only after the rosters are settled: they are searched by the ids in the slots, and a slot
  // reused while still listed would carry a new, larger id and break the order.
  for (std::uint32_t s : pending_free_) free_slots_.push_back(s);
  pending_free_.clear();

  if (!pending_room_.empty()) {
    leave_room();
    // Looked up after leave_room(), so a request made by a room-end handler is the one that
    // counts. goto_room() stores only names it has found.
    next_room_ = rooms_.find(pending_room_);
    pending_room_.clear();
  }
  // Raised before the phase goes back to RoomEntry, so an instance made between frames carries the
  // new frame's number and joins all of its phases.
  ++frame_;
  ++room_frame_;
  // Whatever joins between frames joins before the next frame starts.
  phase_ = Phase::RoomEntry;
}

}  // namespace lajur
