// 500 phones on the room's server: each holds an event stream while passes
// are pushed a few hundred milliseconds apart; every client gets every
// ranking within a second of its pass, and the pushing thread never waits.
// Bounded: 500 clients, 12 passes, about ten seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/serve/live_server.h"
#include "serve/room_clients.h"

namespace tallix::serve {
namespace {

using namespace std::chrono_literals;

TEST(RoomLoad, FiveHundredStreamsGetEveryRankingWithinASecond) {
  constexpr int kClients = 500;
  constexpr int kPasses = 12;
  LiveServer server{ServerOptions{0, "127.0.0.1", 1024, 10}};
  server.Start();
  // A ranking.json of a club's size.
  const std::string body(40 * 1024, 'x');
  server.Push("{\"pass\":0,\"pad\":\"" + body + "\"}");
  const long before = ResidentKb();
  RoomClients clients;
  ASSERT_TRUE(clients.Open(server.Port(), kClients));
  for (auto t : clients.WaitFor("\"pass\":0,", 10s)) ASSERT_NE(t, RoomClients::Clock::time_point{});
  for (int i = 0; i < 100 && server.Streams() < kClients; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.Streams(), static_cast<size_t>(kClients));
  std::printf("memory per client (server and client ends in one process): %.1f kB\n",
              static_cast<double>(ResidentKb() - before) / kClients);

  std::vector<double> lasts;
  for (int pass = 1; pass <= kPasses; ++pass) {
    std::this_thread::sleep_for(300ms);
    const auto start = RoomClients::Clock::now();
    server.Push("{\"pass\":" + std::to_string(pass) + ",\"pad\":\"" + body + "\"}");
    const auto handed = RoomClients::Clock::now() - start;
    EXPECT_LT(handed, 50ms) << "the display's thread waited on clients";
    const auto seen = clients.WaitFor("\"pass\":" + std::to_string(pass) + ",", 2s);
    auto last = start;
    for (auto t : seen) {
      ASSERT_NE(t, RoomClients::Clock::time_point{}) << "a client missed pass " << pass;
      last = std::max(last, t);
    }
    lasts.push_back(std::chrono::duration<double, std::milli>(last - start).count());
    EXPECT_LT(last - start, 1s) << "pass " << pass;
  }
  std::sort(lasts.begin(), lasts.end());
  std::printf("pass to the last of %d clients: median %.1f ms, worst %.1f ms\n", kClients,
              lasts[lasts.size() / 2], lasts.back());
  server.Stop();
}

}  // namespace
}  // namespace tallix::serve
