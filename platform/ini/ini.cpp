#include "platform/ini/ini.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <system_error>
#include <utility>

namespace lajur::ini {

namespace fs = std::filesystem;

namespace {

// [SECTION] Text helpers

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && is_blank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool is_quoted(std::string_view text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

std::string_view unquote(std::string_view text) { return is_quoted(text) ? text.substr(1, text.size() - 2) : text; }

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool has_surrounding_blank(std::string_view text) {
  return !text.empty() && (is_blank(text.front()) || is_blank(text.back()));
}

// Values that the parser would trim or unquote go out in quotes, so they read back whole.
bool needs_quotes(std::string_view value) { return has_surrounding_blank(value) || is_quoted(value); }

// Splits text at LF, CR or CRLF (which gives an empty line, skipped anyway).
// It remembers the next CR and the next LF, so each is searched for once
// over the whole text however long its lines are.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text), next_cr_(text.find('\r')), next_lf_(text.find('\n')) {}

  bool next(std::string_view* line) {
    if (at_ >= text_.size()) return false;
    if (next_cr_ < at_) next_cr_ = text_.find('\r', at_);
    if (next_lf_ < at_) next_lf_ = text_.find('\n', at_);
    const size_t end = std::min(next_cr_, next_lf_);
    *line = text_.substr(at_, end - at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  size_t next_cr_;
  size_t next_lf_;
};

// [SECTION] Disk helpers

bool write_all(int fd, std::string_view contents) {
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The temporary files of a target start so; the process that made one follows.
std::string temporary_prefix(const fs::path& target) { return target.filename().string() + ".tmp."; }

// Writes `contents` to a new file beside `target`, named for this write
// alone, and waits until it is on the storage. Gives the file's path, or
// an empty path when it could not be written (and then leaves nothing).
fs::path write_temporary(const fs::path& target, std::string_view contents) {
  std::string name =
      (target.parent_path() / temporary_prefix(target)).string() + std::to_string(::getpid()) + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return {};
  // mkstemp makes it private to its owner; a save is as readable as any other file.
  bool written = ::fchmod(fd, 0644) == 0 && write_all(fd, contents) && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  if (written) return name;
  ::unlink(name.c_str());
  return {};
}

// What a write of this process, or of one that is gone, left behind when it
// stopped before its rename. Another living process's may still be renamed.
void remove_stale_temporaries(const fs::path& target) {
  const std::string prefix = temporary_prefix(target);
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    const bool gone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    std::error_code ignored;
    if (pid == ::getpid() || gone) fs::remove(it->path(), ignored);
  }
}

// A rename is only durable once its folder is flushed too. Best effort: some
// file systems (the web's) cannot open a folder, and the file is whole either way.
void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// [SECTION] DiskFileStore

DiskFileStore::DiskFileStore(fs::path root) : root_(std::move(root)) {}

fs::path DiskFileStore::resolve(const std::string& name) const {
  fs::path path(name);
  return path.is_absolute() ? path : root_ / path;
}

namespace {

// Reads a regular file whole, up to `max_bytes`; `path` names it in no message.
Stored load_file(const fs::path& path, size_t max_bytes) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A folder on the way that cannot be searched is an error; a name that is not there is none.
  if (ec && ec != std::errc::no_such_file_or_directory) return {Stored::State::Unreadable, {}};
  if (!fs::exists(status)) return {};
  if (!fs::is_regular_file(status)) return {Stored::State::Unreadable, {}};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? Stored::State::Missing : Stored::State::Unreadable, {}};
  Stored stored{Stored::State::Read, {}};
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      stored = {Stored::State::Unreadable, {}};
      break;
    }
    if (n == 0) break;
    if (stored.text.size() + static_cast<size_t>(n) > max_bytes) {
      stored = {Stored::State::TooLarge, {}};
      break;
    }
    stored.text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return stored;
}

}  // namespace

Parsed<std::string> read_whole_file(const std::string& path) {
  Stored stored = load_file(path, kAnySize);
  if (stored.state != Stored::State::Read) return Failure{path + ": cannot be read"};
  return std::move(stored.text);
}

std::optional<std::string> FileStore::read(const std::string& name) {
  Stored stored = load(name, kAnySize);
  if (stored.state != Stored::State::Read) return std::nullopt;
  return std::move(stored.text);
}

Stored DiskFileStore::load(const std::string& name, size_t max_bytes) {
  if (name.empty()) return {};
  return load_file(resolve(name), max_bytes);
}

bool DiskFileStore::exists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(resolve(name), ec);
}

