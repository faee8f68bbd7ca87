/*
 * Lists the host's interface addresses as numeric text with their loopback and up flags, picks
 * from them the host a phone should use, and builds the page's URL from it. HostAddresses feeds
 * RoomHost, whose result RoomUrl wraps.
 */
#include "platform/serve/room_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace tallix::serve {

std::vector<HostAddress> HostAddresses() {
  std::vector<HostAddress> out;
  ifaddrs* list = nullptr;
  // A failing getifaddrs gives an empty list, and RoomHost then falls back to 127.0.0.1.
  if (getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // Entries without an address, or of a family other than IPv4 and IPv6, are skipped.
    if (i->ifa_addr == nullptr) continue;
    const int family = i->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw =
        family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr)
            : static_cast<const void*>(
                  &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr);
    if (inet_ntop(family, raw, text, sizeof text) == nullptr) continue;
    // An address counts as up only when its interface is both up and running.
    out.push_back({text, family == AF_INET6, (i->ifa_flags & IFF_LOOPBACK) != 0,
                   (i->ifa_flags & IFF_UP) != 0 && (i->ifa_flags & IFF_RUNNING) != 0});
  }
  freeifaddrs(list);
  return out;
}

namespace {

// An address no phone can reach: link-local (169.254/16, fe80::/10) or loopback.
bool LocalOnly(const HostAddress& a) {
  if (a.loopback) return true;
  if (a.ipv6) {
    in6_addr v6{};
    // Text that does not parse is treated as unreachable, so it is never chosen.
    if (inet_pton(AF_INET6, a.text.c_str(), &v6) != 1) return true;
    return IN6_IS_ADDR_LINKLOCAL(&v6) || IN6_IS_ADDR_LOOPBACK(&v6);
  }
  in_addr v4{};
  if (inet_pton(AF_INET, a.text.c_str(), &v4) != 1) return true;
  const uint32_t host = ntohl(v4.s_addr);
  return (host >> 24) == 127 || (host >> 16) == ((169u << 8) | 254u);
}

}  // namespace

std::string RoomHost(const std::string& listen, const std::vector<HostAddress>& host) {
  // "Every address" names none: the page's address is the host's own.
  if (!listen.empty() && listen != "0.0.0.0" && listen != "::") return listen;
  for (bool ipv6 : {false, true}) {
    for (const HostAddress& a : host) {
      if (a.ipv6 == ipv6 && a.up && !LocalOnly(a)) return a.text;
    }
  }
  return "127.0.0.1";
}

std::string RoomUrl(const std::string& host, uint16_t port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace tallix::serve
