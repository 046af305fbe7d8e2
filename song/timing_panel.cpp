/*
 * Turns the note timing held in the globals into a drawn panel and, when the offsets are worth
 * correcting, a button that adds them to the audio calibration. Drawing, offering and applying
 * each summarise that timing afresh, so no result is passed between them. They share applied_ms:
 * once the button sets it, the panel reports the new calibration instead of the offer, and no
 * second button is created or takes effect. The button's kind has to be registered before it is
 * created by name.
 */
#include "song/timing_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/globals.hpp"
#include "core/layers.hpp"
#include "core/saved_files.hpp"
#include "core/timing.hpp"
#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"
#include "platform/sound/sound.hpp"

namespace lajur::song {

namespace {

// Result-room units (640 x 480): the strip between the title and the
// score's panel, and the button row beside the exit.
constexpr double kPanelX = 24, kPanelY = 89, kTextX = 40;
constexpr double kBarsX = 450, kBarsBottom = 130, kBarsHeight = 26, kBarWidth = 13, kBarStep = 17;
constexpr double kOfferX = 24, kOfferY = 391, kOfferWrap = 186;
constexpr double kApplyX = 440, kApplyY = 385, kApplyW = 170, kApplyH = 50;

constexpr Colour kWhite{}, kDim = Colour::hex(0xB8C2E0);
constexpr Colour kEarly = Colour::hex(0x4FB3FF), kOnTime = Colour::hex(0x3FE07A), kLate = Colour::hex(0xFF9A3F);

// "98,2%", "100%": the decimal comma.
std::string percent(double share) {
  char text[16];
  // Rounded down to a tenth, so a near miss never reads as full marks: 0.9996 gives 999.6, then
  // 999, then "99,9%".
  const double p = std::floor(share * 1000) / 10;
  if (p == std::floor(p)) std::snprintf(text, sizeof text, "%.0f%%", p);
  else std::snprintf(text, sizeof text, "%.1f%%", p);
  std::string s = text;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

std::string signed_ms(double ms) {
  char text[24];
  // Rounding comes before the sign is chosen, so 0.4 and -0.4 both read "0 ms", never "+0 ms".
  const long whole = std::lround(ms);
  std::snprintf(text, sizeof text, whole > 0 ? "+%ld ms" : "%ld ms", whole);
  return text;
}

void draw_histogram(Draw& d, const core::TimingSummary& s) {
  const int most = *std::max_element(s.histogram.begin(), s.histogram.end());
  constexpr int kMiddle = core::TimingSummary::kHistogramBins / 2;
  for (int i = 0; i < core::TimingSummary::kHistogramBins; ++i) {
    const int n = s.histogram[static_cast<size_t>(i)];
    const double x = kBarsX + kBarStep * i;
    // Bins below the middle one hold early hits, those above it late ones.
    d.colour(i < kMiddle ? kEarly : i > kMiddle ? kLate : kOnTime);
    // Heights are relative to the fullest bin, and a bin with any hit shows at least one unit:
    // with 40 at most, 20 hits give 13 and 1 hit gives 0.65, raised to 1. Testing n first also
    // avoids dividing by zero when every bin is empty.
    const double h = n == 0 ? 0 : std::max(1.0, kBarsHeight * n / most);
    if (h > 0) d.rect(x, kBarsBottom - h, x + kBarWidth, kBarsBottom);
  }
  d.colour(kDim);
  d.rect(kBarsX, kBarsBottom, kBarsX + kBarStep * (core::TimingSummary::kHistogramBins - 1) + kBarWidth,
         kBarsBottom + 1);
  d.text("cepat", kBarsX, kBarsBottom - kBarsHeight - 12, "font_waktu");
  d.text("lambat", kBarsX + kBarStep * 4 + 6, kBarsBottom - kBarsHeight - 12, "font_waktu");
}

void draw_offer(World& w, Draw& d, const core::TimingSummary& s) {
  const core::Globals& g = core::globals(w);
  char line[128];
  // Tested before the offer, because applying changes the calibration and not the recorded
  // offsets: the same offer would still come out of the summary.
  if (g.timing.applied_ms) {
    std::snprintf(line, sizeof line, "Kalibrasi audio kini %s.", signed_ms(g.calibration.audio_ms).c_str());
  } else if (const double offer = core::offset_worth_applying(s); offer != 0) {
    // The word after the number carries the direction, so the sign is dropped: -12.4 reads "12 ms
    // terlalu cepat".
    std::snprintf(line, sizeof line, "Rata-rata %ld ms %s. Tambahkan ke kalibrasi?", std::lround(std::fabs(offer)),
                  offer > 0 ? "terlambat" : "terlalu cepat");
  } else {
    return;
  }
  d.colour(kWhite);
  d.text(line, kOfferX, kOfferY, "font_waktu", kOfferWrap);
}

void apply(World& w, Instance& button) {
  core::Globals& g = core::globals(w);
  const double offer = core::offset_worth_applying(core::summarise(g.timing));
  w.destroy(button);
  // The button is gone by now either way; a repeated release must not add the offset twice.
  if (offer == 0 || g.timing.applied_ms) return;
  w.sound().play("button_sound", false, 0);
  // The sum is clamped, not the offer, so repeated plays cannot push the calibration out of its
  // range. It is clamped before it is saved.
  g.calibration.audio_ms = core::clamp_offset(g.calibration.audio_ms + offer);
  g.timing.applied_ms = offer;
  core::write_calibration(w, g.calibration);
}

}  // namespace

void draw_timing_panel(World& w) {
  const core::TimingSummary s = core::summarise(core::globals(w).timing);
  Draw& d = w.draw();
  // Paired with the call at the end; draw_offer's early return only comes back here, so the pair
  // holds.
  d.read_out(true);
  d.colour(kWhite);
  d.sprite("panel_waktu", 0, kPanelX, kPanelY);
  // A room entered with no play before it has no accuracy to show.
  d.text("AKURASI " + (s.notes_passed > 0 ? percent(s.accuracy) : std::string("belum ada")), kTextX, 93, "font7");
  char line[128];
  std::snprintf(line, sizeof line, "Cepat %d · Tepat %d · Lambat %d", s.early, s.on_time, s.late);
  d.colour(kDim);
  d.text(line, kTextX, 112, "font_waktu");
  std::snprintf(line, sizeof line, "Rata-rata %s · sebaran %ld ms", signed_ms(s.steady.mean_ms).c_str(),
                std::lround(s.steady.spread_ms));
  d.text(line, kTextX, 127, "font_waktu");
  draw_histogram(d, s);
  draw_offer(w, d, s);
  d.read_out(false);
}

void offer_timing_offset(World& w) {
  const core::Globals& g = core::globals(w);
  // The same two conditions that apply checks, so a button is created only when pressing it would
  // have an effect.
  if (g.timing.applied_ms || core::offset_worth_applying(core::summarise(g.timing)) == 0) return;
  w.create("terapkan_offset", kApplyX, kApplyY);
}

void register_timing_panel(Registry& r) {
  r.add({.name = "terapkan_offset",
         .box = Box{0, 0, kApplyW, kApplyH},
         .depth = core::kDepthRoomItem,
         .sprite = "btn_terapkan",
         .on_draw =
             [](World& w, Instance& self) {
               // Resets the colour, so that a tint left by earlier drawing does not stain the
               // button.
               w.draw().colour(Colour{});
               w.draw().sprite("btn_terapkan", 0, self.x, self.y);
             },
         .on_touch_released = apply});
}

}  // namespace lajur::song
