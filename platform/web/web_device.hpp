// The web's device services: navigator.vibrate for the haptic effect,
// navigator.onLine for the network test, window.open for links, alert and
// confirm for message boxes, a house banner that the front end draws at the
// top-left once the game added one, and quit (a page cannot close itself:
// the front end stops and shows a closing screen).
#pragma once

#include <string>

#include "platform/device/device.hpp"

namespace lajur::web {

class WebDevice final : public Device {
 public:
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

  void set_frame_rate(double fps) { frame_rate_ = fps; }
  bool banner_shown() const { return banner_shown_; }
  double banner_x() const { return banner_x_; }
  double banner_y() const { return banner_y_; }

 private:
  bool quit_ = false;
  double frame_rate_ = 60;
  std::string banner_unit_;
  bool banner_shown_ = false;
  double banner_x_ = 0, banner_y_ = 0;
};

}  // namespace lajur::web
