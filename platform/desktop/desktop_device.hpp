// The desktop's device services: rumble where a haptic device has it, the
// network test, web links through SDL (no shell), SDL message boxes, a
// house banner drawn over every frame once the game added one, and quit.
#pragma once

#include <SDL2/SDL.h>

#include <functional>
#include <string>

#include "platform/device/house_device.hpp"

namespace lajur::desktop {

// Whether an interface with these flags and address family counts as a
// network connection: up, running, not loopback, with an IP address.
bool counts_as_network(unsigned flags, int family);

inline constexpr int kBoxNotShown = -2;

class DesktopDevice final : public HouseDevice {
 public:
  DesktopDevice();
  ~DesktopDevice() override;
  DesktopDevice(const DesktopDevice&) = delete;
  DesktopDevice& operator=(const DesktopDevice&) = delete;

  void haptic(int effect) override;
  bool network_connected() override;
  void open_url(const std::string& url) override;
  bool message_box(const std::string& text, bool with_cancel) override;

  // Shows a message box and gives the id of the button chosen, -1 when it
  // was closed without a choice, kBoxNotShown when it could not be shown;
  // SDL_ShowMessageBox unless a test puts its own here.
  std::function<int(const SDL_MessageBoxData&)> show_box;

 private:
  SDL_Haptic* rumble_ = nullptr;
  bool rumble_tried_ = false;
};

}  // namespace lajur::desktop