bool DiskFileStore::write_atomic(const std::string& name, std::string_view contents) {
  const fs::path target = resolve(name);
  if (name.empty() || !target.has_filename()) return false;
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  const fs::path temp = write_temporary(target, contents);
  if (temp.empty()) return false;
  if (fail_before_rename) return false;
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  sync_folder(target.parent_path());
  remove_stale_temporaries(target);
  if (on_written) on_written(name);
  return true;
}

// [SECTION] Document

Document Document::parse(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  Document doc;
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t current = kNone;  // no section yet, or after a broken section line
  Lines lines(text);
  for (std::string_view raw; lines.next(&raw);) {
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      current = close == std::string_view::npos ? kNone : doc.section_at(trim(line.substr(1, close - 1)));
      continue;
    }
    if (current == kNone) continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    if (key.empty()) continue;
    put(doc.sections_[current], key, unquote(trim(line.substr(equals + 1))));
  }
  return doc;
}

std::string Document::serialize() const {
  std::string out;
  for (const Section& section : sections_) {
    if (!out.empty()) out += '\n';
    out += '[';
    out += section.name;
    out += "]\n";
    for (const Entry& entry : section.entries) {
      out += entry.key;
      out += '=';
      if (needs_quotes(entry.value)) {
        out += '"';
        out += entry.value;
        out += '"';
      } else {
        out += entry.value;
      }
      out += '\n';
    }
  }
  return out;
}

const std::string* Document::get(std::string_view section, std::string_view key) const {
  const auto s = section_index_.find(section);
  return s == section_index_.end() ? nullptr : get(s->second, key);
}

const std::string* Document::get(size_t at, std::string_view key) const {
  const size_t k = key_at(sections_[at], key);
  return k == kNoKey ? nullptr : &sections_[at].entries[k].value;
}

size_t Document::key_at(const Section& section, std::string_view key) {
  if (section.key_index.empty()) {
    for (size_t i = 0; i < section.entries.size(); ++i)
      if (section.entries[i].key == key) return i;
    return kNoKey;
  }
  const auto k = section.key_index.find(key);
  return k == section.key_index.end() ? kNoKey : k->second;
}

bool Document::set(std::string_view section, std::string_view key, std::string_view value) {
  if (!storable_section(section) || !storable_key(key) || !storable_value(value)) return false;
  put(sections_[section_at(section)], key, value);
  return true;
}

bool Document::has_section(std::string_view section) const { return section_index_.count(section) > 0; }

std::vector<std::string> Document::section_names() const {
  std::vector<std::string> names;
  for (const Section& section : sections_) names.push_back(section.name);
  return names;
}

Parsed<double> Document::number(std::string_view section, std::string_view key, double fallback) const {
  const auto s = section_index_.find(section);
  return s == section_index_.end() ? Parsed<double>(fallback) : number(s->second, key, fallback);
}

Parsed<double> Document::number(size_t at, std::string_view key, double fallback) const {
  const std::string* value = get(at, key);
  if (!value) return fallback;
  if (const std::optional<double> n = parse_real(*value)) return *n;
  return Failure{sections_[at].name + ": " + std::string(key) + " is not a number ('" + *value + "')"};
}

bool Document::storable_section(std::string_view name) {
  return !has_line_break(name) && !has_surrounding_blank(name) && name.find(']') == std::string_view::npos;
}

bool Document::storable_key(std::string_view key) {
  if (key.empty() || has_line_break(key) || has_surrounding_blank(key)) return false;
  if (key.front() == '[' || key.front() == ';' || key.front() == '#') return false;
  return key.find('=') == std::string_view::npos;
}

bool Document::storable_value(std::string_view value) { return !has_line_break(value); }

