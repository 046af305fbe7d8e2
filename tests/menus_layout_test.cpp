// The menu screens as drawn: every text and button inside the view (the
// song list's at the top or at the bottom of its scroll), no two texts over
// each other, no picture over a text or another picture, nothing under the
// banner, black labels on their light plates, and each button's picture
// exactly over its touch box. Text boxes are the glyphs' boxes of each
// line, from the font book.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/fonts.hpp"
#include "platform/ini/ini.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

struct Rect {
  double x1, y1, x2, y2;
  bool overlaps(const Rect& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
  bool inside(const Rect& o) const { return x1 >= o.x1 && y1 >= o.y1 && x2 <= o.x2 && y2 <= o.y2; }
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
}

// Something drawn, with the boxes it fills in room units.
struct Item {
  std::string what;
  std::vector<Rect> boxes;  // a text has one per line
  bool is_text;
  std::uint32_t colour;
};

const FontBook& fonts() {
  static const FontBook* book = [] {
    auto* b = new FontBook;
    std::string problems;
    b->load(std::string(LAJUR_TEST_DIR) + "/../assets/art/fonts.ini", &problems);
    EXPECT_TRUE(problems.empty()) << problems;
    return b;
  }();
  return *book;
}

struct PictureSize {
  double w, h, origin_x, origin_y;
};

const std::map<std::string, PictureSize>& pictures() {
  static const std::map<std::string, PictureSize> sizes = [] {
    std::ifstream in(std::string(LAJUR_TEST_DIR) + "/../assets/art/sprites.ini");
    std::stringstream ss;
    ss << in.rdbuf();
    const ini::Document doc = ini::Document::parse(ss.str());
    std::map<std::string, PictureSize> out;
    for (const char* name : {"btn_list", "btn_lock", "star_empty", "star_full", "list_row", "box_off", "box_on",
                             "sprite21", "sprite22", "btn_lagu", "btn_lagu_anim", "btn_setting", "btn_keluar",
                             "btn_diam", "btn_cd", "btn_facebook", "btn_twitter"}) {
      auto number = [&](const char* key) {
        const std::string* v = doc.get(name, key);
        EXPECT_NE(v, nullptr) << name << " " << key;
        return v ? std::stod(*v) : 0.0;
      };
      out[name] = {number("width"), number("height"), number("origin_x"), number("origin_y")};
    }
    return out;
  }();
  return sizes;
}

// The glyph boxes of a text, merged per line.
std::vector<Rect> text_lines(const test::DrawnText& t) {
  const double line = fonts().line_height(t.font);
  EXPECT_GT(line, 0) << t.font;
  std::map<int, Rect> lines;
  fonts().layout(t.text, t.font, t.wrap, 1, [&](const GlyphQuad& q) {
    const int n = static_cast<int>((q.y0 + q.y1) / 2 / line);
    const Rect r{t.x + q.x0, t.y + q.y0, t.x + q.x1, t.y + q.y1};
    auto [it, fresh] = lines.try_emplace(n, r);
    if (!fresh)
      it->second = {std::min(it->second.x1, r.x1), std::min(it->second.y1, r.y1), std::max(it->second.x2, r.x2),
                    std::max(it->second.y2, r.y2)};
  });
  std::vector<Rect> out;
  for (const auto& [n, r] : lines) out.push_back(r);
  return out;
}

std::vector<Item> drawn_items(test::MenuGame& m) {
  std::vector<Item> items;
  for (const test::DrawnText& t : m.texts()) items.push_back({"text '" + t.text + "'", text_lines(t), true, t.colour});
  for (const test::DrawnPicture& p : m.pictures()) {
    const auto it = pictures().find(p.picture);
    EXPECT_NE(it, pictures().end()) << "picture " << p.picture << " drawn by a menu screen";
    if (it == pictures().end()) continue;
    const PictureSize& s = it->second;
    const double x1 = p.x - s.origin_x * p.scale, y1 = p.y - s.origin_y * p.scale;
    items.push_back({p.picture + " at " + std::to_string(p.x) + ", " + std::to_string(p.y),
                     {{x1, y1, x1 + s.w * p.scale, y1 + s.h * p.scale}},
                     false,
                     0});
  }
  return items;
}

bool is_plate(const Item& i) { return i.what.rfind("list_row", 0) == 0; }
bool is_star(const Item& i) { return i.what.rfind("star_", 0) == 0; }

bool any_overlap(const Item& a, const Item& b) {
  for (const Rect& ra : a.boxes)
    for (const Rect& rb : b.boxes)
      if (ra.overlaps(rb)) return true;
  return false;
}

// No text over a text, no picture over a text or a picture. Plates lie
// under labels by design, and a filled star covers its empty slot.
void expect_nothing_overlaps(const std::vector<Item>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t k = i + 1; k < items.size(); ++k) {
      const Item& a = items[i];
      const Item& b = items[k];
      if (is_plate(a) || is_plate(b)) continue;
      if (is_star(a) && is_star(b) && a.boxes[0].x1 == b.boxes[0].x1 && a.boxes[0].y1 == b.boxes[0].y1) continue;
      EXPECT_FALSE(any_overlap(a, b)) << a.what << " and " << b.what;
    }
}

// Black text is readable only on a light plate.
void expect_dark_texts_on_plates(const std::vector<Item>& items) {
  for (const Item& t : items) {
    if (!t.is_text || t.colour != 0x000000) continue;
    const bool on_plate = std::any_of(items.begin(), items.end(), [&](const Item& p) {
      return is_plate(p) &&
             std::all_of(t.boxes.begin(), t.boxes.end(), [&](const Rect& r) { return r.inside(p.boxes[0]); });
    });
    EXPECT_TRUE(on_plate) << t.what << " has no plate under it";
  }
}

