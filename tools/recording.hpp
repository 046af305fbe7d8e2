// The recording room, where a chart author lays tap notes by playing along
// with a song's music: the rig without its mover and miss line, the transport
// controller `percobaan_2`, the note-laying controller `control_percobaan`,
// the play overlay and, on request, the prototype frets. What was laid is
// kept in a list that key P saves as the song's chart in the data folder.
#pragma once

#include <string>
#include <string_view>

#include "core/run_options.hpp"
#include "platform/engine/kind.hpp"

namespace lajur {
class World;
}

namespace lajur::tools {

inline constexpr std::string_view kRecordingRoom = "room_rekam";
inline constexpr std::string_view kDefaultRecordingMusic = core::kDefaultRecordingMusic;

// Registers every kind and the room set-up of the recording tools. Call it
// after the rig, the hit rules and the hit effects are registered.
void register_tools(Registry& r);

// What is wrong with recording against `music`, empty when it is a playable song's music.
std::string recording_music_problem(std::string_view music);
// The music this run's recording room records against.
const std::string& recording_music(World& w);

}  // namespace lajur::tools
