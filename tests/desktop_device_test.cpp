// The desktop's device services that can run without a person at the
// screen: which interfaces count as a network, how message-box answers are
// read and the banner's place.
#include <gtest/gtest.h>

#if LAJUR_HAVE_DESKTOP

#include <net/if.h>
#include <sys/socket.h>

#include <string>

#include "platform/desktop/desktop_device.hpp"

namespace lajur {
namespace {

using desktop::DesktopDevice;

// An interface counts when IFF_UP and IFF_RUNNING are both set, IFF_LOOPBACK is not, and the
// family is AF_INET or AF_INET6. Each false row breaks one of these conditions, except the last,
// which has neither flag.
TEST(DesktopDevice, OnlyARunningInterfaceWithAnAddressOtherThanLoopbackIsANetwork) {
  const unsigned up = IFF_UP | IFF_RUNNING;
  const struct {
    unsigned flags;
    int family;
    bool network;
  } cases[] = {
      {up, AF_INET, true},      {up, AF_INET6, true},          {up | IFF_LOOPBACK, AF_INET, false},
      {IFF_UP, AF_INET, false}, {IFF_RUNNING, AF_INET, false}, {up, AF_PACKET, false},
      {0, AF_INET6, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desktop::counts_as_network(c.flags, c.family), c.network) << c.flags << " " << c.family;
}

TEST(DesktopDevice, AMessageBoxIsConfirmedByOkAndByNothingElseWhenItCanBeCancelled) {
  DesktopDevice device;
  int shown_buttons = 0;
  std::string shown_text;
  int answer = 0;
  // Takes the place of the real box, so nothing waits for a click. It captures by reference:
  // changing answer in the loop changes what the next box returns without setting show_box again.
  device.show_box = [&](const SDL_MessageBoxData& data) {
    shown_buttons = data.numbuttons;
    shown_text = data.message;
    return answer;
  };
  // Id 1 is OK and 0 is cancel. Closing the box refuses when cancel was offered but confirms when
  // OK was the sole choice; a box that was not shown confirms either way.
  const struct {
    bool with_cancel;
    int chosen;  // the button id, -1 closed, kBoxNotShown
    bool confirmed;
  } cases[] = {
      {true, 1, true},
      {true, 0, false},
      {true, -1, false},
      {true, desktop::kBoxNotShown, true},
      {false, 1, true},
      {false, -1, true},
      {false, desktop::kBoxNotShown, true},
  };
  for (const auto& c : cases) {
    answer = c.chosen;
    EXPECT_EQ(device.message_box("Anda Tidak Terhubung Dengan Internet!", c.with_cancel), c.confirmed)
        << "cancel offered " << c.with_cancel << ", chosen " << c.chosen;
    EXPECT_EQ(shown_buttons, c.with_cancel ? 2 : 1);
    EXPECT_EQ(shown_text, "Anda Tidak Terhubung Dengan Internet!");
  }
}

TEST(DesktopDevice, TheBannerShowsOnceAddedWhereItWasMoved) {
  DesktopDevice device;
  device.banner_init("unit");
  // A move before the add must not make the banner show; the move after the add sets the place
  // read back below.
  device.banner_move(0, 0);
  EXPECT_FALSE(device.banner_shown()) << "initialised but not added";
  device.banner_add("unit", 1);
  device.banner_move(20, 40);
  EXPECT_TRUE(device.banner_shown());
  EXPECT_EQ(device.banner_x(), 20);
  EXPECT_EQ(device.banner_y(), 40);
  EXPECT_FALSE(device.quit_requested());
  device.quit();
  EXPECT_TRUE(device.quit_requested());
}

}  // namespace
}  // namespace lajur

#endif  // LAJUR_HAVE_DESKTOP
