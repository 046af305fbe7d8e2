// The page's address read as the web front end reads it (its options, then
// the command-line parser): values never become options of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.hpp"
#include "platform/web/page_options.hpp"

namespace lajur {
namespace {

// Runs both readers in turn: the query becomes arguments, then the arguments become options. An
// error from the first step returns at once with default options, so a refused query never reaches
// the option parser.
app::ParseResult page_options(const std::string& query) {
  const web::QueryArgs q = web::query_to_args(query);
  if (!q.error.empty()) return {{}, q.error};
  std::vector<std::string> args = q.args;
  args.push_back("--data-dir");
  args.push_back(web::kDataDir);
  return app::parse_options(args);
}

TEST(PageAddress, AValueThatLooksLikeAnOptionIsRefused) {
  struct Case {
    const char* query;
    const char* error;
  };
  const Case cases[] = {
      {"?record=--headless", "the value of 'record' cannot start with '-' ('--headless')"},
      {"?record=--help", "the value of 'record' cannot start with '-' ('--help')"},
      {"?record=--script", "the value of 'record' cannot start with '-' ('--script')"},
      {"?record=%2D%2Dheadless", "the value of 'record' cannot start with '-' ('--headless')"},
      {"?room=--data-dir", "the value of 'room' cannot start with '-' ('--data-dir')"},
      {"?slow-draw=-5", "the value of 'slow-draw' cannot start with '-' ('-5')"},
  };
  for (const Case& c : cases) {
    const app::ParseResult r = page_options(c.query);
    EXPECT_EQ(r.error, c.error) << c.query;
    // The error alone is not enough: a value that had been taken as an option would show up here
    // as a set flag or a script path.
    EXPECT_FALSE(r.options.headless || r.options.help || !r.options.script.empty()) << c.query;
  }
}

TEST(PageAddress, WhatAPageMayAskForStillReadsAsBefore) {
  const app::ParseResult record = page_options("?record=satu_nusa&autoplay=1");
  ASSERT_EQ(record.error, "");
  EXPECT_EQ(record.options.record, "satu_nusa");
  EXPECT_TRUE(record.options.autoplay);
  EXPECT_EQ(record.options.data_dir, web::kDataDir);
  // A key without '=' still sets the record option, and 'a-b' shows that a dash is refused only at
  // the start of a value.
  const app::ParseResult plain = page_options("?record&room=a-b");
  ASSERT_EQ(plain.error, "");
  EXPECT_TRUE(plain.options.record.has_value());
  EXPECT_EQ(plain.options.room, "a-b");
}

}  // namespace
}  // namespace lajur
