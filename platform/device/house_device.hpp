// What every real front end's device keeps the same way: the house banner
// (ours: the front end draws it where the game moved it, once it was added;
// no ad network is reached), the quit request and the measured frame rate.
#pragma once

#include <string>

#include "platform/device/device.hpp"

namespace lajur {

class HouseDevice : public Device {
 public:
  void banner_init(const std::string& unit_id) override { banner_unit_ = unit_id; }
  void banner_add(const std::string& unit_id, int /*size_code*/) override {
    banner_unit_ = unit_id;
    banner_shown_ = true;
  }
  void banner_move(double x, double y) override {
    banner_x_ = x;
    banner_y_ = y;
  }
  void quit() override { quit_ = true; }
  bool quit_requested() const override { return quit_; }
  double frame_rate() const override { return frame_rate_; }

  // The loop reports how many frames per second it could compute.
  void set_frame_rate(double fps) { frame_rate_ = fps; }
  // Where the banner stands (screen units), once one was added.
  bool banner_shown() const { return banner_shown_; }
  double banner_x() const { return banner_x_; }
  double banner_y() const { return banner_y_; }
  const std::string& banner_unit() const { return banner_unit_; }

 private:
  bool quit_ = false;
  double frame_rate_ = 60;
  std::string banner_unit_;
  bool banner_shown_ = false;
  double banner_x_ = 0, banner_y_ = 0;
};

}  // namespace lajur
