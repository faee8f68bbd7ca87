// 500 phones on the room's server: each holds an event stream while passes
// are pushed a few hundred milliseconds apart; every client gets every
// ranking within a second of its pass, and the pushing thread never waits.
// Bounded: 500 clients, 12 passes, about ten seconds. Then the same against
// the whole display following a session (below).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "platform/serve/live_server.h"
#include "serve/display_run.h"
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

// The whole display with 500 phones: a session plays into a real database
// while `tallix --headless --serve` follows it, once with no client and once
// with 500 event streams held open on loopback. Every client holds every
// ranking within a second of its pass; the passes come as fast with the
// clients as without them; the program's memory per connection is printed.
// Bounded: 20 deliveries a run, two runs, well under a minute.
TEST(RoomLoad, TheDisplayServesFiveHundredPhonesAndKeepsItsCadence) {
  constexpr int kClients = 500;
  constexpr size_t kDeliveries = 20;
  std::vector<double> alone;
  {
    DisplayRun display("tallix_room_alone");
    ASSERT_EQ(display.Start(), "");
    for (const Pass& p : Play(display, kDeliveries)) alone.push_back(p.after_ms);
  }
  ASSERT_GE(alone.size(), kDeliveries / 2);

  DisplayRun display("tallix_room_load");
  ASSERT_EQ(display.Start(), "");
  const long before = display.ResidentKb();
  RoomClients clients;
  ASSERT_TRUE(clients.Open(display.port, kClients));
  std::atomic<bool> stop{false};
  std::atomic<size_t> connected{0};
  std::vector<std::vector<RoomClients::Event>> events;
  std::thread reader([&] { events = clients.Record(stop, &connected); });
  for (int i = 0; i < 500 && connected < kClients; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(connected.load(), static_cast<size_t>(kClients)) << "not every phone got the ranking";
  const long held = display.ResidentKb();
  const std::vector<Pass> passes = Play(display, kDeliveries);
  std::this_thread::sleep_for(1s);
  stop = true;
  reader.join();
  display.Stop();

  // The display's passes: as many and as quick as with no phone at all.
  ASSERT_GE(passes.size(), kDeliveries / 2);
  std::vector<double> loaded;
  for (const Pass& p : passes) loaded.push_back(p.after_ms);
  std::printf("delivery to ranking.json: median %.0f ms alone, %.0f ms with %d streams\n",
              Median(alone), Median(loaded), kClients);
  EXPECT_LE(Median(loaded), Median(alone) + 250);
  EXPECT_LE(*std::max_element(loaded.begin(), loaded.end()), 1500.0);
  EXPECT_GE(passes.size() + 2, alone.size());

  // Every phone holds each pass's ranking, or a newer one, within a second of it.
  const std::vector<double> lasts = LastHolding(passes, events);
  for (size_t k = 0; k < lasts.size(); ++k) {
    EXPECT_GE(lasts[k], 0) << "a phone never had pass " << k;
    EXPECT_LT(lasts[k], 1000.0) << "pass " << k;
  }
  std::printf("pass to the last of %d phones: median %.0f ms, worst %.0f ms (%zu passes)\n",
              kClients, Median(lasts), *std::max_element(lasts.begin(), lasts.end()),
              passes.size());
  std::printf("the display's memory per connection: %.1f kB (%ld kB before, %ld kB with %d)\n",
              static_cast<double>(held - before) / kClients, before, held, kClients);
  EXPECT_LT(held - before, kClients * 256L) << "more than 256 kB a connection";
}

}  // namespace
}  // namespace tallix::serve
