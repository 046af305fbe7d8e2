/*
 * Walks the roots for song folders, turns each into a SongEntry and sorts the entries into a
 * ScanResult. walk lists the folders, scan_folders takes an entry from the index or has read_song
 * make it through disk_folder, and arrange splits off unreadable songs and repeated charts.
 * scan_with_index wraps the same path with reading and writing the index, which must be written
 * from the full list before arrange thins it out.
 */
#include "library/scan.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "library/index_file.hpp"
#include "library/text.hpp"

namespace lajur::library {

namespace fs = std::filesystem;

namespace {

struct Found {
  fs::path folder;
  std::vector<FileInfo> files;
};

// Passing null for `subfolders` keeps the walk from going deeper. A file whose size or time cannot
// be had is left out of the list.
std::vector<FileInfo> files_of(const fs::path& folder, std::vector<fs::path>* subfolders, bool* listed) {
  std::vector<FileInfo> files;
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  *listed = !ec;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& e = *it;
    std::error_code e1;
    if (e.is_directory(e1)) {
      if (subfolders) subfolders->push_back(e.path());
    } else if (e.is_regular_file(e1)) {
      std::error_code e2, e3;
      const auto size = e.file_size(e2);
      const auto time = e.last_write_time(e3);
      if (!e2 && !e3)
        files.push_back(
            {e.path().filename().string(), size, static_cast<std::int64_t>(time.time_since_epoch().count())});
    }
  }
  // Directory order is not fixed, and fingerprint() depends on the order of the list; unsorted, an
  // unchanged folder could look changed.
  std::sort(files.begin(), files.end(), [](const FileInfo& a, const FileInfo& b) { return a.name < b.name; });
  return files;
}

// Every song folder under the roots; a folder reached twice (a link back up
// the tree, or two roots that overlap) is walked once.
std::vector<Found> walk(const ScanOptions& options, int* skipped) {
  std::vector<Found> found;
  std::set<fs::path> seen;
  std::vector<std::pair<fs::path, int>> todo;
  // The last one pushed is visited first, so roots, and subfolders below, go in backwards to come
  // out in order.
  for (auto it = options.roots.rbegin(); it != options.roots.rend(); ++it) todo.push_back({*it, 0});
  size_t visited = 0;
  while (!todo.empty()) {
    auto [folder, depth] = todo.back();
    todo.pop_back();
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    // The canonical path exposes a link to a folder already seen. The tests run in this order so
    // that only new folders count towards max_folders; past that limit the rest are popped and
    // counted as skipped.
    if (ec || !seen.insert(real).second || ++visited > options.max_folders) {
      ++*skipped;
      continue;
    }
    std::vector<fs::path> subfolders;
    bool listed = false;
    std::vector<FileInfo> files = files_of(folder, depth < options.max_depth ? &subfolders : nullptr, &listed);
    if (!listed) {
      ++*skipped;
      continue;
    }
    if (is_song_folder(files)) found.push_back({folder, std::move(files)});
    std::sort(subfolders.begin(), subfolders.end());
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) todo.push_back({*it, depth + 1});
  }
  return found;
}

bool by_artist_then_title(const SongEntry& a, const SongEntry& b) {
  const std::string la = lower(a.info.artist), lb = lower(b.info.artist);
  if (la != lb) return la < lb;
  const std::string ta = lower(a.info.name), tb = lower(b.info.name);
  if (ta != tb) return ta < tb;
  // The folder settles ties, so songs with equal artist and title keep the same order from scan to
  // scan.
  return a.folder < b.folder;
}

// Sorted, and the same chart found twice kept once (the first in folder order).
void arrange(std::vector<SongEntry> entries, ScanResult* out) {
  std::sort(entries.begin(), entries.end(), [](const SongEntry& a, const SongEntry& b) { return a.folder < b.folder; });
  std::set<std::string> charts;
  for (SongEntry& e : entries) {
    // Unreadable entries are set aside before their hash is looked at, so a copy that cannot be
    // played never hides one that can.
    if (!e.readable()) out->unreadable.push_back(std::move(e));
    else if (!charts.insert(e.chart_hash).second) ++out->duplicates;
    else out->songs.push_back(std::move(e));
  }
  std::sort(out->songs.begin(), out->songs.end(), by_artist_then_title);
}

ScanResult scan_folders(const ScanOptions& options, const std::map<std::string, SongEntry>* cached,
                        std::vector<SongEntry>* all) {
  ScanResult out;
  for (Found& f : walk(options, &out.skipped_folders)) {
    const std::string folder = f.folder.string();
    if (cached) {
      const auto it = cached->find(folder);
      // An entry made without the decoders' word is stale once they can give it.
      if (it != cached->end() && it->second.fingerprint == fingerprint(f.files) &&
          (it->second.audio_checked || !options.audio_check)) {
        // Copied, not moved: scan_with_index still needs the map afterwards.
        all->push_back(it->second);
        ++out.folders_cached;
        continue;
      }
    }
    // Moves the file list out, so the fingerprint comparison above has to come first.
    all->push_back(read_song(disk_folder(f.folder, std::move(f.files)), options.audio_check));
    ++out.folders_read;
  }
  return out;
}

}  // namespace

FolderFiles disk_folder(const fs::path& folder) {
  bool listed = false;
  return disk_folder(folder, files_of(folder, nullptr, &listed));
}

FolderFiles disk_folder(const fs::path& folder, std::vector<FileInfo> files) {
  FolderFiles f;
  f.folder = folder.string();
  f.files = std::move(files);
  // Captures its own copy of the folder path, since the function may outlive the argument.
  f.read = [folder](const std::string& name, size_t limit) -> Parsed<std::string> {
    std::error_code ec;
    const fs::path path = folder / name;
    const auto size = fs::file_size(path, ec);
    if (ec) return Failure{name + " tidak bisa dibaca"};
    // Checked before the buffer is made, so an oversized file costs no memory.
    if (size > limit) return Failure{name + " terlalu besar"};
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    // Also catches a file that could not be opened or has shrunk since its size was taken.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return Failure{name + " tidak bisa dibaca"};
    return bytes;
  };
  return f;
}

ScanResult scan(const ScanOptions& options) {
  std::vector<SongEntry> all;
  ScanResult out = scan_folders(options, nullptr, &all);
  arrange(std::move(all), &out);
  return out;
}

ScanResult scan_with_index(const ScanOptions& options, ini::FileStore& store, const std::string& index_name) {
  std::optional<std::map<std::string, SongEntry>> cached;
  if (const std::optional<std::string> text = store.read(index_name)) cached = read_index(*text);
  std::vector<SongEntry> all;
  ScanResult out = scan_folders(options, cached ? &*cached : nullptr, &all);
  // The sizes catch folders that are gone: with 12 entries in the index and 11 found unchanged,
  // nothing was read, yet the index must be rewritten.
  const bool changed = !cached || out.folders_read > 0 || cached->size() != all.size();
  // Unreadable songs and duplicates are written as well; without them they would be read again on
  // the next scan.
  if (changed) store.write_atomic(index_name, index_text(all));
  arrange(std::move(all), &out);
  return out;
}

}  // namespace lajur::library
