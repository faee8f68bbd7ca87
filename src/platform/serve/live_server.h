#pragma once
// The room's web server: the live page, its style and script, ranking.json
// and the page, from memory, to phones on the club's network; and a stream
// of server-sent events that carries each new ranking.json to every open
// page at once. It runs on a thread of its own: the display hands it texts
// and never waits on a client.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tallix::serve {

struct ServerOptions {
  uint16_t port = 0;    // 0: any free port (tests)
  std::string address;  // "" listens on every address of the host
  unsigned max_connections = 1024;
  unsigned idle_timeout_seconds = 10;  // a connection idle or stalled this long is closed
  size_t request_memory = 16 * 1024;   // a request's line and headers must fit in it
  // An idle event stream gets a comment this often, so that proxies and
  // phones' radios do not drop it as dead.
  std::chrono::milliseconds keep_alive{20000};
};

// What an idle event stream is sent now and then; pages ignore it.
inline constexpr const char* kKeepAlive = ": keep-alive\n\n";

// The files the server may ever hand out; "/" is live.html.
inline constexpr const char* kServedFiles[] = {"live.html", "live.css", "live.js", "ranking.json",
                                               "RankingTable.htm"};
inline constexpr const char* kEventsPath = "/events";

// What a request is answered with, before any file is looked at.
struct Route {
  int status = 200;  // 200, 404 or 405
  std::string file;  // one of kServedFiles when status is 200 and not events
  bool events = false;
};
// `path` as the server decoded it (query left out).
Route RouteRequest(std::string_view method, std::string_view path);

// One ranking.json as an event: each of its lines after "data: ", and a blank line.
std::string EventText(std::string_view json);

class LiveServer {
 public:
  explicit LiveServer(ServerOptions options);
  ~LiveServer();
  LiveServer(const LiveServer&) = delete;
  LiveServer& operator=(const LiveServer&) = delete;

  // Listens; a failure (the port taken, an address that is not the host's)
  // is thrown as std::runtime_error saying why.
  void Start();
  void Stop();
  uint16_t Port() const;

  // A served file's new content, from any thread; the requests after it see it.
  void SetFile(const std::string& name, std::string content);
  // ranking.json's new content, also sent to every open event stream.
  void Push(std::string ranking_json);
  // Event streams open now.
  size_t Streams() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tallix::serve
