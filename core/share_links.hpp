// The two share links: the store page of the game, shared on the first
// social network (share endpoint) and on the second (post-intent endpoint).
// Host names are configuration values of the build.
#pragma once

#include <string>
#include <string_view>

namespace lajur::core {

inline constexpr std::string_view kPackage = "com.vornakit.senrivo";

std::string store_page(std::string_view scheme, std::string_view store_host);
// https://<first host>/sharer.php?u=https://<store host>/store/apps/details?id=<package>
std::string first_share_link(std::string_view first_host, std::string_view store_host);
// http://<second host>/intent/tweet?text=...&url=http%3A%2F%2F<store host>/store/apps/details?id=<package>
std::string second_share_link(std::string_view second_host, std::string_view store_host);
// The links with the hosts this build was configured with.
std::string first_share_link();
std::string second_share_link();

}  // namespace lajur::core
