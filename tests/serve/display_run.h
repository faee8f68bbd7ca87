#pragma once
// The display as a club runs it for the room: a session database made by the
// project's writer (the simulator's deliveries appended as the terminals'
// control software writes them) and `tallix --headless --serve` following
// it on loopback. For the whole-display load test and its benchmark.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bws_build.h"
#include "platform/serve/live_server.h"
#include "serve/room_clients.h"
#include "session_simulator.h"
#include "support/temp_folder.h"

namespace tallix::serve {

class DisplayRun {
 public:
  explicit DisplayRun(const std::string& name) : temp_(name) {
    namespace fs = std::filesystem;
    const fs::path drive = temp_.Path() / "c";
    fs::create_directories(drive / "Bridgemate");
    fs::copy_file(fs::path(TALLIX_SOURCE_DIR) / "share/SPOOLTEMPL.HTM",
                  drive / "Bridgemate/SPOOLTEMPL.HTM");
    std::ofstream(drive / "Bridgemate/BMProLog.log")
        << simulator::OpeningLine("C:\\Bridgemate\\Live.bws", std::time(nullptr)) << "\r\n";
    simulator::SessionOptions o;
    o.tables = 12;
    o.title = "Club pairs";
    const std::time_t now = std::time(nullptr);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", std::localtime(&now));
    o.date = today;
    deliveries = simulator::PlaySession(o);
    bws_ = (drive / "Bridgemate/Live.bws").string();
    jetwriter::WriteBws(bws_, simulator::SessionStart(o));
    json = drive / "Bridgemate/ranking.json";
    drive_ = drive.string();
  }

  ~DisplayRun() { Stop(); }

  // Starts the program serving on a free loopback port; "" when it serves
  // and has written its first ranking.json, else what went wrong.
  std::string Start() {
    port = FreePort();
    const std::string out = (temp_.Path() / "tallix.out").string();
    pid = ::fork();
    if (pid == 0) {
      const int fd = ::creat(out.c_str(), 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::setenv("LC_TIME", "C", 1);
      const std::string log = (temp_.Path() / "log.txt").string(), p = std::to_string(port);
      ::execl(TALLIX_PATH, TALLIX_PATH, "--headless", "--drive-c", drive_.c_str(), "--log",
              log.c_str(), "--serve", p.c_str(), "--serve-address", "127.0.0.1",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid < 0) return "no fork";
    const std::string serving =
        "Serving the live page at http://127.0.0.1:" + std::to_string(port) + "/";
    for (int i = 0; i < 400; ++i) {
      if (Output().find(serving) != std::string::npos && std::filesystem::exists(json)) return "";
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return "the display ended: " + Output();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "the display did not start serving: " + Output();
  }

  void Stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }

  void Append(std::size_t delivery) { jetwriter::AppendBws(bws_, deliveries[delivery].rows); }

  std::string Output() const { return Read(temp_.Path() / "tallix.out"); }

  // The program's resident memory (kB) and CPU time (s), from /proc.
  long ResidentKb() const {
    long pages = 0, resident = 0;
    std::ifstream("/proc/" + std::to_string(pid) + "/statm") >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
  }
  double CpuSeconds() const {
    const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    // utime and stime are the 14th and 15th fields, counted after the name's ")".
    std::size_t at = stat.rfind(')');
    if (at == std::string::npos) return 0;
    std::istringstream in(stat.substr(at + 2));
    std::string field;
    for (int i = 3; i <= 13; ++i) in >> field;
    double utime = 0, stime = 0;
    in >> utime >> stime;
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }

  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::vector<simulator::Delivery> deliveries;
  std::filesystem::path json;
  uint16_t port = 0;
  pid_t pid = -1;

 private:
  static uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
  }

  testing::TempFolder temp_;
  std::string drive_, bws_;
};

struct Pass {
  RoomClients::Clock::time_point at;  // ranking.json replaced
  size_t hash;                        // of the event it makes
  double after_ms;                    // from the delivery's write
};

// Writes the first `deliveries` a table's time apart; each that changes the
// ranking is a pass, timed from the write to ranking.json's replacement.
inline std::vector<Pass> Play(DisplayRun& display, size_t deliveries) {
  using namespace std::chrono_literals;
  std::vector<Pass> passes;
  for (size_t i = 0; i < deliveries && i < display.deliveries.size(); ++i) {
    const std::string before = DisplayRun::Read(display.json);
    const auto written = RoomClients::Clock::now();
    display.Append(i);
    while (RoomClients::Clock::now() - written < 3s) {
      const std::string now = DisplayRun::Read(display.json);
      if (now != before && !now.empty()) {
        const auto at = RoomClients::Clock::now();
        passes.push_back({at, std::hash<std::string_view>()(EventText(now)),
                          std::chrono::duration<double, std::milli>(at - written).count()});
        break;
      }
      std::this_thread::sleep_for(2ms);
    }
    std::this_thread::sleep_for(250ms);  // the next table's delivery
  }
  return passes;
}

// For each pass, the milliseconds until the last client held its ranking or
// a newer one (-1 when one never did).
inline std::vector<double> LastHolding(const std::vector<Pass>& passes,
                                       const std::vector<std::vector<RoomClients::Event>>& events) {
  std::vector<double> lasts;
  for (size_t k = 0; k < passes.size(); ++k) {
    double last = 0;
    for (const auto& client : events) {
      const auto got = std::find_if(client.begin(), client.end(), [&](const auto& e) {
        for (size_t j = k; j < passes.size(); ++j)
          if (e.hash == passes[j].hash) return true;
        return false;
      });
      if (got == client.end()) {
        last = -1;
        break;
      }
      last =
          std::max(last, std::chrono::duration<double, std::milli>(got->at - passes[k].at).count());
    }
    lasts.push_back(last);
  }
  return lasts;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace tallix::serve