// The touchable things on the screen, and the locks that stand for buttons.
std::vector<std::pair<std::string, Rect>> buttons(test::MenuGame& m) {
  std::vector<std::pair<std::string, Rect>> out;
  World& w = m.world();
  w.each_instance([&](const Instance& inst) {
    const Kind& k = w.kind_of(inst);
    const std::string name = k.desc.name;
    if (!k.desc.box || !(k.has_touch || name.find("erkunci_") != std::string::npos)) return;
    const Box b = w.bounds(inst);
    out.push_back({name, {b.x1, b.y1, b.x2, b.y2}});
  });
  return out;
}

// What the player sees is what they can tap: each button's picture fills its touch box.
void expect_pictures_on_touch_boxes(test::MenuGame& m, const std::vector<Item>& items) {
  const auto touchable = buttons(m);
  EXPECT_GE(touchable.size(), 5u);
  for (const auto& [name, box] : touchable) {
    const bool drawn = std::any_of(items.begin(), items.end(), [&, &box = box](const Item& i) {
      const Rect& r = i.boxes[0];
      return !i.is_text && std::abs(r.x1 - box.x1) < 0.01 && std::abs(r.y1 - box.y1) < 0.01 &&
             std::abs(r.x2 - box.x2) < 0.01 && std::abs(r.y2 - box.y2) < 0.01;
    });
    EXPECT_TRUE(drawn) << name << ": no picture covers its touch box " << box;
  }
}

Rect view_rect(test::MenuGame& m) {
  const View& v = m.world().view();
  return {v.x, v.y, v.x + v.w, v.y + v.h};
}

bool fully_inside(const Item& item, const Rect& r) {
  return std::all_of(item.boxes.begin(), item.boxes.end(), [&](const Rect& b) { return b.inside(r); });
}

class MenusLayout : public test::MenuTest {
 protected:
  // A screen a few frames after entering it, with a high score on every
  // song so that the longest score texts and all the stars show.
  std::vector<Item> screen(const char* room, bool scored) {
    if (scored) {
      const char* files[] = {"bintang.ini", "jalan.ini",        "mimpi.ini",     "cinta.ini",
                             "bagimu.ini",  "savesatunusa.ini", "pancasila.ini", "bukadikit.ini"};
      m.write_file("pusaka.ini", "[tes]\nscore7=9999990\n");
      for (const char* f : files) m.write_file(f, "[tes]\nscore1=9999990\n");
    }
    m.start(room);
    m.frames(3);
    return drawn_items(m);
  }
  // A fixed screen: everything inside the view and clear of the banner.
  void expect_fixed_screen_fits(const std::vector<Item>& items) {
    const Rect view = view_rect(m);
    const Rect banner{0, 0, 320, 50};
    for (const Item& i : items) {
      EXPECT_TRUE(fully_inside(i, view)) << i.what << " leaves the view";
      for (const Rect& b : i.boxes) EXPECT_FALSE(b.overlaps(banner)) << i.what << " lies under the banner " << b;
    }
  }
};

TEST_F(MenusLayout, TheMainMenuFitsAndNothingOverlaps) {
  const auto items = screen("menu", false);
  EXPECT_GE(std::count_if(items.begin(), items.end(), [](const Item& i) { return !i.is_text; }), 6);
  expect_fixed_screen_fits(items);
  expect_nothing_overlaps(items);
  expect_pictures_on_touch_boxes(m, items);
}

TEST_F(MenusLayout, TheSettingsScreenFitsAndNothingOverlapsInEitherState) {
  auto items = screen("room_setting", false);
  EXPECT_GE(items.size(), 20u);
  expect_fixed_screen_fits(items);
  expect_nothing_overlaps(items);
  expect_pictures_on_touch_boxes(m, items);
  // "ON" is drawn where "OFF" was; every step chosen in turn.
  m.g().suara = m.g().getar = 1;
  m.g().ccm[4] = 1;
  m.frames(2);
  items = drawn_items(m);
  ASSERT_EQ(m.count("kotak_betul") + m.count("vibrate_on"), 2);
  expect_fixed_screen_fits(items);
  expect_nothing_overlaps(items);
  expect_pictures_on_touch_boxes(m, items);
}

TEST_F(MenusLayout, TheSongListFitsAtTheTopOrTheBottomAndNothingOverlaps) {
  const auto top = screen("list_lagu", true);
  const Rect top_view = view_rect(m);
  ASSERT_EQ(m.count("object270"), 27);
  expect_nothing_overlaps(top);
  expect_dark_texts_on_plates(top);
  expect_pictures_on_touch_boxes(m, top);
  // Scroll to the bottom by dragging far up.
  m.input().touch_down(1, 320, 900);
  m.frame();
  m.input().touch_move(1, 320, 100);
  m.frame();
  m.input().touch_up(1);
  m.frame();
  ASSERT_EQ(m.world().view().y, m.world().room().height - m.world().view().h);
  const auto bottom = drawn_items(m);
  const Rect bottom_view = view_rect(m);
  expect_nothing_overlaps(bottom);
  ASSERT_EQ(top.size(), bottom.size());
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].what, bottom[i].what);  // the content does not change with the scroll
    EXPECT_TRUE(fully_inside(top[i], top_view) || fully_inside(bottom[i], bottom_view)) << top[i].what;
  }
}

}  // namespace
}  // namespace lajur
