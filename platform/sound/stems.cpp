/*
 * Recognises stem roles and picks at most one file per role from a song folder. The scan keeps the
 * best candidate for each role in two arrays indexed like kStemRoles, so the result follows that
 * order and not the directory's.
 */
#include "platform/sound/stems.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace lajur {

namespace {

std::string lower(std::string s) {
  // std::tolower is undefined for negative values, which a plain char may hold, hence the unsigned
  // char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool is_stem_role(std::string_view role) {
  return std::find(kStemRoles.begin(), kStemRoles.end(), role) != kStemRoles.end();
}

std::vector<Stem> stems_in_folder(const std::string& folder, const std::vector<std::string_view>& extensions) {
  namespace fs = std::filesystem;
  // Per role, the file found and how far down the extensions' list it was.
  std::array<std::string, kStemRoles.size()> file;
  std::array<size_t, kStemRoles.size()> rank;
  // One past the last real preference, so the first file found for a role beats it.
  rank.fill(extensions.size());
  std::error_code error;
  // A folder that cannot be opened sets error and the loop never runs; a failed step ends it with
  // what was found so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const fs::path& path = it->path();
    const std::string extension = lower(path.extension().string());
    // Only the file's extension is lowered, so the entries of extensions must be lower case and
    // carry their dot.
    const auto wanted = std::find(extensions.begin(), extensions.end(), extension);
    const auto role = std::find(kStemRoles.begin(), kStemRoles.end(), lower(path.stem().string()));
    if (wanted == extensions.end() || role == kStemRoles.end()) continue;
    const auto r = static_cast<size_t>(role - kStemRoles.begin());
    // With {".ogg", ".opus"}, guitar.opus has preference 1 and gives way to Guitar.OGG with 0.
    const auto preference = static_cast<size_t>(wanted - extensions.begin());
    // Directory order is no order: of two spellings of one file, the smaller name wins.
    if (preference < rank[r] || (preference == rank[r] && path.string() < file[r])) {
      rank[r] = preference;
      file[r] = path.string();
    }
  }
  std::vector<Stem> stems;
  for (size_t r = 0; r < kStemRoles.size(); ++r)
    if (!file[r].empty()) stems.push_back({std::string(kStemRoles[r]), file[r]});
  return stems;
}

}  // namespace lajur
