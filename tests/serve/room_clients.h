#pragma once
// Many event-stream clients on loopback, read by one thread with epoll: for
// the room's load test and benchmark.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tallix::serve {

class RoomClients {
 public:
  using Clock = std::chrono::steady_clock;

  // Opens `count` streams to 127.0.0.1:port/events; false when one failed.
  bool Open(uint16_t port, int count) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    epoll_ = epoll_create1(0);
    const std::string ask = "GET /events HTTP/1.1\r\nHost: room\r\n\r\n";
    for (int i = 0; i < count; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_port = htons(port);
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
      send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.u32 = static_cast<uint32_t>(clients_.size());
      epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
      clients_.push_back(Client{fd, {}, {}});
    }
    return true;
  }

  ~RoomClients() {
    for (const Client& c : clients_) close(c.fd);
    if (epoll_ >= 0) close(epoll_);
  }

  // Reads until every client has seen `marker` or `limit` passes; the time
  // each one saw it first (time_point{} for those that did not).
  std::vector<Clock::time_point> WaitFor(const std::string& marker,
                                         std::chrono::milliseconds limit) {
    std::vector<Clock::time_point> seen(clients_.size());
    size_t left = clients_.size();
    for (size_t i = 0; i < clients_.size(); ++i) {
      if (clients_[i].text.find(marker) != std::string::npos) {
        seen[i] = Clock::now();
        --left;
      }
    }
    const auto end = Clock::now() + limit;
    std::vector<epoll_event> events(256);
    while (left > 0 && Clock::now() < end) {
      const int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 20);
      for (int k = 0; k < n; ++k) {
        Client& c = clients_[events[k].data.u32];
        char buffer[65536];
        const ssize_t got = recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) continue;
        c.text.append(buffer, static_cast<size_t>(got));
        const size_t i = events[k].data.u32;
        if (seen[i] == Clock::time_point{} && c.text.find(marker) != std::string::npos) {
          seen[i] = Clock::now();
          --left;
        }
        // Keep only the tail: a marker never spans more than this.
        if (c.text.size() > 4096) {
          c.text.erase(0, c.text.size() - 256);
          c.text.shrink_to_fit();
        }
      }
    }
    return seen;
  }

  size_t size() const { return clients_.size(); }

 private:
  struct Client {
    int fd;
    std::string text;
    std::chrono::steady_clock::time_point unused;
  };
  int epoll_ = -1;
  std::vector<Client> clients_;
};

// The process's resident memory in kB (Linux).
inline long ResidentKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace tallix::serve
