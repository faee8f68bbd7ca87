// The whole display's figures with phones on loopback: `tallix --headless
// --serve` on a session database, its CPU per minute with no client and with
// CLIENTS idle event streams (keep-alive comments included when SECONDS
// reaches past their interval), its memory per connection, and the time from
// each pass of a played session to the last client holding the new ranking.
//   bench_room_display [CLIENTS [SECONDS]]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "serve/display_run.h"
#include "serve/room_clients.h"

using namespace tallix::serve;

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 500;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  DisplayRun display("tallix_bench_room");
  if (const std::string why = display.Start(); !why.empty()) {
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
  }
  auto cpu_per_minute = [&] {
    const double cpu = display.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return (display.CpuSeconds() - cpu) * 60 / seconds;
  };
  const double idle = cpu_per_minute();
  const long before = display.ResidentKb();
  RoomClients clients;
  if (!clients.Open(display.port, count)) return 1;
  std::atomic<bool> stop{false};
  std::atomic<size_t> connected{0};
  std::vector<std::vector<RoomClients::Event>> events;
  std::thread reader([&] { events = clients.Record(stop, &connected); });
  for (int i = 0; i < 1000 && connected < static_cast<size_t>(count); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const long held = display.ResidentKb();
  const double loaded = cpu_per_minute();
  const std::vector<Pass> passes = Play(display, 60);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  stop = true;
  reader.join();
  const std::vector<double> lasts = LastHolding(passes, events);
  std::printf("the display's CPU, %d s each: %.3f s a minute with no client, %.3f s with %d idle\n",
              seconds, idle, loaded, count);
  std::printf("memory per connection: %.1f kB\n", static_cast<double>(held - before) / count);
  std::printf("pass to the last of %d clients: median %.1f ms, worst %.1f ms (%zu passes)\n", count,
              Median(lasts), lasts.empty() ? 0 : *std::max_element(lasts.begin(), lasts.end()),
              lasts.size());
  return 0;
}
