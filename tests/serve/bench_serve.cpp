// The room's figures with 500 phones on loopback: the time from a push to
// the last client holding the new ranking (median of 30 passes), the
// process's CPU per minute with 500 idle streams open, memory per client.
//   bench_serve [CLIENTS]
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/serve/live_server.h"
#include "serve/room_clients.h"

using namespace tallix::serve;
using namespace std::chrono_literals;

namespace {
// Sums user and system time for the whole process, so the clients' threads are counted along with
// the server's.
double CpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
  const int clients_count = argc > 1 ? std::atoi(argv[1]) : 500;
  // Port 0 lets the system choose a free port, read back through Port().
  LiveServer server{ServerOptions{0, "127.0.0.1", 2048, 10}};
  server.Start();
  // A 40 KiB padding string makes each event large enough to take several writes.
  const std::string body(40 * 1024, 'x');
  server.Push("{\"pass\":0,\"pad\":\"" + body + "\"}");
  const long before = ResidentKb();
  RoomClients clients;
  if (!clients.Open(server.Port(), clients_count)) return 1;
  // Waits until every client holds pass 0 before measuring memory, so each connection's buffers
  // are counted.
  clients.WaitFor("\"pass\":0,", 10s);
  std::printf("memory per client (both ends, one process): %.1f kB\n",
              static_cast<double>(ResidentKb() - before) / clients_count);

  const double cpu = CpuSeconds();
  std::this_thread::sleep_for(10s);
  std::printf("CPU with %d idle streams: %.3f s per minute\n", clients_count,
              (CpuSeconds() - cpu) * 6);

  std::vector<double> lasts;
  for (int pass = 1; pass <= 30; ++pass) {
    // The pause lets the previous pass settle before the next one starts.
    std::this_thread::sleep_for(100ms);
    const auto start = RoomClients::Clock::now();
    server.Push("{\"pass\":" + std::to_string(pass) + ",\"pad\":\"" + body + "\"}");
    auto last = start;
    // WaitFor gives each client's arrival time; the latest one is the figure for the pass.
    for (auto t : clients.WaitFor("\"pass\":" + std::to_string(pass) + ",", 5s)) {
      last = std::max(last, t);
    }
    lasts.push_back(std::chrono::duration<double, std::milli>(last - start).count());
  }
  // After sorting, index size/2 is the median: with 30 passes that is element 15.
  std::sort(lasts.begin(), lasts.end());
  std::printf("push to the last of %d clients: median %.1f ms (min %.1f, max %.1f)\n",
              clients_count, lasts[lasts.size() / 2], lasts.front(), lasts.back());
  return 0;
}
