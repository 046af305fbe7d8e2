#include "library/audio_tags.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "library/text.hpp"

namespace lajur::library {

namespace {

unsigned byte(std::string_view b, size_t at) { return static_cast<unsigned char>(b[at]); }

std::uint32_t le32(std::string_view b, size_t at) {
  return byte(b, at) | byte(b, at + 1) << 8 | byte(b, at + 2) << 16 | static_cast<std::uint32_t>(byte(b, at + 3)) << 24;
}
std::uint32_t be_n(std::string_view b, size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | byte(b, at + static_cast<size_t>(i));
  return v;
}
// Seven bits a byte, as ID3v2 writes its sizes.
std::uint32_t syncsafe(std::string_view b, size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 7 | (byte(b, at + static_cast<size_t>(i)) & 0x7F);
  return v;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

void keep_first(std::string* field, std::string_view value) {
  const std::string text(trim(to_utf8(value)));
  if (field->empty()) *field = text;
}

// [SECTION] OGG: Vorbis comments and Opus tags

// The first `count` packets of the file's first logical stream; a packet
// the file cuts short comes as far as it goes.
std::vector<std::string> ogg_packets(std::string_view bytes, size_t count) {
  std::vector<std::string> packets;
  std::string current;
  bool have_serial = false;
  std::uint32_t serial = 0;
  size_t at = 0;
  while (packets.size() < count && at + 27 <= bytes.size() && bytes.substr(at, 4) == "OggS") {
    const size_t segments = byte(bytes, at + 26);
    const size_t body = at + 27 + segments;
    if (body > bytes.size()) break;
    size_t length = 0;
    for (size_t s = 0; s < segments; ++s) length += byte(bytes, at + 27 + s);
    const std::uint32_t page_serial = le32(bytes, at + 14);
    if (!have_serial) have_serial = true, serial = page_serial;
    if (page_serial == serial) {
      size_t from = body;
      for (size_t s = 0; s < segments && packets.size() < count; ++s) {
        const size_t lace = byte(bytes, at + 27 + s);
        if (from >= bytes.size()) break;
        current.append(bytes.substr(from, lace));
        from += lace;
        if (lace < 255) packets.push_back(std::move(current)), current.clear();
      }
    }
    at = body + length;
  }
  if (packets.size() < count && !current.empty()) packets.push_back(std::move(current));
  return packets;
}

// The comment block both codecs share: a vendor string, then "KEY=value" fields.
void read_comments(std::string_view block, AudioTags* tags) {
  if (block.size() < 4) return;
  size_t at = 4 + size_t{le32(block, 0)};
  if (at + 4 > block.size()) return;
  const std::uint32_t fields = le32(block, at);
  at += 4;
  for (std::uint32_t i = 0; i < fields && at + 4 <= block.size(); ++i) {
    const size_t length = le32(block, at);
    at += 4;
    if (length > block.size() - at) return;
    const std::string_view field = block.substr(at, length);
    at += length;
    const size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key = lower(field.substr(0, equals));
    if (key == "title") keep_first(&tags->title, field.substr(equals + 1));
    else if (key == "artist") keep_first(&tags->artist, field.substr(equals + 1));
  }
}

void read_ogg(std::string_view bytes, AudioTags* tags) {
  const std::vector<std::string> packets = ogg_packets(bytes, 2);
  if (packets.size() < 2) return;
  const std::string_view comment = packets[1];
  if (starts_with(packets[0], "\x01vorbis") && starts_with(comment, "\x03vorbis"))
    read_comments(comment.substr(7), tags);
  else if (starts_with(packets[0], "OpusHead") && starts_with(comment, "OpusTags"))
    read_comments(comment.substr(8), tags);
}

// [SECTION] MP3: ID3v2 at the start, ID3v1 at the end

// Undoes the 0xFF 0x00 pairs that keep a tag's bytes from looking like audio.
std::string resynchronised(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    out += data[i];
    if (byte(data, i) == 0xFF && i + 1 < data.size() && data[i + 1] == '\0') ++i;
  }
  return out;
}

// A text frame's first value in UTF-8: its first byte names the encoding
// (Latin-1, UTF-16 with a byte-order mark, UTF-16BE, UTF-8).
std::string frame_text(std::string_view data) {
  if (data.empty()) return {};
  const unsigned encoding = byte(data, 0);
  std::string_view text = data.substr(1);
  if (encoding == 1 || encoding == 2) {
    size_t end = 0;
    while (end + 1 < text.size() && (text[end] != '\0' || text[end + 1] != '\0')) end += 2;
    text = text.substr(0, end);
    return to_utf8(encoding == 2 ? "\xFE\xFF" + std::string(text) : std::string(text));
  }
  return to_utf8(text.substr(0, text.find('\0')));
}

// The title and artist frames of an ID3v2 tag of version 2, 3 or 4, as far as the bytes go.
void read_id3v2(std::string_view bytes, AudioTags* tags) {
  if (!starts_with(bytes, "ID3") || bytes.size() < 10) return;
  const unsigned version = byte(bytes, 3), flags = byte(bytes, 5);
  if (version < 2 || version > 4 || (version == 2 && (flags & 0x40))) return;  // v2.2 compressed
  std::string tag(bytes.substr(10, syncsafe(bytes, 6)));
  if ((flags & 0x80) && version < 4) tag = resynchronised(tag);
  const std::string_view all = tag;
  size_t at = 0;
  if ((flags & 0x40) && all.size() >= 4) at = version == 3 ? 4 + size_t{be_n(all, 0, 4)} : size_t{syncsafe(all, 0)};
  const size_t id_size = version == 2 ? 3 : 4, header = version == 2 ? 6 : 10;
  while (at + header <= all.size() && all[at] != '\0') {
    const std::string_view id = all.substr(at, id_size);
    const size_t size = version == 2   ? be_n(all, at + 3, 3)
                        : version == 3 ? be_n(all, at + 4, 4)
                                       : syncsafe(all, at + 4);
    const unsigned frame_flags = version == 2 ? 0 : be_n(all, at + 8, 2);
    std::string body(all.substr(at + header, size));
    at += header + size;
    std::string* field = id == "TIT2" || id == "TT2"   ? &tags->title
                         : id == "TPE1" || id == "TP1" ? &tags->artist
                                                       : nullptr;
    if (!field) continue;
    if (version == 4) {
      if (frame_flags & 0x000C) continue;  // compressed or encrypted
      if (frame_flags & 0x0002) body = resynchronised(body);
      if ((frame_flags & 0x0001) && body.size() >= 4) body.erase(0, 4);  // its length before unsynchronising
    } else if (version == 3) {
      if (frame_flags & 0x00C0) continue;
      if ((frame_flags & 0x0020) && !body.empty()) body.erase(0, 1);  // a group's number
    }
    keep_first(field, frame_text(body));
  }
}

// 128 bytes at the very end: "TAG", then title and artist, 30 bytes each.
void read_id3v1(std::string_view bytes, AudioTags* tags) {
  if (bytes.size() < 128) return;
  const std::string_view tag = bytes.substr(bytes.size() - 128);
  if (!starts_with(tag, "TAG")) return;
  auto field = [&](size_t at) {
    const std::string_view f = tag.substr(at, 30);
    return f.substr(0, f.find('\0'));
  };
  keep_first(&tags->title, field(3));
  keep_first(&tags->artist, field(33));
}

}  // namespace

AudioTags read_audio_tags(std::string_view bytes) {
  AudioTags tags;
  if (starts_with(bytes, "OggS")) {
    read_ogg(bytes, &tags);
  } else {
    read_id3v2(bytes, &tags);
    read_id3v1(bytes, &tags);
  }
  return tags;
}

AudioTags tags_from_name(std::string_view file_name) {
  const size_t slash = file_name.find_last_of("/\\");
  if (slash != std::string_view::npos) file_name.remove_prefix(slash + 1);
  const size_t dot = file_name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) file_name = file_name.substr(0, dot);
  std::string name = to_utf8(file_name);
  for (char& c : name)
    if (c == '_') c = ' ';
  AudioTags tags;
  const size_t dash = name.find(" - ");
  if (dash != std::string::npos && dash > 0 && dash + 3 < name.size()) {
    tags.artist = std::string(trim(std::string_view(name).substr(0, dash)));
    tags.title = std::string(trim(std::string_view(name).substr(dash + 3)));
  } else {
    tags.title = std::string(trim(name));
  }
  return tags;
}

AudioTags song_tags(std::string_view bytes, std::string_view file_name) {
  AudioTags tags = read_audio_tags(bytes);
  if (tags.title.empty() || tags.artist.empty()) {
    const AudioTags named = tags_from_name(file_name);
    // An artist named by the file goes with its title, not with a tagged one.
    if (tags.title.empty()) tags.title = named.title;
    if (tags.artist.empty() && tags.title == named.title) tags.artist = named.artist;
  }
  return tags;
}

}  // namespace lajur::library
