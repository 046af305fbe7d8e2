// Finding the player's songs: every song folder under the given roots, at
// any depth, read into entries; symlink loops and folders that cannot be
// listed are skipped. The same song found twice (the same chart bytes) is
// kept once. With an index file the scan reads again only the folders whose
// files changed since the index was written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "library/song_folder.hpp"
#include "platform/ini/ini.hpp"

namespace lajur::library {

struct ScanOptions {
  std::vector<std::filesystem::path> roots;
  AudioCheck audio_check;  // empty: stems are found by name only
  // Deeper than any real collection; a bound so that no tree can hang the scan.
  int max_depth = 24;
  size_t max_folders = 200000;
};

struct ScanResult {
  std::vector<SongEntry> songs;       // readable, one per chart, by artist then title
  std::vector<SongEntry> unreadable;  // with their reasons, by folder
  int duplicates = 0;                 // readable folders whose chart another folder already has
  int skipped_folders = 0;            // could not be listed, or already seen through a link
  int folders_read = 0;               // song folders whose files were read
  int folders_cached = 0;             // song folders taken from the index unchanged
};

// A folder on disk as the folder reader sees it: its regular files, by name.
FolderFiles disk_folder(const std::filesystem::path& folder);
FolderFiles disk_folder(const std::filesystem::path& folder, std::vector<FileInfo> files);

ScanResult scan(const ScanOptions& options);

// The index file of ours in the data folder.
inline constexpr const char* kIndexFile = "lagu_saya.ini";

// As scan(), reusing the index's entries of unchanged folders; writes the
// index anew (atomically, through the store) when anything changed or it
// could not be read.
ScanResult scan_with_index(const ScanOptions& options, ini::FileStore& store,
                           const std::string& index_name = kIndexFile);

}  // namespace lajur::library
