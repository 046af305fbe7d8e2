// The INI service on any bytes: a document reads back as it was written, and
// every number the service reads is a finite one.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ini/ini.hpp"

namespace {

// The bytes as the one file of a store that writes to memory.
class MemoryStore final : public lajur::ini::FileStore {
 public:
  explicit MemoryStore(std::string text) : text_(std::move(text)) {}
  lajur::ini::Stored load(const std::string&, size_t max_bytes) override {
    if (text_.size() > max_bytes) return {lajur::ini::Stored::State::TooLarge, {}};
    return {lajur::ini::Stored::State::Read, text_};
  }
  bool exists(const std::string&) override { return true; }
  bool write_atomic(const std::string&, std::string_view contents) override {
    text_ = contents;
    return true;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace lajur::ini;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Document doc = Document::parse(bytes);
  const std::string written = doc.serialize();
  if (Document::parse(written).serialize() != written) std::abort();

  MemoryStore store(bytes);
  Service service(store);
  service.open("setting.ini", size > 0 ? size : kAnySize);
  for (const std::string& section : doc.section_names()) {
    if (!service.section_exists(section)) std::abort();
    for (const std::string_view key : {"global.suara", "score1", "X", "Y", "name"}) {
      if (!std::isfinite(service.read_real(section, key, 0))) std::abort();
      const std::string text = service.read_string(section, key, "");
      if (const auto n = parse_real(text); n && !std::isfinite(*n)) std::abort();
    }
  }
  service.write_real("tes", "score1", 70);
  service.write_string("save1", "global.suara", "true");
  service.close();
  const Document after = Document::parse(store.text());
  if (!after.get("tes", "score1") || *after.get("tes", "score1") != "70") std::abort();
  return 0;
}
