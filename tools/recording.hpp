// The recording room, where a chart author lays tap notes by playing along
// with a song's music: the rig without its mover and miss line, the transport
// controller `percobaan_2`, the note-laying controller `control_percobaan`,
// the play overlay and, on request, the prototype frets. What was laid is
// kept in a list that key P saves as the song's chart in the data folder.
#pragma once

#include <string>
#include <string_view>

#include "platform/engine/kind.hpp"

namespace lajur::tools {

inline constexpr std::string_view kRecordingRoom = "room_rekam";
inline constexpr std::string_view kDefaultRecordingMusic = "rock_bagimu_negri";

// Registers every kind and the room set-up of the recording tools. Call it
// after the rig, the hit rules and the hit effects are registered.
void register_tools(Registry& r);

// Chooses the song music the recording room records against. Returns an
// empty text, or what is wrong when `music` is no playable song's music.
std::string set_recording_music(std::string_view music);
const std::string& recording_music();
// Whether the recording room places the prototype frets.
void set_prototype_frets(bool on);
bool prototype_frets();

}  // namespace lajur::tools
