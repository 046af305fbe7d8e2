// A silent sound service for the desktop until the audio backend arrives:
// it accepts every call and plays nothing, so no sound is ever playing.
#pragma once

#include "platform/sound/sound.hpp"

namespace lajur::desktop {

class NullSound final : public Sound {
 public:
  void play(std::string_view, bool, int) override {}
  void pause(std::string_view) override {}
  void resume(std::string_view) override {}
  void stop(std::string_view) override {}
  void set_gain(std::string_view, double) override {}
  double position(std::string_view) const override { return -1; }
  bool playing(std::string_view) const override { return false; }
};

}  // namespace lajur::desktop
