// Device services the game asks of its platform: haptics, the network test,
// web links, modal message boxes, the banner service and quitting. Each
// backend answers them its own way; the headless one answers from its script
// and records every request.
#pragma once

#include <string>

namespace lajur {

class Device {
 public:
  virtual ~Device() = default;
  virtual void haptic(int effect) = 0;
  virtual bool network_connected() = 0;
  virtual void open_url(const std::string& url) = 0;
  // Shows a modal message; true when the player confirmed it.
  virtual bool message_box(const std::string& text, bool with_cancel) = 0;
  virtual void banner_init(const std::string& unit_id) = 0;
  virtual void banner_add(const std::string& unit_id, int size_code) = 0;
  virtual void banner_move(double x, double y) = 0;
  virtual void quit() = 0;
  virtual bool quit_requested() const = 0;
  // Logic frames per second the game could compute; the headless clock's is fixed.
  virtual double frame_rate() const { return 60; }
};

}  // namespace lajur
