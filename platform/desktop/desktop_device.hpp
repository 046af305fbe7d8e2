// The desktop's device services: rumble where a haptic device has it, the
// network test, web links through SDL (no shell), SDL message boxes, a
// house banner drawn over every frame once the game added one, and quit.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <string>

#include "platform/device/device.hpp"

namespace lajur::desktop {

// Whether an interface with these flags and address family counts as a
// network connection: up, running, not loopback, with an IP address.
bool counts_as_network(unsigned flags, int family);

inline constexpr int kBoxNotShown = -2;

class DesktopDevice final : public Device {
 public:
  DesktopDevice();
  ~DesktopDevice() override;
  DesktopDevice(const DesktopDevice&) = delete;
  DesktopDevice& operator=(const DesktopDevice&) = delete;

  void haptic(int effect) override;
  bool network_connected() override;
  void open_url(const std::string& url) override;
  bool message_box(const std::string& text, bool with_cancel) override;
  void banner_init(const std::string& unit_id) override { banner_unit_ = unit_id; }
  void banner_add(const std::string& unit_id, int size_code) override;
  void banner_move(double x, double y) override;
  void quit() override { quit_ = true; }
  bool quit_requested() const override { return quit_; }
  double frame_rate() const override { return frame_rate_; }

  // The loop reports how many frames per second it could compute.
  void set_frame_rate(double fps) { frame_rate_ = fps; }

  // Where the banner stands (screen units), once one was added.
  bool banner_shown() const { return banner_shown_; }
  double banner_x() const { return banner_x_; }
  double banner_y() const { return banner_y_; }

  // Shows a message box and gives the id of the button chosen, -1 when it
  // was closed without a choice, kBoxNotShown when it could not be shown;
  // SDL_ShowMessageBox unless a test puts its own here.
  std::function<int(const SDL_MessageBoxData&)> show_box;

 private:
  SDL_Haptic* rumble_ = nullptr;
  bool rumble_tried_ = false;
  bool quit_ = false;
  double frame_rate_ = 60;
  std::string banner_unit_;
  bool banner_shown_ = false;
  double banner_x_ = 0, banner_y_ = 0;
};

}  // namespace lajur::desktop
