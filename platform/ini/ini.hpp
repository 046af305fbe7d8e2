// The INI service: how the game keeps its saved files (settings, high scores,
// unlock flags) and reads its chart and room files. A handler opens one file,
// reads or writes keys as text or numbers, and closes it; closing writes the
// file atomically, so a crash never leaves a half-written save.
//
// Reading is tolerant and never fails: a missing file reads as empty, and
// lines that make no sense are skipped. The rules, in one place:
// - Lines end in LF, CRLF or a lone CR; a UTF-8 byte-order mark is ignored.
// - Names and values are trimmed of spaces and tabs; a line starting with ';'
//   or '#' is a comment. There are no comments after a value ("a=1 ;x" reads
//   as "1 ;x").
// - "[name]" starts a section (anything after the ']' is ignored). A line
//   starting with '[' but without ']' is broken: it and the keys after it, up
//   to the next good section line, are skipped, so they cannot spill into the
//   section before.
// - "key=value" splits at the first '=', so values may hold '='. A value in
//   one pair of double quotes loses that pair.
// - Keys before the first section and lines without '=' are skipped.
// - A section that appears twice is one section: the later lines add keys to
//   it. A key that appears twice keeps the later value (and the place of the
//   first), wherever the repeat is.
// - Names compare case-sensitively.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini/parsed.hpp"

namespace lajur::ini {

// What a read found at a name.
struct Stored {
  enum class State {
    Missing,     // nothing there
    Read,        // the whole file is in `text`
    Unreadable,  // something is there that cannot be read: no permission, a folder, a read error
    TooLarge,    // a file longer than the reader allows
  };
  State state = State::Missing;
  std::string text;
};

inline constexpr size_t kAnySize = static_cast<size_t>(-1);

// Where files live. Relative names are resolved against a root folder (the data folder).
class FileStore {
 public:
  virtual ~FileStore() = default;
  // The file, if it is there, can be read and is at most `max_bytes` long.
  virtual Stored load(const std::string& name, size_t max_bytes) = 0;
  // The whole file; nullopt if it is missing or cannot be read.
  std::optional<std::string> read(const std::string& name);
  virtual bool exists(const std::string& name) = 0;
  // Replace the file atomically: write a temporary file beside it, flush (fsync), rename over.
  // Returns false on failure and then leaves the old file whole.
  virtual bool write_atomic(const std::string& name, std::string_view contents) = 0;
};

// Files on disk under a root folder (created on first write, with parent folders such as charts/).
// Absolute names are used as they are (asset files); relative names go under the root.
// The temporary file of a write is the target's name, ".tmp.", the process
// id and a part unique to that write, in the same folder, so two processes
// sharing a data folder never write into each other's temporary file. A
// write that stopped before its rename leaves it behind, nothing ever reads
// it, and the next write of the same file removes it once its process is gone.
class DiskFileStore final : public FileStore {
 public:
  explicit DiskFileStore(std::filesystem::path root);

  Stored load(const std::string& name, size_t max_bytes) override;
  bool exists(const std::string& name) override;  // a regular file; a folder of that name is not one
  bool write_atomic(const std::string& name, std::string_view contents) override;

  const std::filesystem::path& root() const { return root_; }
  // The path on disk that a name stands for.
  std::filesystem::path resolve(const std::string& name) const;

  // Called with the relative name after every successful write (the web build syncs storage here,
  // the headless runner records it for its dump).
  std::function<void(const std::string& name)> on_written;
  // Test hook that simulates a crash: when set, write_atomic writes and flushes the temporary file
  // and then stops before the rename, returning false (as if the process were killed there).
  bool fail_before_rename = false;

 private:
  std::filesystem::path root_;
};

// A parsed INI document that keeps sections and keys in file order.
class Document {
 public:
  static Document parse(std::string_view text);
  // "[section]" lines and "key=value" lines with LF ends, a blank line between
  // sections. A value that trimming or quote stripping would change is
  // written in quotes, so every value reads back as it was set.
  std::string serialize() const;

