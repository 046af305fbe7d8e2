// A small streaming JSON writer for the state dump: one object on one line.
#pragma once

#include <string>
#include <string_view>

namespace lajur::headless {

class Json {
 public:
  Json& begin_object();
  Json& end_object();
  Json& begin_array();
  Json& end_array();
  Json& key(std::string_view k);
  Json& value(std::string_view s);
  Json& value(const char* s) { return value(std::string_view(s)); }
  Json& value(double d);
  Json& value(bool b);
  Json& null();
  const std::string& str() const { return out_; }

 private:
  void separate();
  std::string out_;
  bool first_ = true;
  bool after_key_ = false;
};

// Plain decimal: whole numbers without a decimal point, others as short as reads back exactly.
std::string format_number(double d);

}  // namespace lajur::headless
