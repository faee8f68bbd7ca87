#pragma once
// Many event-stream clients on loopback, read by one thread with epoll: for
// the room's load test and benchmark.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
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

  // One whole event as a client received it: when, and its text's hash
  // (std::hash of "data: ...\n\n", as EventText makes it).
  struct Event {
    Clock::time_point at;
    size_t hash;
  };
  // Reads every stream until `stop`, undoing the chunked encoding and
  // cutting the text into events (comments left out): each client's events
  // in the order they came. `first`, if given, counts the clients that have
  // had an event.
  std::vector<std::vector<Event>> Record(const std::atomic<bool>& stop,
                                         std::atomic<size_t>* first = nullptr) {
    struct Reader {
      std::string raw;    // as read, not yet parsed
      std::string event;  // the event being put together
      bool body = false;  // past the response's headers
      size_t chunk = 0;   // bytes of the current chunk still to come
      bool in_chunk = false;
    };
    std::vector<Reader> readers(clients_.size());
    std::vector<std::vector<Event>> events(clients_.size());
    for (size_t i = 0; i < clients_.size(); ++i) readers[i].raw = std::move(clients_[i].text);
    auto parse = [&](size_t i, Clock::time_point now) {
      Reader& r = readers[i];
      if (!r.body) {
        const size_t end = r.raw.find("\r\n\r\n");
        if (end == std::string::npos) return;
        r.raw.erase(0, end + 4);
        r.body = true;
      }
      for (;;) {
        if (!r.in_chunk) {
          const size_t line = r.raw.find("\r\n");
          if (line == std::string::npos) return;
          r.chunk = std::stoul(line == 0 ? "0" : r.raw.substr(0, line), nullptr, 16);
          r.raw.erase(0, line + 2);
          r.in_chunk = true;
        }
        // The chunk's data and the line end after it.
        if (r.raw.size() < r.chunk + 2) return;
        r.event.append(r.raw, 0, r.chunk);
        r.raw.erase(0, r.chunk + 2);
        r.in_chunk = false;
        for (size_t end; (end = r.event.find("\n\n")) != std::string::npos;) {
          if (r.event[0] != ':') {
            events[i].push_back({now, std::hash<std::string_view>()({r.event.data(), end + 2})});
            if (first != nullptr && events[i].size() == 1) ++*first;
          }
          r.event.erase(0, end + 2);
        }
      }
    };
    std::vector<epoll_event> ready(256);
    for (size_t i = 0; i < clients_.size(); ++i) parse(i, Clock::now());
    while (!stop) {
      const int n = epoll_wait(epoll_, ready.data(), static_cast<int>(ready.size()), 20);
      const auto now = Clock::now();
      for (int k = 0; k < n; ++k) {
        const size_t i = ready[k].data.u32;
        char buffer[65536];
        const ssize_t got = recv(clients_[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0) continue;
        readers[i].raw.append(buffer, static_cast<size_t>(got));
        parse(i, now);
      }
    }
    return events;
  }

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
