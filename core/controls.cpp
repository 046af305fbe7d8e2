/*
 * Turns the player's chosen keys and buttons into input aliases, and checks, labels, loads and
 * saves them. A new binding goes through bind, which writes the key only when refusal has nothing
 * to say. The input and the file learn of a change only through apply_controls and save_controls,
 * which both read the controls held in the globals. Loading puts the file's bindings through the
 * same refusal and falls back to the defaults on a clash.
 */
#include "core/controls.hpp"

#include <optional>

#include "core/globals.hpp"
#include "platform/engine/world.hpp"
#include "platform/ini/ini.hpp"

namespace lajur::core {

namespace {

constexpr std::string_view kSection = "kontrol";
// Indexed by action in load and save, like the button names below, so the order must stay five
// lanes and then back at index 5.
constexpr std::array<std::string_view, kActionCount> kKeyNames = {"lajur1", "lajur2", "lajur3",
                                                                  "lajur4", "lajur5", "kembali"};
constexpr std::array<std::string_view, kActionCount> kButtonNames = {"pad_hijau", "pad_merah",  "pad_kuning",
                                                                     "pad_biru",  "pad_oranye", "pad_kembali"};
constexpr std::string_view kLeftyName = "kidal";

// A controller moves through the menus with these, whatever the bindings.
constexpr KeyAlias kMenuAliases[] = {
    {Key::PadUp, Key::Up},       {Key::PadDown, Key::Down},   {Key::PadLeft, Key::Left},
    {Key::PadRight, Key::Right}, {pad_button(0), Key::Enter}, {pad_button(9), Key::Enter},
};

// Keys the game already uses, and what for. A lane or the back key on one
// of them would do two things at once.
struct Reserved {
  Key key;
  std::string_view use;
  bool lanes_too;  // false: only the back key may not have it
};
constexpr std::string_view kRemoval = "untuk menghapus not", kPause = "di layar jeda", kRecording = "di ruang rekam",
                           kMenu = "untuk bergerak di menu", kChoose = "untuk memilih di menu";
// The two entries marked false stay open to the lanes. pad_button(0) is a default lane button, so
// refusing it there would make the defaults fail their own check.
constexpr Reserved kReserved[] = {
    {key_of('Q'), kRemoval, true},   {key_of('W'), kRemoval, true},   {key_of('E'), kRemoval, true},
    {key_of('R'), kRemoval, true},   {key_of('T'), kRemoval, true},   {key_of('Z'), kPause, true},
    {key_of('X'), kPause, true},     {key_of('C'), kPause, true},     {key_of('Y'), kPause, true},
    {key_of('B'), kRecording, true}, {key_of('P'), kRecording, true}, {key_of('M'), kRecording, true},
    {Key::Space, kRecording, true},  {Key::Ctrl, kRecording, true},   {Key::Up, kMenu, true},
    {Key::Down, kMenu, true},        {Key::PageUp, kMenu, true},      {Key::PageDown, kMenu, true},
    {Key::Enter, kChoose, true},     {Key::PadUp, kMenu, true},       {Key::PadDown, kMenu, true},
    {pad_button(0), kChoose, false}, {pad_button(9), kChoose, false},
};

std::string action_name(int action) {
  return action == kBackAction ? "Kembali" : "Lajur " + std::to_string(action + 1);
}

// Where a key for `action` goes: its slot in keys or buttons.
Key& slot_for(Controls& c, int action, Key key) {
  if (!is_pad(key)) return c.keys[static_cast<size_t>(action)];
  // An action counts places from the left while buttons are stored by lane, so the flip has to be
  // undone here: with lefty set, action 0 lands in buttons[4]. Back keeps index 5 either way.
  const int index = action == kBackAction ? kBackAction : lane_at(action, c.lefty);
  return c.buttons[static_cast<size_t>(index)];
}

}  // namespace

Controls Controls::defaults() {
  Controls c;
  c.keys = {key_of('A'), key_of('S'), key_of('D'), key_of('F'), key_of('G'), Key::Back};
  // A, B, Y, X and the left shoulder: a guitar's five frets on a game controller.
  c.buttons = {pad_button(0), pad_button(1), pad_button(3), pad_button(2), pad_button(4), pad_button(8)};
  return c;
}

std::vector<KeyAlias> Controls::aliases() const {
  std::vector<KeyAlias> out;
  // Keys are stored by place, so with lefty set keys[0] stands for lane 4. The buttons in the next
  // loop are stored by lane already and need no conversion.
  for (int place = 0; place < kControlLanes; ++place)
    out.push_back({keys[static_cast<size_t>(place)], lane_key(lane_at(place, lefty))});
  for (int lane = 0; lane < kControlLanes; ++lane) out.push_back({buttons[static_cast<size_t>(lane)], lane_key(lane)});
  // Key::Back needs no alias to itself.
  if (keys[kBackAction] != Key::Back) out.push_back({keys[kBackAction], Key::Back});
  out.push_back({buttons[kBackAction], Key::Back});
  for (const KeyAlias& a : kMenuAliases) out.push_back(a);
  return out;
}

std::string refusal(const Controls& c, int action, Key key) {
  const std::string label = key_label(key);
  if (is_virtual(key) || label.empty()) return "Tombol itu tidak bisa dipakai.";
  // The clash test below cannot cover this: once back has moved to another key, no entry holds
  // Key::Back any more, yet it must still go back.
  if (key == Key::Back && action != kBackAction) return "Esc selalu menjadi tombol kembali.";
  // slot_for needs controls it may change, so it works on a copy and c stays as it was.
  Controls probe = c;
  Key* target = &slot_for(probe, action, key);
  const auto& others = is_pad(key) ? probe.buttons : probe.keys;
  for (size_t i = 0; i < others.size(); ++i) {
    // The address tells the action's own entry from the others, so binding a key to the action
    // that already has it is no clash.
    if (&others[i] == target || others[i] != key) continue;
    // The slot of another action: by place for keys, by colour for buttons.
    const int other = is_pad(key) && i < kControlLanes ? place_of(static_cast<int>(i), c.lefty) : static_cast<int>(i);
    // With lefty set, a button found in buttons[4] has place 0 and is reported as "Lajur 1", the
    // number the player sees for it.
    return label + " sudah dipakai untuk " + action_name(other) + ".";
  }
  for (const Reserved& r : kReserved)
    if (r.key == key && (r.lanes_too || action == kBackAction))
      return label + " sudah dipakai " + std::string(r.use) + ".";
  return {};
}

// On a refusal c is left untouched and the reason is returned; an empty text means the key was
// stored.
std::string bind(Controls& c, int action, Key key) {
  std::string why = refusal(c, action, key);
  if (why.empty()) slot_for(c, action, key) = key;
  return why;
}

std::string key_label(Key k) {
  struct Label {
    Key key;
    std::string_view text;
  };
  static constexpr Label kLabels[] = {
      {Key::Space, "Spasi"},      {Key::Up, "Atas"},
      {Key::Down, "Bawah"},       {Key::Left, "Kiri"},
      {Key::Right, "Kanan"},      {Key::Ctrl, "Ctrl"},
      {Key::Back, "Esc"},         {Key::Enter, "Enter"},
      {Key::PageUp, "Page Up"},   {Key::PageDown, "Page Down"},
      {Key::Home, "Home"},        {Key::End, "End"},
      {Key::Tab, "Tab"},          {Key::Shift, "Shift"},
      {Key::Alt, "Alt"},          {Key::Backspace, "Backspace"},
      {Key::Delete, "Delete"},    {Key::Insert, "Insert"},
      {Key::PadUp, "Pad Atas"},   {Key::PadDown, "Pad Bawah"},
      {Key::PadLeft, "Pad Kiri"}, {Key::PadRight, "Pad Kanan"},
  };
  // The named keys are tried first, so the pad's directions get their words before the numbered
  // pad branch is reached.
  for (const Label& l : kLabels)
    if (l.key == k) return std::string(l.text);
  if (is_pad(k)) {
    static constexpr std::string_view kStandard[] = {"A",  "B",  "X",    "Y",     "LB", "RB",
                                                     "LT", "RT", "Back", "Start", "L3", "R3"};
    const int n = key_index(k) - key_index(Key::Pad0);
    // Indexes 0 to 11 have their own names and 16 is the guide button. Others show one more than
    // their index, so 17 reads "Pad 18".
    if (n < 12) return "Pad " + std::string(kStandard[n]);
    if (n == 16) return "Pad Guide";
    return "Pad " + std::to_string(n + 1);
  }
  if (is_virtual(k)) return {};
  return key_name(k);
}

// The alias list is built at the moment of the call, so a later change to the controls does
// nothing to the input until this runs again.
void apply_controls(World& w) { w.input().set_aliases(globals(w).controls.aliases()); }

void load_controls(World& w) {
  Controls c = Controls::defaults();
  ini::Service& ini = w.ini();
  const std::string file(kControlsFile);
  if (ini.file_exists(file)) {
    ini.open(file);
    auto read = [&](std::string_view name, Key* slot) {
      const std::optional<Key> k = key_from_name(ini.read_string(kSection, name, ""));
      // A name that gives no key, a lane's own code, or a key of the wrong device leaves the
      // default for that one entry.
      if (k && !is_virtual(*k) && is_pad(*k) == is_pad(*slot)) *slot = *k;
    };
    for (int a = 0; a < kActionCount; ++a) {
      read(kKeyNames[a], &c.keys[a]);
      read(kButtonNames[a], &c.buttons[a]);
    }
    // Has to be read before the check below, which needs the flip to match actions to buttons.
    c.lefty = ini.read_string(kSection, kLeftyName, "false") == "true";
    ini.close();
    // A file that gives two actions one key, or a key the game uses, was not written by us.
    Controls probe = c;
    for (int a = 0; a < kActionCount; ++a) {
      // The same conversion as in slot_for. It makes each button its own target in refusal, so it
      // is not taken for a clash with itself.
      const int lane = a == kBackAction ? a : lane_at(a, c.lefty);
      if (!refusal(probe, a, probe.keys[a]).empty() || !refusal(probe, a, probe.buttons[lane]).empty()) {
        const bool lefty = c.lefty;
        // One bad binding drops them all, since a default put back alone could clash with another
        // key from the file. The flip is kept.
        c = Controls::defaults();
        c.lefty = lefty;
        break;
      }
    }
  }
  globals(w).controls = c;
  apply_controls(w);
}

void save_controls(World& w) {
  const Controls& c = globals(w).controls;
  ini::Service& ini = w.ini();
  ini.open(std::string(kControlsFile));
  for (int a = 0; a < kActionCount; ++a) {
    // Written with key_name, not key_label, because loading reads it back through key_from_name.
    ini.write_string(kSection, kKeyNames[a], key_name(c.keys[a]));
    ini.write_string(kSection, kButtonNames[a], key_name(c.buttons[a]));
  }
  ini.write_string(kSection, kLeftyName, c.lefty ? "true" : "false");
  ini.close();
}

}  // namespace lajur::core
