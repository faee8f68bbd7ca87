// The page's address a phone is shown: the listening address when one is
// named, else the host's first address a phone on the club's network can
// reach, loopback only as a last resort.
#include "platform/serve/room_address.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tallix::serve {
namespace {

const HostAddress kLo{"127.0.0.1", false, true, true};
const HostAddress kLo6{"::1", true, true, true};
const HostAddress kWifi{"192.168.1.20", false, false, true};
const HostAddress kCableDown{"10.0.0.5", false, false, false};
const HostAddress kNoDhcp{"169.254.7.9", false, false, true};
const HostAddress kLink6{"fe80::1c2:3ff:fe44:5566", true, false, true};
const HostAddress kGlobal6{"2001:db8::20", true, false, true};

TEST(RoomAddress, ChoosesWhatAPhoneCanReach) {
  struct Case {
    const char* listen;
    std::vector<HostAddress> host;
    const char* url;
  };
  const Case cases[] = {
      // Named: that one, whatever the host has.
      {"192.168.1.77", {kLo, kWifi}, "http://192.168.1.77:8080/"},
      {"127.0.0.1", {kLo, kWifi}, "http://127.0.0.1:8080/"},
      {"::1", {kLo, kWifi}, "http://[::1]:8080/"},
      // Every address: the first IPv4 one that is up and reachable.
      {"", {kLo, kCableDown, kNoDhcp, kLink6, kWifi}, "http://192.168.1.20:8080/"},
      {"0.0.0.0", {kLo, kWifi}, "http://192.168.1.20:8080/"},
      {"", {kLo, kLo6, kGlobal6, kWifi}, "http://192.168.1.20:8080/"},
      // No IPv4 on the network: a global IPv6 one.
      {"", {kLo, kLo6, kLink6, kGlobal6}, "http://[2001:db8::20]:8080/"},
      // Nothing but loopback and addresses no phone reaches.
      {"", {kLo, kCableDown, kNoDhcp, kLink6}, "http://127.0.0.1:8080/"},
      {"", {}, "http://127.0.0.1:8080/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoomUrl(RoomHost(c.listen, c.host), 8080), c.url) << "listen '" << c.listen << "'";
  }
}

TEST(RoomAddress, ReadsTheHostsOwnInterfaces) {
  const std::vector<HostAddress> host = HostAddresses();
  EXPECT_TRUE(std::any_of(host.begin(), host.end(), [](const HostAddress& a) {
    return a.text == "127.0.0.1" && a.loopback && !a.ipv6;
  }));
}

}  // namespace
}  // namespace tallix::serve