size_t Document::section_at(std::string_view name) {
  const auto found = section_index_.find(name);
  if (found != section_index_.end()) return found->second;
  sections_.push_back(Section{std::string(name), {}, {}});
  section_index_.emplace(std::string(name), sections_.size() - 1);
  return sections_.size() - 1;
}

void Document::put(Section& section, std::string_view key, std::string_view value) {
  if (const size_t found = key_at(section, key); found != kNoKey) {
    section.entries[found].value = std::string(value);
    return;
  }
  section.entries.push_back(Entry{std::string(key), std::string(value)});
  if (!section.key_index.empty()) {
    section.key_index.emplace(std::string(key), section.entries.size() - 1);
  } else if (section.entries.size() > kWalkedKeys) {
    for (size_t i = 0; i < section.entries.size(); ++i) section.key_index.emplace(section.entries[i].key, i);
  }
}

// [SECTION] Numbers

std::string format_real(double value) {
  char text[64];
  // Beyond 1e18 the plain form is a long row of digits; %g says the same shorter.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18) {
    std::snprintf(text, sizeof text, "%.0f", value == 0.0 ? 0.0 : value);  // no "-0"
    return text;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    const double back = std::strtod(text, nullptr);
    if (back == value || (std::isnan(back) && std::isnan(value))) break;
  }
  return text;
}

// strtod follows the C locale, which the game never changes, so '.' is the decimal point.
std::optional<double> parse_real(std::string_view text) {
  const std::string trimmed(trim(text));
  if (trimmed.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  // The whole text must be the number ("12abc" is not one; a NUL inside stops strtod short).
  if (end != trimmed.c_str() + trimmed.size()) return std::nullopt;
  // nan would break every comparison made with it, and an infinity every sum.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// [SECTION] Service

Service::Service(FileStore& store) : store_(store) {}

Service::~Service() { close(); }

void Service::open(const std::string& name, size_t max_bytes) {
  close();
  const Stored stored = store_.load(name, max_bytes);
  doc_ = stored.state == Stored::State::Read ? Document::parse(stored.text) : Document();
  found_ = stored.state;
  name_ = name;
  open_ = true;
  dirty_ = false;
}

void Service::close() {
  if (!open_) return;
  // Saves are never retried or reported to the player; the old file stays whole.
  const bool readable = found_ == Stored::State::Missing || found_ == Stored::State::Read;
  // What could not be read would be lost by the write: its other sections, an old score.
  if (dirty_ && !readable) std::cerr << "ini: " << name_ << " is there but cannot be read; left as it is\n";
  else if (dirty_ && !store_.write_atomic(name_, doc_.serialize()))
    std::cerr << "ini: could not write " << name_ << '\n';
  doc_ = Document();
  name_.clear();
  found_ = Stored::State::Missing;
  open_ = false;
  dirty_ = false;
}

std::string Service::read_string(std::string_view section, std::string_view key, std::string_view fallback) const {
  const std::string* value = open_ ? doc_.get(section, key) : nullptr;
  return value ? *value : std::string(fallback);
}

double Service::read_real(std::string_view section, std::string_view key, double fallback) const {
  const std::string* value = open_ ? doc_.get(section, key) : nullptr;
  if (!value) return fallback;
  return parse_real(*value).value_or(0.0);
}

void Service::write_string(std::string_view section, std::string_view key, std::string_view value) {
  if (!open_) {
    std::cerr << "ini: write of [" << section << "] " << key << " with no file open, dropped\n";
    return;
  }
  if (!doc_.set(section, key, value)) {
    std::cerr << "ini: [" << section << "] " << key << " cannot be stored in " << name_ << ", dropped\n";
    return;
  }
  dirty_ = true;
}

void Service::write_real(std::string_view section, std::string_view key, double value) {
  write_string(section, key, format_real(value));
}

void Service::replace(Document doc) {
  if (!open_) {
    std::cerr << "ini: a whole file written with no file open, dropped\n";
    return;
  }
  doc_ = std::move(doc);
  dirty_ = true;
}

bool Service::section_exists(std::string_view section) const { return open_ && doc_.has_section(section); }

bool Service::file_exists(const std::string& name) const { return store_.exists(name); }

}  // namespace lajur::ini
