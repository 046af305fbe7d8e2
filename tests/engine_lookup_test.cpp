// Finding instances by kind: each, each_in, first, count, meeting and
// sleep_all keep per-kind lists, so they must agree with a plain scan of
// every instance through creations, deaths, kind changes, sleep and wake,
// and meet instances in creation order while the walk itself changes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/headless_game.hpp"
#include "tests/test_support.hpp"

namespace lajur {
namespace {

class KindLookup : public ::testing::Test {
 protected:
  Registry kinds;
  RoomSet rooms;
  test::TempDir dir;
  std::unique_ptr<app::HeadlessGame> game;

  // A family of three, a kind of its own, and filler that outnumbers them.
  void SetUp() override {
    kinds.add({.name = "fam"});
    for (const char* name : {"a", "b", "c"}) kinds.add({.name = name, .parent = "fam", .box = Box{-2, -2, 2, 2}});
    kinds.add({.name = "d", .box = Box{-2, -2, 2, 2}});
    kinds.add({.name = "filler", .box = Box{-2, -2, 2, 2}});
    ASSERT_TRUE(kinds.finalize().empty());
    RoomDesc r;
    r.name = "r";
    rooms.add(std::move(r));
    game = std::make_unique<app::HeadlessGame>(dir.str(), kinds, rooms);
    ASSERT_TRUE(game->world().start("r"));
    game->step();
  }

  World& w() { return game->world(); }
  KindId id(const char* name) { return w().kind_id(name); }

  // The awake instances a predicate on the kind's name picks, by a scan of all.
  template <class Pick>
  std::vector<std::uint64_t> scanned(Pick pick) {
    std::vector<std::uint64_t> ids;
    w().each_instance([&](const Instance& inst) {
      if (!inst.asleep && pick(std::string(w().kind_name(inst)))) ids.push_back(inst.id);
    });
    return ids;
  }
  std::vector<std::uint64_t> walked(KindId kind) {
    std::vector<std::uint64_t> ids;
    w().each(kind, [&](Instance& inst) { ids.push_back(inst.id); });
    return ids;
  }
  std::vector<std::uint64_t> walked(const KindSet& set) {
    std::vector<std::uint64_t> ids;
    w().each_in(set, [&](Instance& inst) { ids.push_back(inst.id); });
    return ids;
  }
};

bool in_family(const std::string& n) { return n == "a" || n == "b" || n == "c"; }

TEST_F(KindLookup, AgreesWithAScanOfEveryInstanceThroughChanges) {
  const char* names[] = {"a", "b", "c", "d", "filler", "filler", "filler", "filler"};
  const KindSet small = kinds.set_of({"a", "d"}), most = kinds.set_of({"a", "b", "c", "d", "filler"});
  std::uint32_t seed = 2024;
  auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  auto any_awake = [&]() -> Instance* {
    std::vector<Instance*> awake;
    w().each_in(most, [&](Instance& inst) { awake.push_back(&inst); });
    return awake.empty() ? nullptr : awake[next(static_cast<std::uint32_t>(awake.size()))];
  };
  for (int op = 0; op < 3000; ++op) {
    const std::uint32_t what = next(10);
    Instance* some = any_awake();
    if (what < 4 || !some) {
      w().create(id(names[next(8)]), next(400), next(40));
    } else if (what == 4) {
      w().destroy(*some);
    } else if (what <= 6) {
      w().change_kind(*some, id(names[next(5)]));
    } else if (what == 7) {
      w().sleep(*some);
    } else if (what == 8) {
      const double x = next(400);
      w().wake_region(x, 0, x + 60, 40);
    } else {
      game->step();
    }
    if (op % 10 != 0) continue;
    SCOPED_TRACE(op);
    const auto family = scanned(in_family);
    ASSERT_EQ(walked(id("fam")), family);
    ASSERT_EQ(walked(id("b")), scanned([](const std::string& n) { return n == "b"; }));
    ASSERT_EQ(walked(small), scanned([](const std::string& n) { return n == "a" || n == "d"; }));
    ASSERT_EQ(walked(most), scanned([](const std::string&) { return true; }));
    ASSERT_EQ(w().count(id("fam")), static_cast<int>(family.size()));
    Instance* first = w().first(id("fam"));
    ASSERT_EQ(first ? first->id : 0, family.empty() ? 0 : family.front());
    // The earliest of the family under a probe's box.
    Instance& probe = w().create(id("d"), next(400), next(40));
    std::uint64_t meets = 0;
    w().each_instance([&](const Instance& inst) {
      const std::string n(w().kind_name(inst));
      if (meets || inst.asleep || !in_family(n)) return;
      if (std::abs(inst.x - probe.x) < 4 && std::abs(inst.y - probe.y) < 4) meets = inst.id;
    });
    Instance* met = w().meeting(probe, probe.x, probe.y, id("fam"));
    ASSERT_EQ(met ? met->id : 0, meets);
    w().destroy(probe);
  }
  w().sleep_all(small);
  EXPECT_TRUE(walked(small).empty());
  EXPECT_EQ(walked(most), scanned([](const std::string& n) { return n != "a" && n != "d"; }));
  w().sleep_all(id("fam"));
  EXPECT_EQ(w().count(id("fam")), 0);
  EXPECT_EQ(w().first(id("fam")), nullptr);
}

// What a walk does to the instances it walks: a change within the family
// is not met twice, a newcomer and one that changes into the family later
// in creation order are met at their turn, and one that leaves is not met.
TEST_F(KindLookup, AWalkMeetsEachInstanceAtItsTurn) {
  for (int i = 0; i < 30; ++i) w().create(id("filler"), i, 0);
  Instance& first = w().create(id("a"), 0, 0);
  Instance& leaves = w().create(id("b"), 0, 0);
  Instance& joins = w().create(id("d"), 0, 0);
  Instance& last = w().create(id("c"), 0, 0);
  const std::uint64_t joins_id = joins.id, last_id = last.id, first_id = first.id;
  std::uint64_t newcomer = 0;
  struct Walk {
    const char* what;
    std::function<void(std::function<void(Instance&)>)> run;
  };
  const KindSet set = kinds.set_of({"a", "b", "c"});
  const Walk walks[] = {
      {"family", [&](auto f) { w().each(id("fam"), f); }},
      {"set", [&](auto f) { w().each_in(set, f); }},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.what);
    w().change_kind(*w().get(leaves.handle), id("b"));
    w().change_kind(*w().get(joins.handle), id("d"));
    w().change_kind(*w().get(first.handle), id("a"));
    std::vector<std::uint64_t> met;
    walk.run([&](Instance& inst) {
      met.push_back(inst.id);
      if (inst.id != first_id) return;
      w().change_kind(inst, id("c"));  // still in the family and the set
      w().change_kind(leaves, id("d"));
      w().change_kind(joins, id("a"));
      newcomer = w().create(id("b"), 0, 0).id;
    });
    EXPECT_EQ(met, (std::vector<std::uint64_t>{first_id, joins_id, last_id, newcomer}));
    w().destroy(*w().get(w().first(id("b"))->handle));
  }
}

}  // namespace
}  // namespace lajur