  // nullptr when the section or the key is missing.
  const std::string* get(std::string_view section, std::string_view key) const;
  // Adds the section and the key if they are new, at the end. False (and
  // nothing changes) when the names or the value cannot be stored in an INI
  // file (see the storable_* checks).
  bool set(std::string_view section, std::string_view key, std::string_view value);
  bool has_section(std::string_view section) const;
  bool empty() const { return sections_.empty(); }
  // Every section's name, in file order (a repeated section once).
  std::vector<std::string> section_names() const;
  // The number a key holds, `fallback` when the key is missing; fails when
  // the value is not a number, naming the section and the key.
  Parsed<double> number(std::string_view section, std::string_view key, double fallback) const;

  // The sections by their place in file order, for readers that walk them
  // all once rather than look each up by name.
  size_t section_count() const { return sections_.size(); }
  const std::string& section_name(size_t at) const { return sections_[at].name; }
  const std::string* get(size_t at, std::string_view key) const;
  Parsed<double> number(size_t at, std::string_view key, double fallback) const;

  // A name reads back as written unless it has a line break or surrounding
  // spaces; a key also must not be empty, hold '=' or start like a comment or
  // a section; a section name must not hold ']'.
  static bool storable_section(std::string_view name);
  static bool storable_key(std::string_view key);
  static bool storable_value(std::string_view value);  // no line breaks

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  // Keys are found by walking a short section; a long one gets an index.
  static constexpr size_t kWalkedKeys = 8;
  struct Section {
    std::string name;
    std::vector<Entry> entries;
    std::map<std::string, size_t, std::less<>> key_index;  // only past kWalkedKeys entries
  };
  static constexpr size_t kNoKey = static_cast<size_t>(-1);
  static size_t key_at(const Section& section, std::string_view key);  // kNoKey when missing

  // The index of the section, added at the end if it is new.
  size_t section_at(std::string_view name);
  static void put(Section& section, std::string_view key, std::string_view value);

  std::vector<Section> sections_;
  std::map<std::string, size_t, std::less<>> section_index_;
};

// The service the game calls. One file open at a time; open/read/write/close within one handler.
// Reads without an open file give the fallback; writes without one are dropped.
class Service {
 public:
  explicit Service(FileStore& store);
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  ~Service();  // closes (and so writes) a file left open

  // A missing file reads as empty; opening another file closes the first.
  // A file that is there but cannot be read (or is longer than `max_bytes`)
  // reads as empty too, and is left alone: close() does not replace it.
  void open(const std::string& name, size_t max_bytes = kAnySize);
  void close();  // writes the file (atomically) if anything was written since open
  // What open() found.
  Stored::State found() const { return found_; }

  std::string read_string(std::string_view section, std::string_view key, std::string_view fallback) const;
  // A value that is not a number (after trimming spaces) reads as 0, not as
  // the fallback: the fallback is for a missing key only. The game only ever
  // writes numbers, so such a value was written by hand. nan and the
  // infinities are not numbers here.
  double read_real(std::string_view section, std::string_view key, double fallback) const;
  // A write whose names or value cannot be stored is dropped with a message on stderr.
  void write_string(std::string_view section, std::string_view key, std::string_view value);
  // Whole numbers without a decimal point ("70"), others in the fewest digits
  // that read back as the same double.
  void write_real(std::string_view section, std::string_view key, double value);

  bool section_exists(std::string_view section) const;
  // The open file as read, with the writes since (empty when none is open).
  const Document& document() const { return doc_; }
  // Everything in the open file becomes `doc`, written at close; dropped with no file open.
  void replace(Document doc);
  bool file_exists(const std::string& name) const;  // independent of the open file (on disk, not pending writes)
  bool is_open() const { return open_; }

 private:
  FileStore& store_;
  Document doc_;
  std::string name_;
  Stored::State found_ = Stored::State::Missing;
  bool open_ = false;
  bool dirty_ = false;
};

// The text that write_real stores, and the number read_real finds in a text
// (nullopt when the trimmed text is not a finite number: whatever comes from
// outside, nan and the infinities are not numbers to the game).
std::string format_real(double value);
// The whole file at `path` (a manifest, a script); fails naming the path when it cannot be read.
Parsed<std::string> read_whole_file(const std::string& path);
std::optional<double> parse_real(std::string_view text);

}  // namespace lajur::ini
