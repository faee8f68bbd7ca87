// Write to page: a session played into its database (one whole append per
// delivery, as the terminals' control software writes) while `tallix
// --headless` runs on its own timer (10 s) and the change watch; the time
// from each append to the new ranking.json beside the page. Every delivery
// that changes what the page says must show within 1.5 s.
//
// TALLIX_LATENCY_ALL=1 plays the whole session and prints the median and p90
// (the benchmark's figures); otherwise the first 24 deliveries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bws_build.h"
#include "session_simulator.h"
#include "support/temp_folder.h"

namespace tallix {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// ranking.json without its time: what the page says.
std::string Said(const fs::path& p) {
  std::string text = Read(p);
  const std::size_t at = text.find("\"written\":");
  if (at != std::string::npos) text.erase(at, text.find(',', at) - at);
  return text;
}

TEST(LatencyTest, EveryResultIsOnThePageWithinASecondAndAHalf) {
  const bool all = std::getenv("TALLIX_LATENCY_ALL") != nullptr;
  testing::TempFolder temp("tallix_latency");
  const fs::path drive = temp.Path() / "c";
  fs::create_directories(drive / "Bridgemate");
  fs::copy_file(fs::path(TALLIX_SOURCE_DIR) / "share/SPOOLTEMPL.HTM",
                drive / "Bridgemate/SPOOLTEMPL.HTM");
  std::ofstream(drive / "Bridgemate/BMProLog.log")
      << simulator::OpeningLine("C:\\Bridgemate\\Live.bws", std::time(nullptr)) << "\r\n";
  const std::string bws = (drive / "Bridgemate/Live.bws").string();
  simulator::SessionOptions o;
  const auto deliveries = simulator::PlaySession(o);
  jetwriter::WriteBws(bws, simulator::SessionStart(o));
  const fs::path json = drive / "Bridgemate/ranking.json";

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::creat((temp.Path() / "tallix.out").c_str(), 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::setenv("LC_TIME", "C", 1);
    const std::string d = drive.string(), log = (temp.Path() / "log.txt").string();
    ::execl(TALLIX_PATH, TALLIX_PATH, "--headless", "--drive-c", d.c_str(), "--log", log.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  // The start-up pass has written the waiting page.
  for (int i = 0; i < 200 && !fs::exists(json); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(fs::exists(json)) << Read(temp.Path() / "tallix.out");

  std::vector<double> ms;
  int unchanged = 0;
  const std::size_t count = all ? deliveries.size() : std::min<std::size_t>(24, deliveries.size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::string before = Said(json);
    const auto written = Steady::now();
    jetwriter::AppendBws(bws, deliveries[i].rows);
    bool shown = false;
    while (Steady::now() - written < 4s) {
      if (Said(json) != before) {
        shown = true;
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
    if (shown) {
      ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - written).count());
    } else {
      ++unchanged;  // e.g. a board marked not played that nobody had played
    }
    std::this_thread::sleep_for(200ms);  // the next table's delivery
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);

  ASSERT_FALSE(ms.empty());
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double p90 = sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)];
  std::printf(
      "write to page: %zu deliveries shown, %d changed nothing; median %.0f ms, p90 %.0f "
      "ms, worst %.0f ms\n",
      ms.size(), unchanged, median, p90, sorted.back());
  EXPECT_LE(sorted.back(), 1500.0);
  EXPECT_LE(unchanged, static_cast<int>(count / 4));
}

}  // namespace
}  // namespace tallix
