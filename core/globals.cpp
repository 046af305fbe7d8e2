/*
 * Gives the game's globals their start values and ties their names to their fields.
 * numeric_globals builds a table of names and pointers on each call, which each_global walks to
 * report values and find_global searches to return a writable pointer. The touch key handles are
 * kept out of that table because they may hold no value yet.
 */
#include "core/globals.hpp"

#include <vector>

namespace lajur::core {

void Globals::give_start_values() {
  suara = getar = 0;
  ccm.fill(0);
  jalan = combo = combo_ke20 = dapat = tinggal = 0;
  score.fill(0);
  high_score.fill(0);
  active.fill(0);
  unlock.fill(0);
  // Comes after the fill, which would otherwise wipe the 1 that lockable slots start with.
  for (int i = 0; i < kSlotCount; ++i)
    if (slot(i).lockable()) unlock[i] = 1;
  started = true;
}

namespace {

constexpr std::array<std::string_view, kTouchKeyHandles> kTouchKeyNames = {
    "global.hijau", "global.merahhh", "global.kuning", "global.biru",  "global.oranye",
    "global.fb",    "global.tw",      "global.rumah",  "global.ulang", "global.mulailagi",
};

struct Named {
  std::string_view name;
  double* value;
};

// Every numeric global with a start value, in a fixed order.
std::vector<Named> numeric_globals(Globals& g) {
  // The pointers lead into g itself, so they are good only as long as g lives.
  std::vector<Named> v = {
      {"global.suara", &g.suara},           {"global.getar", &g.getar}, {"global.ccm1", &g.ccm[0]},
      {"global.ccm2", &g.ccm[1]},           {"global.ccm3", &g.ccm[2]}, {"global.ccm4", &g.ccm[3]},
      {"global.ccm5", &g.ccm[4]},           {"global.jalan", &g.jalan}, {"global.combo", &g.combo},
      {"global.combo_ke20", &g.combo_ke20}, {"global.dapat", &g.dapat}, {"global.tinggal", &g.tinggal},
  };
  for (int i = 0; i < kSlotCount; ++i) {
    const SongSlot& s = slot(i);
    v.push_back({s.score, &g.score[i]});
    v.push_back({s.high_score, &g.high_score[i]});
    v.push_back({s.active, &g.active[i]});
    if (s.lockable()) v.push_back({s.unlock, &g.unlock[i]});
  }
  return v;
}

}  // namespace

void each_global(const Globals& g, const std::function<void(std::string_view, const GlobalValue&)>& f) {
  // The table holds writable pointers, but the values are only read here.
  auto& mut = const_cast<Globals&>(g);
  if (g.started)
    for (const Named& n : numeric_globals(mut)) f(n.name, GlobalValue{*n.value, std::nullopt});
  if (g.banner_id) f("global.banner_id", GlobalValue{std::nullopt, *g.banner_id});
  for (int i = 0; i < kTouchKeyHandles; ++i)
    if (g.touch_key[i]) f(kTouchKeyNames[i], GlobalValue{*g.touch_key[i], std::nullopt});
}

double* find_global(Globals& g, std::string_view name) {
  for (const Named& n : numeric_globals(g))
    if (n.name == name) return n.value;
  // A handle not set yet gives nullptr, just as an unknown name does.
  for (int i = 0; i < kTouchKeyHandles; ++i)
    if (kTouchKeyNames[i] == name) return g.touch_key[i] ? &*g.touch_key[i] : nullptr;
  return nullptr;
}

}  // namespace lajur::core
