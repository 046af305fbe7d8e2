#include "core/share_links.hpp"

#include "build_config.hpp"

namespace lajur::core {

namespace {
constexpr std::string_view kShareText =
    "Yuk+Coba+Game+Tormalek+Versi+Indonesia+Ini.Search+Di+Play+Store+Dengan+Kata+Kunci+Ranvolet+Atau+Download+Di";
}

std::string store_page(std::string_view scheme, std::string_view store_host) {
  return std::string(scheme) + "://" + std::string(store_host) + "/store/apps/details?id=" + std::string(kPackage);
}

std::string first_share_link(std::string_view first_host, std::string_view store_host) {
  // The store page goes in unencoded, as the network's share endpoint expects it.
  return "https://" + std::string(first_host) + "/sharer.php?u=" + store_page("https", store_host);
}

std::string second_share_link(std::string_view second_host, std::string_view store_host) {
  // Only the scheme's "://" is percent-encoded in the url value.
  std::string url = store_page("http", store_host);
  url.replace(0, 7, "http%3A%2F%2F");
  return "http://" + std::string(second_host) + "/intent/tweet?text=" + std::string(kShareText) + "&url=" + url;
}

std::string first_share_link() { return first_share_link(config::kFirstSocialHost, config::kStoreHost); }
std::string second_share_link() { return second_share_link(config::kSecondSocialHost, config::kStoreHost); }

}  // namespace lajur::core
