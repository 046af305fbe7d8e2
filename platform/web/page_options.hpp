// The page's address carries the front end's options (?room=menu&autoplay=1).
// They are turned into the command line the other front ends take, for the
// same parser, so an option means the same everywhere; the options that only
// the headless runner has are refused with a message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lajur::web {

// The saved files live here: an IndexedDB-backed folder of the page.
inline constexpr const char* kDataDir = "/data";
// The preloaded package: art, fonts, charts, sound effects.
inline constexpr const char* kAssetDir = "/assets";

struct QueryArgs {
  std::vector<std::string> args;
  std::string error;  // empty when the query is sound
};

// `query` is the address's search part, with or without its '?'.
QueryArgs query_to_args(std::string_view query);

// "%41+b" -> "A b", as browsers encode a query.
std::string decode_query_part(std::string_view part);

}  // namespace lajur::web
