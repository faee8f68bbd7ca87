// The time the caller spends in Put, with the FTP server up, slow and
// down: the refresh pass must never wait for the network.
#include <benchmark/benchmark.h>

#include <fstream>

#include "platform/transfer/curl_transfer.h"
#include "support/ftp_server.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

// Only Put is timed: the page, the server and the CurlTransfer are all set up before the loop.
// When the server is down, the port comes from FreePort and nothing listens on it.
void RunPut(benchmark::State& state, double stor_delay, bool up) {
  testing::TempFolder temp("tallix_bench_execute");
  std::filesystem::create_directories(temp.Path() / "c" / "Bridgemate");
  std::ofstream(temp.Path() / "c" / "Bridgemate" / "RankingTable.htm") << std::string(20000, 'x');
  std::unique_ptr<testing::FtpServer> server;
  int port = testing::FreePort();
  if (up) {
    server = std::make_unique<testing::FtpServer>(
        temp.Path() / "home", testing::FtpServer::Options{.stor_delay = stor_delay});
    port = server->Port();
  }
  CurlTransfer inet({.port = port});
  inet.URL = "FTP://127.0.0.1";
  inet.UserName = testing::kFtpUser;
  inet.Password = testing::kFtpPassword;
  const std::string page = (temp.Path() / "c" / "Bridgemate" / "RankingTable.htm").string();
  // Times near the server-up case for the slow and down cases show that Put does not wait on the
  // transfer.
  for (auto _ : state) inet.Put(page, "www/RankingTable.htm");
}

void BM_PutServerUp(benchmark::State& state) {
  RunPut(state, 0, true);
}
void BM_PutServerSlow(benchmark::State& state) {
  RunPut(state, 2, true);
}
void BM_PutServerDown(benchmark::State& state) {
  RunPut(state, 0, false);
}

// Five repetitions each, reporting only mean, median and deviation.
BENCHMARK(BM_PutServerUp)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PutServerSlow)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PutServerDown)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace tallix
