#include "platform/desktop/desktop_device.hpp"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace lajur::desktop {

namespace {

constexpr int kOkButton = 1, kCancelButton = 0;
// The game asks for one effect, a short buzz when a lane key is let go in vain.
constexpr float kRumbleStrength = 0.6f;
constexpr Uint32 kRumbleMs = 60;

int show_with_sdl(const SDL_MessageBoxData& data) {
  int button = -1;
  if (SDL_ShowMessageBox(&data, &button) != 0) return kBoxNotShown;
  return button;
}

}  // namespace

bool counts_as_network(unsigned flags, int family) {
  const bool up = (flags & IFF_UP) && (flags & IFF_RUNNING);
  return up && !(flags & IFF_LOOPBACK) && (family == AF_INET || family == AF_INET6);
}

DesktopDevice::DesktopDevice() : show_box(show_with_sdl) {}

DesktopDevice::~DesktopDevice() {
  if (rumble_) SDL_HapticClose(rumble_);
}

void DesktopDevice::haptic(int /*effect*/) {
  if (!rumble_tried_) {
    rumble_tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
      rumble_ = SDL_HapticOpen(0);
      if (rumble_ && (SDL_HapticRumbleSupported(rumble_) != SDL_TRUE || SDL_HapticRumbleInit(rumble_) != 0)) {
        SDL_HapticClose(rumble_);
        rumble_ = nullptr;
      }
    }
  }
  if (rumble_) SDL_HapticRumblePlay(rumble_, kRumbleStrength, kRumbleMs);
}

bool DesktopDevice::network_connected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (const ifaddrs* a = list; a && !found; a = a->ifa_next)
    found = a->ifa_addr && counts_as_network(a->ifa_flags, a->ifa_addr->sa_family);
  freeifaddrs(list);
  return found;
}

void DesktopDevice::open_url(const std::string& url) { SDL_OpenURL(url.c_str()); }

bool DesktopDevice::message_box(const std::string& text, bool with_cancel) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kCancelButton, "Batal"},
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kOkButton, "OK"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION;
  data.title = "Lajur";
  data.message = text.c_str();
  data.numbuttons = with_cancel ? 2 : 1;
  data.buttons = with_cancel ? buttons : buttons + 1;
  const int chosen = show_box(data);
  // A box that could not be shown counts as confirmed, as an unanswered one does headless;
  // one closed without a choice is confirmed only when there is nothing to cancel.
  if (chosen == kBoxNotShown) return true;
  return chosen == kOkButton || (chosen == -1 && !with_cancel);
}

}  // namespace lajur::desktop
