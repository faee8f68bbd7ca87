#pragma once
// The address a phone in the room types or scans: the one the server was
// told to listen on, else this computer's first address on the club's
// network. Worked out from the host's own interface list; nothing is
// contacted.
#include <cstdint>
#include <string>
#include <vector>

namespace tallix::serve {

struct HostAddress {
  std::string text;  // numeric, "192.168.1.20" or "fe80::1"
  bool ipv6 = false;
  bool loopback = false;
  bool up = false;
};

// The interfaces' addresses in the host's order (getifaddrs).
std::vector<HostAddress> HostAddresses();

// The host part of the page's address: `listen` when it names one address,
// else the first usable IPv4 address that is up and not loopback (nor
// link-local), else a global IPv6 one, else 127.0.0.1.
std::string RoomHost(const std::string& listen, const std::vector<HostAddress>& host);

// "http://HOST:PORT/", with an IPv6 host in brackets.
std::string RoomUrl(const std::string& host, uint16_t port);

}  // namespace tallix::serve
