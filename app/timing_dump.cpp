/*
 * Writes one frame's timing figures as keys into a JSON object that the caller has already opened
 * and closes itself. The hits are this frame's alone, while the summary covers the whole play so
 * far.
 */
#include "app/timing_dump.hpp"

#include "platform/headless/dump.hpp"

namespace lajur::app {

void write_timing(headless::Json& j, const core::Globals& g, long frame, const Draw& draw) {
  j.key("audio_offset_ms").value(g.calibration.audio_ms);
  j.key("display_offset_ms").value(g.calibration.display_ms);
  j.key("hits").begin_array();
  // Walks back from the newest hit and stops at the first from another frame, which relies on hits
  // being stored in frame order. Two hits in one frame come out newest first.
  for (auto it = g.timing.hits.rbegin(); it != g.timing.hits.rend() && it->frame == frame; ++it)
    j.begin_object()
        .key("lane")
        .value(static_cast<double>(it->lane))
        .key("offset_ms")
        .value(it->offset_ms)
        .end_object();
  j.end_array();
  const core::TimingSummary s = core::summarise(g.timing);
  j.key("hit_count").value(static_cast<double>(s.hits));
  j.key("notes_passed").value(static_cast<double>(s.notes_passed));
  j.key("accuracy").value(s.accuracy);
  j.key("early").value(static_cast<double>(s.early));
  j.key("on_time").value(static_cast<double>(s.on_time));
  j.key("late").value(static_cast<double>(s.late));
  j.key("mean_ms").value(s.steady.mean_ms);
  j.key("spread_ms").value(s.steady.spread_ms);
  j.key("outliers").value(static_cast<double>(s.steady.dropped));
  j.key("histogram").begin_array();
  for (int n : s.histogram) j.value(static_cast<double>(n));
  j.end_array();
  j.key("offer_ms").value(core::offset_worth_applying(s));
  // The key is written either way, with null when no offset was applied, so a reader always finds
  // it.
  j.key("applied_ms");
  if (g.timing.applied_ms) j.value(*g.timing.applied_ms);
  else j.null();
  headless::write_texts(j, draw, true);
}

}  // namespace lajur::app
