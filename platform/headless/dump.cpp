/*
 * Turns the state of a drawn frame into one JSON string. dump_frame opens the top object and
 * passes the same writer to the helpers, which add their keys to the object left open, so the
 * order of calls is the order of keys. The sound and device records are read here but not cleared,
 * so a dump has to be taken before Backend::end_frame empties them.
 */
#include "platform/headless/dump.hpp"

#include <cstdio>

#include "platform/draw/draw.hpp"
#include "platform/engine/world.hpp"

namespace lajur::headless {

namespace {

// The mask keeps the low 24 bits, so a negative value still gives six digits: -1 becomes #FFFFFF
// and 255 becomes #0000FF. With the terminator that fills the eight bytes exactly.
std::string hex_colour(std::int32_t rgb) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb) & 0xFFFFFFu);
  return buf;
}

void write_instances(Json& j, World& w) {
  j.key("instances").begin_array();
  w.each_instance([&](const Instance& inst) {
    j.begin_object();
    j.key("id").value(static_cast<double>(inst.id));
    j.key("object").value(w.kind_name(inst));
    j.key("x").value(inst.x).key("y").value(inst.y);
    j.key("speed").value(inst.speed).key("direction").value(inst.direction);
    j.key("visible").value(inst.visible).key("active").value(!inst.asleep);
    j.end_object();
  });
  j.end_array();
}

}  // namespace

// Expects an object to be open in j. The flag must match exactly, so one call gives one kind of
// text, in the order of the draw commands.
void write_texts(Json& j, const Draw& d, bool read_outs) {
  j.key("texts").begin_array();
  for (const DrawCmd& c : d.commands()) {
    if (c.op != DrawOp::Text || c.read_out != read_outs) continue;
    j.begin_object();
    j.key("text").value(d.text_of(c));
    j.key("x").value(c.a[0]).key("y").value(c.a[1]);
    j.key("font").value(d.font_of(c));
    j.key("color").value(hex_colour(c.i));
    j.key("space").value(c.space == TextSpace::Overlay ? "overlay" : "room");
    j.end_object();
  }
  j.end_array();
}

namespace {

void write_device(Json& j, const DumpInputs& in) {
  j.key("sounds").begin_array();
  for (const SoundEvent& e : in.sound.events) {
    j.begin_object().key("sound").value(e.sound);
    if (!e.stem.empty()) j.key("stem").value(e.stem);
    // The key is written before the branch, so both arms must write exactly one value; an event
    // without one gives null.
    j.key("event").value(e.event).key("value");
    if (e.has_value) j.value(e.value);
    else j.null();
    j.end_object();
  }
  j.end_array();
  j.key("haptics").begin_array();
  for (int h : in.device.haptics) j.value(static_cast<double>(h));
  j.end_array();
  auto strings = [&](const char* name, const std::vector<std::string>& v) {
    j.key(name).begin_array();
    for (const auto& s : v) j.value(s);
    j.end_array();
  };
  strings("urls", in.device.urls);
  strings("messages", in.device.messages);
  strings("files", in.files);
  j.key("banner").begin_array();
  for (const BannerCall& b : in.device.banner) {
    j.begin_object().key("call").value(b.call).key("args").begin_array();
    for (const auto& s : b.text_args) j.value(s);
    for (double d : b.number_args) j.value(d);
    j.end_array().end_object();
  }
  j.end_array();
  j.key("quit").value(in.device.quit_now);
}

}  // namespace

std::string dump_frame(const DumpInputs& in) {
  World& w = in.world;
  Json j;
  j.begin_object();
  j.key("frame").value(static_cast<double>(w.frame()));
  j.key("room").value(w.room().name);
  j.key("room_frame").value(static_cast<double>(w.room_frame()));
  j.key("view").begin_object();
  j.key("x").value(w.view().x).key("y").value(w.view().y).key("w").value(w.view().w).key("h").value(w.view().h);
  j.end_object();
  j.key("d3d").value(w.draw().mode_3d());
  j.key("globals").begin_object();
  // Without this function the key still appears, with an empty object, unlike timing, whose key is
  // then left out.
  if (in.globals) in.globals(j);
  j.end_object();
  write_instances(j, w);
  write_device(j, in);
  write_texts(j, w.draw(), false);
  if (in.timing) {
    j.key("timing").begin_object();
    in.timing(j);
    j.end_object();
  }
  j.end_object();
  return j.str();
}

}  // namespace lajur::headless
