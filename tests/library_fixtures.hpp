// Small song files made by hand for the library's tests: a Standard MIDI File
// writer that spells every byte (so tests can also break them), and song
// folders on disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lajur::test {

inline std::string vlq(std::uint32_t v) {
  std::string out(1, static_cast<char>(v & 0x7F));
  while (v >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (v & 0x7F)));
  return out;
}

inline std::string be(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// One event of a track: its absolute tick and its bytes after the delta time.
struct MidiEvent {
  std::uint32_t tick;
  std::string bytes;
};

inline MidiEvent note_on(std::uint32_t tick, int note, int velocity = 100, int channel = 0) {
  return {tick, std::string{static_cast<char>(0x90 | channel), static_cast<char>(note), static_cast<char>(velocity)}};
}
inline MidiEvent note_off(std::uint32_t tick, int note, int channel = 0) {
  return {tick, std::string{static_cast<char>(0x80 | channel), static_cast<char>(note), 64}};
}
inline MidiEvent meta(std::uint32_t tick, int type, const std::string& data) {
  return {tick, std::string{'\xFF', static_cast<char>(type)} + vlq(static_cast<std::uint32_t>(data.size())) + data};
}
inline MidiEvent track_name(const std::string& name) { return meta(0, 0x03, name); }
inline MidiEvent tempo(std::uint32_t tick, std::uint32_t us_per_quarter) {
  return meta(tick, 0x51, be(us_per_quarter, 3));
}

inline std::vector<MidiEvent> in_order(std::vector<MidiEvent> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
  return events;
}

inline std::vector<MidiEvent> operator+(std::vector<MidiEvent> a, const std::vector<MidiEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The events in order of tick (as given), delta-timed, closed by End of Track.
inline std::string track_chunk(const std::vector<MidiEvent>& events, bool end_of_track = true) {
  std::string body;
  std::uint32_t at = 0;
  for (const MidiEvent& e : events) {
    body += vlq(e.tick - at) + e.bytes;
    at = e.tick;
  }
  if (end_of_track) body += vlq(0) + "\xFF\x2F" + vlq(0);
  return "MTrk" + be(static_cast<std::uint32_t>(body.size()), 4) + body;
}

inline std::string smf(int format, int division, const std::vector<std::string>& chunks) {
  std::string out =
      "MThd" + be(6, 4) + be(format, 2) + be(static_cast<std::uint32_t>(chunks.size()), 2) + be(division, 2);
  for (const std::string& c : chunks) out += c;
  return out;
}

// A note of the guitar part: difficulty 0 to 3, fret 0 to 4, held for `length` ticks.
inline std::vector<MidiEvent> guitar_note(std::uint32_t tick, int difficulty, int fret, std::uint32_t length) {
  const int number = 60 + 12 * difficulty + fret;
  return {note_on(tick, number), note_off(tick + length, number)};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace lajur::test
