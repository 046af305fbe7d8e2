#include "platform/web/web_device.hpp"

#include "platform/web/page_calls.hpp"

namespace lajur::web {

namespace {
// The game asks for one effect, a short buzz when a lane key is let go in vain.
constexpr int kBuzzMs = 60;
}  // namespace

void WebDevice::haptic(int /*effect*/) { lajur_vibrate(kBuzzMs); }

bool WebDevice::network_connected() { return lajur_online() != 0; }

void WebDevice::open_url(const std::string& url) { lajur_open_url(url.c_str()); }

bool WebDevice::message_box(const std::string& text, bool with_cancel) {
  return lajur_message_box(text.c_str(), with_cancel) != 0;
}

}  // namespace lajur::web
