// The title and artist of a song known only by its audio: the tags its file
// carries (Vorbis comments in OGG Vorbis and Opus, ID3v2 or else ID3v1 in
// MP3), else its file's name ("Artist - Title.mp3", or the title alone).
#pragma once

#include <string>
#include <string_view>

namespace lajur::library {

struct AudioTags {
  std::string title, artist;  // UTF-8; empty when the file does not say
};

// What the file's bytes say; a file cut short gives what came before the cut.
AudioTags read_audio_tags(std::string_view bytes);
// From a file's name, its extension dropped.
AudioTags tags_from_name(std::string_view file_name);
// The tags, each one missing taken from the name.
AudioTags song_tags(std::string_view bytes, std::string_view file_name);

}  // namespace lajur::library
