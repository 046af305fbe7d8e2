#include "tools/chart_saving.hpp"

#include <algorithm>
#include <tuple>

#include "core/catalogue.hpp"
#include "core/layers.hpp"
#include "feedback/overlay_draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/ini/ini.hpp"
#include "platform/ini/placed.hpp"
#include "play/constants.hpp"
#include "play/lanes.hpp"
#include "tools/recording.hpp"

namespace lajur::tools {

namespace {

constexpr const char* kEndMarker = "obj_pindah_room";
constexpr const char* kNoticeKind = "pesan_rekam";

// The whole file is the new chart, so nothing of an earlier, longer save stays.
bool write_chart(ini::Service& ini, const std::string& file, const std::vector<PlacedInstance>& entries) {
  Parsed<ini::Document> doc = ini::placed_document(entries);
  if (!doc) return false;
  ini.open(file);
  ini.replace(std::move(*doc));
  ini.close();
  // Read back: the file on disk holds the whole chart.
  ini.open(file);
  const bool whole = ini::read_placed(ini.document()) == entries;
  ini.close();
  return whole;
}

void show_notice(World& w, Session& s, std::string text) {
  s.notice = std::move(text);
  const KindId notice = w.kind_id(kNoticeKind);
  w.each(notice, [&](Instance& old) { w.destroy(old); });
  w.create(notice, 0, 0);
}

void draw_notice(World& w, Instance&) {
  Session* s = session(w);
  if (!s) return;
  Draw& d = w.draw();
  feedback::begin_overlay(d);
  d.colour(Colour{});
  // Under the panels, clear of the track and the lane keys.
  d.text(s->notice, 20, 140, "debug");
  feedback::end_overlay(d);
}

}  // namespace

// A note laid t frames after X lies at the fret's place before that frame's
// motion: fret start + 2t. A song room starts the music one frame before the
// rig, so in the song room the fret stands over fret start + 2t when this
// frame's overlaps run t frames after the music started: the same music time.
// The one frame the music leads by makes up for laying before the motion, so
// the place is kept as it was laid.
double saved_x(double laid_x) { return laid_x; }

std::vector<PlacedInstance> chart_entries(const std::vector<LaidNote>& notes) {
  std::vector<LaidNote> kept;
  // A note behind the frets' start could never come to its fret.
  std::copy_if(notes.begin(), notes.end(), std::back_inserter(kept),
               [](const LaidNote& n) { return saved_x(n.x) >= play::kFretX; });
  std::stable_sort(kept.begin(), kept.end(),
                   [](const LaidNote& a, const LaidNote& b) { return std::tie(a.x, a.lane) < std::tie(b.x, b.lane); });
  // One press takes one note, so a second note at the same place could only be missed.
  kept.erase(std::unique(kept.begin(), kept.end(),
                         [](const LaidNote& a, const LaidNote& b) { return a.x == b.x && a.lane == b.lane; }),
             kept.end());
  std::vector<PlacedInstance> entries;
  if (kept.empty()) return entries;
  for (const LaidNote& n : kept)
    entries.push_back({std::string(play::kLanes[static_cast<size_t>(n.lane)].tap_note), saved_x(n.x), n.y});
  entries.push_back({kEndMarker, entries.back().x + kEndMarkerAfterLastNote, play::kLaneY[play::kYellow]});
  return entries;
}

std::string save_laid_chart(World& w) {
  Session* s = session(w);
  if (!s) return {};
  const int slot = core::slot_of_music(recording_music(w));
  if (slot < 0) return {};
  const std::vector<PlacedInstance> entries = chart_entries(s->notes);
  if (entries.empty()) {
    show_notice(w, *s, "Belum ada not untuk disimpan");
    return {};
  }
  const std::string file = "charts/" + std::string(core::slot(slot).chart_file);
  if (!write_chart(w.ini(), file, entries)) {
    show_notice(w, *s, "Gagal menyimpan " + file);
    return {};
  }
  show_notice(w, *s, "Tersimpan: " + file);
  return file;
}

void register_chart_saving(Registry& r) {
  r.add({.name = kNoticeKind,
         .depth = core::kDepthDebug,
         .on_create = [](World& w, Instance& self) { w.set_timer(self, 0, kNoticeFrames); },
         .on_draw = draw_notice,
         .on_timer = {[](World& w, Instance& self) { w.destroy(self); }}});
}

}  // namespace lajur::tools
