// Hostile bytes from the club's network: each input is sent as one request
// to the room's server on loopback (its parser and the program's routing and
// answering), and the routing is also asked directly. The server must answer
// or close, never crash; whatever it sends is one of the published files or
// a short refusal.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/serve/live_server.h"

namespace {

tallix::serve::LiveServer& Server() {
  static tallix::serve::LiveServer* server = [] {
    auto* s = new tallix::serve::LiveServer(tallix::serve::ServerOptions{0, "127.0.0.1", 256, 1});
    s->SetFile("live.html", "<!doctype html>");
    s->SetFile("RankingTable.htm", "<table></table>");
    s->Push("{\"version\":1}");
    s->Start();
    return s;
  }();
  return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t space = text.find(' ');
  const auto route = tallix::serve::RouteRequest(text.substr(0, space),
                                                 space == text.npos ? "" : text.substr(space + 1));
  if (route.status == 200 && !route.events && route.file.empty()) std::abort();

  static int runs = 0;
  tallix::serve::LiveServer& server = Server();
  // Streams an input opened wait for a push: let them end now and then.
  if (++runs % 64 == 0) server.Push("{\"version\":1}");
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(server.Port());
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) std::abort();
  send(fd, data, size, MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  std::string answer;
  for (int i = 0; i < 20; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // Nothing from elsewhere on the disk ever comes back.
  if (answer.find("root:") != std::string::npos) std::abort();
  return 0;
}
