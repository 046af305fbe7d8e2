// The screens as drawn, with the real font metrics (text boxes are the
// glyphs' boxes of each line, from the font book) and the pictures' sizes
// from their manifest: every text and button inside the view (the song
// list's at the top or at the bottom of its scroll), no two texts over each
// other, no picture over a text or another picture, nothing under the house
// banner, black labels on their light plates, each button's picture exactly
// over its touch box. And the faults a player saw, mended: the settings'
// texts inside their panels, each song label clear of its plate's edges,
// the song list scrolling under a header of its own rather than under the
// banner, and no result room showing a labelled box without its number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.hpp"
#include "platform/draw/fonts.hpp"
#include "platform/ini/ini.hpp"
#include "tests/menus_fixture.hpp"

namespace lajur {
namespace {

struct Rect {
  double x1, y1, x2, y2;
  bool overlaps(const Rect& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
  bool inside(const Rect& o) const { return x1 >= o.x1 && y1 >= o.y1 && x2 <= o.x2 && y2 <= o.y2; }
  Rect shrunk(double dx, double dy) const { return {x1 + dx, y1 + dy, x2 - dx, y2 - dy}; }
};

std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
}

// The house banner, in screen units: the top-left corner the game moves it to.
constexpr Rect kBanner{0, 0, 320, 50};

// Something drawn, with the boxes it fills in room units, in drawing order.
struct Item {
  std::string what, name;   // a description, and the text or the picture's name
  std::vector<Rect> boxes;  // a text has one per line
  bool is_text;
  std::uint32_t colour;
  size_t order;
  bool backdrop = false;  // drawn as a background, under everything
};

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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

// Every picture of the manifest.
const std::map<std::string, PictureSize>& pictures() {
  static const std::map<std::string, PictureSize> sizes = [] {
    const ini::Document doc =
        ini::Document::parse(read_text(std::string(LAJUR_TEST_DIR) + "/../assets/art/sprites.ini"));
    std::map<std::string, PictureSize> out;
    for (const std::string& name : doc.section_names()) {
      auto number = [&](const char* key) {
        const std::string* v = doc.get(name, key);
        return v ? std::stod(*v) : 0.0;
      };
      out[name] = {number("width"), number("height"), number("origin_x"), number("origin_y")};
    }
    return out;
  }();
  return sizes;
}

// The glyph boxes of a text, merged per line; `stretch` as the space draws it.
std::vector<Rect> text_lines(const std::string& text, const std::string& font, double x, double y, double wrap,
                             double stretch) {
  const double line = fonts().line_height(font);
  EXPECT_GT(line, 0) << font;
  std::map<int, Rect> lines;
  fonts().layout(text, font, wrap, stretch, [&](const GlyphQuad& q) {
    const int n = static_cast<int>((q.y0 + q.y1) / 2 / line);
    const Rect r{x + q.x0, y + q.y0, x + q.x1, y + q.y1};
    auto [it, fresh] = lines.try_emplace(n, r);
    if (!fresh)
      it->second = {std::min(it->second.x1, r.x1), std::min(it->second.y1, r.y1), std::max(it->second.x2, r.x2),
                    std::max(it->second.y2, r.y2)};
  });
  std::vector<Rect> out;
  for (const auto& [n, r] : lines) out.push_back(r);
  return out;
}

// The last frame's texts, pictures and backgrounds, in the order they were drawn.
std::vector<Item> drawn_items(test::MenuGame& m) {
  const Draw& d = m.game().draw();
  const View& v = m.world().view();
  const double stretch = 1.5 * v.w / v.h;  // a 640 x 480 room's glyphs are laid out twice as wide
  std::vector<Item> items;
  for (size_t i = 0; i < d.commands().size(); ++i) {
    const DrawCmd& c = d.commands()[i];
    const std::uint32_t colour = static_cast<std::uint32_t>(c.i) & 0xFFFFFFu;
    if (c.op == DrawOp::Text) {
      const std::string text(d.text_of(c)), font(d.font_of(c));
      items.push_back(
          {"text '" + text + "'", text, text_lines(text, font, c.a[0], c.a[1], c.a[2], stretch), true, colour, i});
      continue;
    }
    if (c.op != DrawOp::Sprite && c.op != DrawOp::Background) continue;
    const std::string name(d.text_of(c));
    const auto it = pictures().find(name);
    EXPECT_NE(it, pictures().end()) << "picture " << name;
    if (it == pictures().end()) continue;
    const PictureSize& s = it->second;
    const bool at_origin = c.op == DrawOp::Sprite;
    const double sx = at_origin ? c.a[2] : 1, sy = at_origin ? c.a[3] : 1;
    const double x1 = c.a[0] - (at_origin ? s.origin_x * sx : 0), y1 = c.a[1] - (at_origin ? s.origin_y * sy : 0);
    items.push_back({name + " at " + std::to_string(c.a[0]) + ", " + std::to_string(c.a[1]),
                     name,
                     {{x1, y1, x1 + s.w * sx, y1 + s.h * sy}},
                     false,
                     0,
                     i,
                     !at_origin});
  }
  return items;
}

bool starts(const Item& i, const char* prefix) { return !i.is_text && i.name.rfind(prefix, 0) == 0; }
bool is_plate(const Item& i) { return starts(i, "list_row"); }
bool is_star(const Item& i) { return starts(i, "star_"); }
// Pictures that things are drawn on by design.
bool is_backing(const Item& i) {
  return i.backdrop || is_plate(i) || starts(i, "panel_") || starts(i, "kontrol_baris") || starts(i, "list_header");
}

bool any_overlap(const Item& a, const Item& b) {
  for (const Rect& ra : a.boxes)
    for (const Rect& rb : b.boxes)
      if (ra.overlaps(rb)) return true;
  return false;
}

// No text over a text, no picture over a text or a picture, but on what is
// meant to carry them; a filled star covers its empty slot.
void expect_nothing_overlaps(const std::vector<Item>& items) {
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t k = i + 1; k < items.size(); ++k) {
      const Item& a = items[i];
      const Item& b = items[k];
      if (is_backing(a) || is_backing(b)) continue;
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

// A box of the room where it shows on the 640 x 960 screen.
Rect on_screen(test::MenuGame& m, const Rect& r) {
  const View& v = m.world().view();
  const double sx = 640 / v.w, sy = 960 / v.h;
  return {(r.x1 - v.x) * sx, (r.y1 - v.y) * sy, (r.x2 - v.x) * sx, (r.y2 - v.y) * sy};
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
    for (const Item& i : items) {
      if (i.backdrop) continue;
      EXPECT_TRUE(fully_inside(i, view)) << i.what << " leaves the view";
      for (const Rect& b : i.boxes)
        EXPECT_FALSE(on_screen(m, b).overlaps(kBanner)) << i.what << " lies under the banner " << b;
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

// The settings' texts and places are the game's own; the panels are sized
// and placed around them, so every text lies inside one, in either state.
void expect_texts_in_panels(const std::vector<Item>& items) {
  std::vector<Rect> panels;
  for (const Item& i : items)
    if (starts(i, "panel_")) panels.push_back(i.boxes[0]);
  ASSERT_EQ(panels.size(), 3u);
  int texts = 0;
  for (const Item& t : items) {
    if (!t.is_text) continue;
    ++texts;
    const bool in_one = std::any_of(panels.begin(), panels.end(), [&](const Rect& p) { return fully_inside(t, p); });
    EXPECT_TRUE(in_one) << t.what << " runs outside the panels";
  }
  EXPECT_GE(texts, 11);
  // Every switch and step stands in a panel too, with its label.
  for (const Item& p : items)
    if (starts(p, "box_") || starts(p, "sprite2")) {
      const bool in_one =
          std::any_of(panels.begin(), panels.end(), [&](const Rect& r) { return p.boxes[0].inside(r); });
      EXPECT_TRUE(in_one) << p.what << " stands outside the panels";
    }
}

TEST_F(MenusLayout, TheSettingsTextsLieInsideTheirPanelsInEitherState) {
  auto items = screen("room_setting", false);
  EXPECT_GE(items.size(), 20u);
  expect_fixed_screen_fits(items);
  expect_nothing_overlaps(items);
  expect_pictures_on_touch_boxes(m, items);
  expect_texts_in_panels(items);
  // "ON" is drawn where "OFF" was; every step chosen in turn.
  m.g().suara = m.g().getar = 1;
  m.g().ccm[4] = 1;
  m.frames(2);
  items = drawn_items(m);
  ASSERT_EQ(m.count("kotak_betul") + m.count("vibrate_on"), 2);
  EXPECT_EQ(m.count_picture("box_on"), 2);
  expect_fixed_screen_fits(items);
  expect_nothing_overlaps(items);
  expect_pictures_on_touch_boxes(m, items);
  expect_texts_in_panels(items);
}

TEST_F(MenusLayout, TheControlsScreenFitsAndNothingOverlaps) {
  auto items = screen("room_kontrol", false);
  expect_fixed_screen_fits(items);
  expect_nothing_overlaps(items);
  expect_pictures_on_touch_boxes(m, items);
  // A refusal's message, the longest the screen says, still fits.
  m.tap("kontrol_lajur1");
  m.input().key_down(key_of('Q'));
  m.frame();
  m.input().key_up(key_of('Q'));
  m.frame();
  items = drawn_items(m);
  expect_fixed_screen_fits(items);
  expect_nothing_overlaps(items);
  // Each row's texts lie on its row.
  for (const Item& t : items) {
    if (!t.is_text || t.boxes[0].y1 < 200 || t.boxes[0].y2 > 690) continue;
    const bool on_row = std::any_of(items.begin(), items.end(), [&](const Item& r) {
      return starts(r, "kontrol_baris") && fully_inside(t, r.boxes[0]);
    });
    EXPECT_TRUE(on_row) << t.what << " is off its row";
  }
}

// A label keeps clear of its plate's edges: the plate holds the longest
// title with room to spare, and meets no other text (the genre headers
// above and the score lines below).
void expect_labels_clear_of_plate_edges(const std::vector<Item>& items) {
  constexpr double kSide = 10, kTopAndBottom = 3;
  for (const Item& p : items)
    for (const Item& t : items) {
      if (is_plate(p) && t.is_text && t.colour != 0x000000) {
        EXPECT_FALSE(any_overlap(p, t)) << p.what << " meets " << t.what;
      }
    }
  int labels = 0;
  for (const Item& t : items) {
    if (!t.is_text || t.colour != 0x000000) continue;
    ++labels;
    const bool clear = std::any_of(items.begin(), items.end(), [&](const Item& p) {
      return is_plate(p) && fully_inside(t, p.boxes[0].shrunk(kSide, kTopAndBottom));
    });
    EXPECT_TRUE(clear) << t.what << " " << t.boxes[0] << " comes within " << kSide << " units of its plate's edge";
  }
  EXPECT_EQ(labels, core::kPlayableCount);
}

// The list's own content, without its still header and what is drawn on it.
std::vector<Item> content(std::vector<Item> items) {
  const auto header = std::find_if(items.begin(), items.end(), [](const Item& i) { return starts(i, "list_header"); });
  EXPECT_NE(header, items.end());
  if (header != items.end()) items.erase(header, items.end());
  return items;
}

// Every phase of the calibration's taps, with the widest figures it can show.
TEST_F(MenusLayout, TheCalibrationScreenFitsAndNothingOverlapsInEveryPhase) {
  using Phase = core::CalibrationScreen::Phase;
  screen("room_kalibrasi", false);
  for (const Phase phase : {Phase::Loading, Phase::Tapping, Phase::Result, Phase::TooFew, Phase::Unavailable}) {
    core::CalibrationScreen& c = m.g().calibrating;
    c.phase = phase;
    c.audio_ms = -288;
    m.frame();
    const auto items = drawn_items(m);
    expect_fixed_screen_fits(items);
    expect_nothing_overlaps(items);
    if (phase == Phase::Result) expect_pictures_on_touch_boxes(m, items);
  }
}

// The result room's timing panel with the widest figures a long chart can
// give, and its offer: its texts on its plate, clear of each other, of the
// histogram and of the specified texts; the offer left of the exit.
TEST_F(MenusLayout, TheTimingPanelAndItsOfferFitInEveryResultRoom) {
  for (const char* room : {"berakhir_buka_dikit", "berakhir_garuda"}) {
    m.start(room);
    core::TimingRecord& t = m.g().timing;
    t.clear();
    for (int i = 0; i < 9999; ++i) t.hits.push_back({0, 0, -240.0 + (i % 3)});
    for (int i = 0; i < 9998; ++i) t.hits.push_back({0, 0, (i % 2) * 2.0});
    for (int i = 0; i < 9997; ++i) t.hits.push_back({0, 0, 250.0 - (i % 3)});
    m.g().dapat = m.g().tinggal = 99999;
    m.frames(62);
    std::vector<Item> items = drawn_items(m);
    const auto panel =
        std::find_if(items.begin(), items.end(), [](const Item& i) { return i.what.rfind("panel_waktu", 0) == 0; });
    ASSERT_NE(panel, items.end()) << room;
    const Rect plate = panel->boxes[0];
    items.erase(panel);
    items.erase(std::remove_if(items.begin(), items.end(), [](const Item& i) { return i.backdrop; }), items.end());
    const Rect bars{450, 104, 450 + 8 * 17 + 13, 131}, view{0, 0, 640, 480}, banner{0, 0, 320, 25};
    for (const Item& i : items) {
      EXPECT_TRUE(fully_inside(i, view)) << room << ": " << i.what << " leaves the view";
      for (const Rect& b : i.boxes) {
        EXPECT_FALSE(b.overlaps(banner)) << room << ": " << i.what << " lies under the banner";
        EXPECT_FALSE(b.overlaps(bars)) << room << ": " << i.what << " over the histogram " << b;
        EXPECT_TRUE(!b.overlaps(plate) || b.inside(plate)) << room << ": " << i.what << " runs off the panel " << b;
      }
    }
    expect_nothing_overlaps(items);
  }
  // The offer, by the longest of its texts.
  m.start("berakhir_garuda");
  m.g().timing.clear();
  for (int i = 0; i < 30; ++i) m.g().timing.hits.push_back({0, 0, -288});
  m.frames(62);
  ASSERT_EQ(m.count("terapkan_offset"), 1);
  std::vector<Item> items = drawn_items(m);
  const auto offer = std::find_if(items.begin(), items.end(),
                                  [](const Item& i) { return i.what.find("Tambahkan") != std::string::npos; });
  ASSERT_NE(offer, items.end());
  for (const Rect& b : offer->boxes) EXPECT_TRUE(b.inside(Rect{0, 380, 218, 470})) << b;
  items.erase(
      std::remove_if(items.begin(), items.end(), [](const Item& i) { return i.what.rfind("panel_waktu", 0) == 0; }),
      items.end());
  expect_nothing_overlaps(items);
}

TEST_F(MenusLayout, TheSongListFitsAtTheTopOrTheBottomAndNothingOverlaps) {
  const auto top = content(screen("list_lagu", true));
  const Rect top_view = view_rect(m);
  ASSERT_EQ(m.count("object270"), 27);
  expect_nothing_overlaps(top);
  expect_dark_texts_on_plates(top);
  expect_labels_clear_of_plate_edges(top);
  expect_pictures_on_touch_boxes(m, top);
  // Scroll to the bottom by dragging far up.
  m.input().touch_down(1, 320, 900);
  m.frame();
  m.input().touch_move(1, 320, 100);
  m.frame();
  m.input().touch_up(1);
  m.frame();
  ASSERT_EQ(m.world().view().y, m.world().room().height - m.world().view().h);
  const auto bottom = content(drawn_items(m));
  const Rect bottom_view = view_rect(m);
  expect_nothing_overlaps(bottom);
  ASSERT_EQ(top.size(), bottom.size());
  for (size_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(top[i].what.substr(0, 12), bottom[i].what.substr(0, 12));  // the content does not change with the scroll
    EXPECT_TRUE(fully_inside(top[i], top_view) || fully_inside(bottom[i], bottom_view)) << top[i].what;
  }
}

// Wherever the list stands, what scrolls under the top of the screen goes
// under the list's own header, which the banner sits on; nothing drawn over
// the header comes near the banner, and with the list at its top nothing
// hides under the header at all.
TEST_F(MenusLayout, TheSongListScrollsUnderItsHeaderNotUnderTheBanner) {
  screen("list_lagu", true);
  const double bottom = m.world().room().height - m.world().view().h;
  for (double y = 0; y <= bottom; y += 6) {
    m.world().view().y = y;
    m.frame();
    const auto items = drawn_items(m);
    const auto header =
        std::find_if(items.begin(), items.end(), [](const Item& i) { return starts(i, "list_header"); });
    ASSERT_NE(header, items.end());
    const Rect band = on_screen(m, header->boxes[0]);
    EXPECT_TRUE(kBanner.inside(band)) << "the banner sits on the header";
    for (const Item& i : items) {
      if (&i == &*header) continue;
      for (const Rect& b : i.boxes) {
        const Rect s = on_screen(m, b);
        if (i.order > header->order) {
          EXPECT_FALSE(s.overlaps(kBanner)) << i.what << " over the header meets the banner at scroll " << y;
          EXPECT_TRUE(s.inside(band)) << i.what << " is drawn over the rows at scroll " << y;
        } else if (y == 0 && !is_backing(i)) {
          EXPECT_FALSE(s.overlaps(band)) << i.what << " hides under the header with the list at its top";
        }
      }
    }
  }
}

// [SECTION] Result rooms

// The labelled boxes of a result room's picture, in room units (the SVG is drawn in screen units).
std::map<std::string, Rect> fields_of(const std::string& picture) {
  const std::string svg = read_text(std::string(LAJUR_TEST_DIR) + "/../assets/art/" + picture + ".svg");
  const std::regex field(R"re(<rect id="field-(\w+)" x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)")re");
  std::map<std::string, Rect> out;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), field); it != std::sregex_iterator(); ++it) {
    const auto& g = *it;
    const double x = std::stod(g[2]), y = std::stod(g[3]), w = std::stod(g[4]), h = std::stod(g[5]);
    out[g[1]] = {x, y / 2, x + w, (y + h) / 2};
  }
  return out;
}

// The genre headings stand close above their first rows (their places are
// the game's own): the ring around a row passes under a heading, never over it.
TEST_F(MenusLayout, TheFocusRingOnEverySongRowPassesUnderTheGenreHeadings) {
  m.start("list_lagu");
  m.frames(3);
  for (int row = 0; row < core::kPlayableCount; ++row) {
    m.g().focus.index = row;
    m.g().focus.shown = true;
    m.frame();
    const Draw& d = m.game().draw();
    std::vector<std::pair<Rect, size_t>> ring;
    for (size_t i = 0; i < d.commands().size(); ++i)
      if (const DrawCmd& c = d.commands()[i]; c.op == DrawOp::Rect)
        ring.push_back({{c.a[0], c.a[1], c.a[2], c.a[3]}, i});
    ASSERT_GE(ring.size(), 4u) << "row " << row;
    int headings = 0;
    for (const Item& t : drawn_items(m)) {
      const auto& all = core::genre_headers();
      if (!t.is_text || std::none_of(all.begin(), all.end(), [&](const auto& h) { return h.text == t.name; })) continue;
      ++headings;
      for (const auto& [side, order] : ring)
        for (const Rect& b : t.boxes) {
          if (!side.overlaps(b)) continue;
          EXPECT_LT(order, t.order) << "row " << row << ": the ring over " << t.what;
        }
    }
    EXPECT_EQ(headings, 4);
  }
}

// A song whose music cannot be had: the loading screen's message lies on a
// plate of its own inside the screen, clear of every other text.
TEST_F(MenusLayout, TheLoadingScreensMessageLiesOnItsPlateClearOfTheOtherTexts) {
  m.game().sound().set_availability("garuda_pancasila", Availability::kMissing);
  m.start("room_garuda");
  m.frames(200);
  const std::vector<Item> items = drawn_items(m);
  const auto message = std::find_if(items.begin(), items.end(),
                                    [](const Item& i) { return i.is_text && i.name == core::kMusicUnavailable; });
  ASSERT_NE(message, items.end());
  EXPECT_GE(message->boxes.size(), 2u) << "wrapped";
  // The plate: the widest rectangle drawn before the message.
  const Draw& d = m.game().draw();
  Rect plate{0, 0, 0, 0};
  for (size_t i = 0; i < message->order; ++i) {
    const DrawCmd& c = d.commands()[i];
    if (c.op == DrawOp::Rect && c.a[2] - c.a[0] > plate.x2 - plate.x1) plate = {c.a[0], c.a[1], c.a[2], c.a[3]};
  }
  EXPECT_TRUE(plate.inside({0, 0, 640, 480})) << plate;
  EXPECT_TRUE(fully_inside(*message, plate.shrunk(4, 2))) << message->what << " runs off its plate " << plate;
  int others = 0;
  for (const Item& t : items) {
    if (!t.is_text || t.order == message->order) continue;
    ++others;
    for (const Rect& b : t.boxes) EXPECT_FALSE(b.overlaps(plate)) << t.what << " lies under the plate " << plate;
  }
  EXPECT_GE(others, 3) << "Loading, and the misses' and hits' counters";
}

class ResultLayout : public test::MenuTest, public ::testing::WithParamInterface<int> {};

// Every labelled box of the room's picture holds the number it is for, and
// every number stands in a box; the heading and the title keep clear of the
// banner. The eight songs whose second and third lines say nothing have no
// KENA and LEWAT boxes at all.
TEST_P(ResultLayout, NoLabelledBoxIsLeftEmptyAndTheBannerCoversNothing) {
  const int slot = GetParam();
  const core::SongSlot& s = core::slot(slot);
  m.g().active.fill(0);
  m.g().active[static_cast<size_t>(slot)] = 1;
  m.g().score[static_cast<size_t>(slot)] = 123450;
  m.g().dapat = 212;
  m.g().tinggal = 11;
  m.start(s.result_room);
  m.frames(62);
  const auto items = drawn_items(m);
  const auto backdrop =
      std::find_if(items.begin(), items.end(), [](const Item& i) { return starts(i, "result_back"); });
  ASSERT_NE(backdrop, items.end());
  const auto fields = fields_of(backdrop->name);
  EXPECT_EQ(fields.size(), s.shows_hit_counts ? 3u : 1u) << backdrop->name;
  std::vector<const Item*> numbers;
  for (const Item& i : items)
    if (i.is_text && !i.name.empty() &&
        std::all_of(i.name.begin(), i.name.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
      numbers.push_back(&i);
  EXPECT_EQ(numbers.size(), fields.size());
  for (const auto& [label, box] : fields) {
    const bool filled =
        std::any_of(numbers.begin(), numbers.end(), [&](const Item* n) { return fully_inside(*n, box); });
    EXPECT_TRUE(filled) << "the " << label << " box of " << backdrop->name << " is empty";
  }
  for (const Item* n : numbers) {
    const bool boxed =
        std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return fully_inside(*n, f.second); });
    EXPECT_TRUE(boxed) << n->what << " stands in no box";
  }
  for (const Item& i : items) {
    if (&i == &*backdrop) continue;
    for (const Rect& b : i.boxes) EXPECT_FALSE(on_screen(m, b).overlaps(kBanner)) << i.what << " lies under the banner";
  }
  EXPECT_EQ(m.count_picture("judul_hasil"), 1);
}

INSTANTIATE_TEST_SUITE_P(EverySong, ResultLayout, ::testing::Range(0, core::kPlayableCount));

}  // namespace
}  // namespace lajur
