// The web's device services: navigator.vibrate for the haptic effect,
// navigator.onLine for the network test, window.open for links, alert and
// confirm for message boxes, a house banner that the front end draws at the
// top-left once the game added one, and quit (a page cannot close itself:
// the front end stops and shows a closing screen).
#pragma once

#include <string>

#include "platform/device/house_device.hpp"

namespace lajur::web {

class WebDevice final : public HouseDevice {
 public:
  void haptic(int effect) override;
  bool network_connected() override;
  void open_url(const std::string& url) override;
  bool message_box(const std::string& text, bool with_cancel) override;
};

}  // namespace lajur::web
