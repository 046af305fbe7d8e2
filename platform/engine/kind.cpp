/*
 * Appends kinds under an id that is their index, then has finalize turn the names in them into ids
 * and derive lineages, key sets and roster masks. Names can be looked up as soon as a kind is
 * added, but ancestry, overlaps and rosters are only right once finalize has run after the last
 * add or edit.
 */
#include "platform/engine/kind.hpp"

#include <algorithm>

namespace lajur {

KindId Registry::add(KindDesc desc) {
  const auto id = static_cast<KindId>(kinds_.size());
  // The name has to be read before desc is moved from below. emplace keeps an existing entry, so
  // for a repeated name find goes on giving the first kind.
  by_name_.emplace(desc.name, id);
  Kind k;
  k.desc = std::move(desc);
  k.id = id;
  kinds_.push_back(std::move(k));
  return id;
}

void Registry::add_creation_code(std::string name, CreationCode code) {
  // Unlike a kind's name, a repeated name here replaces the earlier code.
  creation_codes_[std::move(name)] = std::move(code);
}

std::vector<std::string> Registry::finalize() {
  std::vector<std::string> problems;
  for (auto& k : kinds_) {
    k.parent = k.desc.parent.empty() ? kNoKind : find(k.desc.parent);
    if (!k.desc.parent.empty() && k.parent == kNoKind)
      problems.push_back(k.desc.name + ": unknown parent " + k.desc.parent);
  }
  for (auto& k : kinds_) {
    k.lineage.clear();
    k.pressed_keys = k.released_keys = k.held_keys = KeySet{};
    // The size limit ends a circle of parents: two kinds that name each other, alone in the
    // registry, get lineages of two entries.
    for (KindId at = k.id; at != kNoKind && k.lineage.size() < kinds_.size(); at = kinds_[at].parent)
      k.lineage.push_back(at);
    k.overlaps.clear();
    for (const auto& o : k.desc.on_overlap) {
      const KindId with = find(o.with);
      if (with == kNoKind) {
        problems.push_back(k.desc.name + ": overlap with unknown kind " + o.with);
        continue;
      }
      // The pointer leads into this kind's own on_overlap, so changing that vector calls for
      // another finalize.
      k.overlaps.emplace_back(with, &o.run);
    }
    for (const auto& kh : k.desc.on_key_pressed) k.pressed_keys.add(kh.key);
    for (const auto& kh : k.desc.on_key_released) k.released_keys.add(kh.key);
    for (const auto& kh : k.desc.on_key_held) k.held_keys.add(kh.key);
    k.has_keys = !k.desc.on_key_pressed.empty() || !k.desc.on_key_released.empty() || !k.desc.on_key_held.empty() ||
                 static_cast<bool>(k.desc.on_no_key);
    k.has_timers = std::any_of(k.desc.on_timer.begin(), k.desc.on_timer.end(),
                               [](const Handler& h) { return static_cast<bool>(h); });
    k.has_touch = static_cast<bool>(k.desc.on_touch_held) || static_cast<bool>(k.desc.on_touch_released);
  }
  for (auto& k : kinds_)
    for (const auto& [with, run] : k.overlaps) kinds_[with].overlap_target = true;
  // Runs after the flags are complete, since a kind late in the list can make an early one a
  // target.
  for (auto& k : kinds_) {
    k.rosters = rosters_of(k);
    k.descendants.clear();
    k.target_lineage.clear();
    for (KindId at : k.lineage)
      if (kinds_[at].overlap_target) k.target_lineage.push_back(at);
  }
  // Needs its own loop: a child can have a lower id than its parent, and the parent's clear above
  // would then drop it.
  for (const auto& k : kinds_)
    for (KindId at : k.lineage) kinds_[at].descendants.push_back(k.id);
  return problems;
}

// Handlers and the box must be the kind's own; only the OverlapTarget test looks at ancestors. A
// kind with just on_step gets bits 0 and 4, a mask of 17.
RosterMask Registry::rosters_of(const Kind& k) const {
  const KindDesc& d = k.desc;
  const bool boxed = d.box.has_value();
  const bool target =
      boxed && std::any_of(k.lineage.begin(), k.lineage.end(), [&](KindId at) { return kinds_[at].overlap_target; });
  const std::pair<Roster, bool> in[] = {
      {Roster::Awake, true},
      {Roster::Timers, k.has_timers},
      {Roster::Keys, k.has_keys},
      {Roster::Touches, k.has_touch},
      {Roster::Step, static_cast<bool>(d.on_step)},
      {Roster::Overlapping, boxed && !k.overlaps.empty()},
      {Roster::OverlapTarget, target},
      {Roster::EndStep, static_cast<bool>(d.on_end_step)},
      {Roster::Drawing, static_cast<bool>(d.on_draw)},
      {Roster::RoomEnd, static_cast<bool>(d.on_room_end)},
  };
  RosterMask mask = 0;
  for (const auto& [roster, yes] : in)
    if (yes) mask |= roster_bit(roster);
  return mask;
}

KindId Registry::find(std::string_view name) const {
  const auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? kNoKind : it->second;
}

bool Registry::is_a(KindId kind, KindId ancestor) const {
  // kNoKind is not a kind of itself, so two unknown names do not match.
  if (kind == ancestor) return kind != kNoKind;
  if (kind == kNoKind || ancestor == kNoKind) return false;
  for (KindId k : kinds_[kind].lineage)
    if (k == ancestor) return true;
  return false;
}

const CreationCode* Registry::creation_code(std::string_view name) const {
  const auto it = creation_codes_.find(std::string(name));
  return it == creation_codes_.end() ? nullptr : &it->second;
}

KindSet Registry::set_of(std::initializer_list<std::string_view> names) const {
  return set_of(std::vector<std::string_view>(names));
}

KindSet Registry::set_of(const std::vector<std::string_view>& names) const {
  KindSet set;
  for (std::string_view n : names) set.add(find(n));
  return set;
}

}  // namespace lajur
