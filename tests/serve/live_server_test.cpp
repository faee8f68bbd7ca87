// The room's server against real sockets on loopback: what it serves, what it
// refuses, how it treats stalled clients, and the push to open event streams.
#include "platform/serve/live_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace tallix::serve {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Returns -1 when the connection is refused, so callers can assert on it; the socket is closed on
// that path.
int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until `until` appears, the peer closes, or the time is up.
std::string ReadSome(int fd, std::chrono::milliseconds limit, const std::string& until = "") {
  std::string got;
  const auto end = Steady::now() + limit;
  while (Steady::now() < end) {
    pollfd p{fd, POLLIN, 0};
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now()).count());
    // Waits only for the time left, so the whole read never runs past the limit; a timeout or poll
    // error ends the read.
    if (poll(&p, 1, std::max(left, 0)) <= 0) break;
    char buffer[65536];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // Zero means the peer closed and negative means an error; both end the read with what has
    // arrived.
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
    // Searches the whole text so far, so a marker split across two recv calls is still found.
    if (!until.empty() && got.find(until) != std::string::npos) break;
  }
  return got;
}

// One request on its own connection; the whole answer (the server closes).
std::string Exchange(uint16_t port, const std::string& request) {
  const int fd = Connect(port);
  if (fd < 0) return "no connection";
  // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE in the test process.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer = ReadSome(fd, 3s);
  close(fd);
  return answer;
}

// True when the server closes the connection within `limit` (whatever it sends first).
bool PeerClosed(int fd, std::chrono::milliseconds limit) {
  const auto end = Steady::now() + limit;
  while (Steady::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Polls in 50 ms slices until the deadline; a poll error counts as not closed.
    if (poll(&p, 1, 50) < 0) return false;
    if (p.revents == 0) continue;
    char buffer[4096];
    // Any data is read and thrown away; only an end of stream or an error counts as closed.
    if (recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
  return false;
}

class LiveServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Files and the first ranking are in place before Start, so the first request already finds
    // them.
    server.SetFile("live.html", "<!doctype html><title>live</title>");
    server.SetFile("live.js", "let x = 1;");
    server.Push(R"({"version":1,"round":1})");
    server.Start();
  }
  // Per the test below, the fourth option is a 1 s idle limit.
  LiveServer server{ServerOptions{0, "127.0.0.1", 64, 1, 8 * 1024}};
};

TEST_F(LiveServerTest, ServesThePublishedFilesAndRefusesEverythingElse) {
  struct Case {
    const char* request;
    const char* status;
    const char* body;  // "" when no body may follow
  };
  // With Connection: close the server ends the connection after answering, so Exchange can read to
  // the end; "hello" is the five-byte body the POST case declares and extra bytes for the others.
  const std::string close_line = "Connection: close\r\nHost: x\r\n\r\n";
  const Case cases[] = {
      {"GET / HTTP/1.1\r\n", "HTTP/1.1 200", "<!doctype html><title>live</title>"},
      {"GET /live.js HTTP/1.1\r\n", "HTTP/1.1 200", "let x = 1;"},
      {"GET /ranking.json?t=5 HTTP/1.1\r\n", "HTTP/1.1 200", R"({"version":1,"round":1})"},
      {"HEAD /ranking.json HTTP/1.1\r\n", "HTTP/1.1 200", ""},
      {"GET /RankingTable.htm HTTP/1.1\r\n", "HTTP/1.1 404", ""},  // not published yet
      {"GET /../../etc/passwd HTTP/1.1\r\n", "HTTP/1.1 404", ""},
      {"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n", "HTTP/1.1 404", ""},
      {"GET /%2E%2E%2Flive.js HTTP/1.1\r\n", "HTTP/1.1 404", ""},
      {"GET /x/../live.js HTTP/1.1\r\n", "HTTP/1.1 404", ""},
      {"GET /live.js%00.png HTTP/1.1\r\n", "HTTP/1.1 404", ""},
      {"GET //etc/passwd HTTP/1.1\r\n", "HTTP/1.1 404", ""},
      {"GET /share/ HTTP/1.1\r\n", "HTTP/1.1 404", ""},
      {"POST /ranking.json HTTP/1.1\r\nContent-Length: 5\r\n", "HTTP/1.1 405", ""},
      {"PUT /live.html HTTP/1.1\r\nContent-Length: 0\r\n", "HTTP/1.1 405", ""},
      {"DELETE /live.html HTTP/1.1\r\n", "HTTP/1.1 405", ""},
  };
  for (const Case& c : cases) {
    const std::string answer = Exchange(server.Port(), c.request + close_line + "hello");
    SCOPED_TRACE(c.request);
    // rfind with position 0 checks that the answer begins with the status.
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer;
    if (*c.body) {
      EXPECT_TRUE(answer.ends_with(c.body)) << answer;
    }
    if (std::string(c.status).ends_with("200") && !*c.body) {
      EXPECT_TRUE(answer.ends_with("\r\n\r\n")) << answer;  // HEAD: headers only
      // 23 is the length of {"version":1,"round":1}, the pushed ranking, so HEAD reports the size
      // of the GET body.
      EXPECT_NE(answer.find("Content-Length: 23"), std::string::npos) << answer;
    }
    // None of the traversal attempts may return file contents.
    EXPECT_EQ(answer.find("root:"), std::string::npos);
  }
}

TEST_F(LiveServerTest, MalformedAndOversizedRequestsGetAnErrorNotACrash) {
  // A 64 KiB header line, well past the 8 KiB the fixture's options end with.
  const std::string huge =
      "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(64 * 1024, 'a') + "\r\n\r\n";
  const std::string answers[] = {
      Exchange(server.Port(), huge),
      Exchange(server.Port(), "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"),
      Exchange(server.Port(), "GET / HTTP/1.1\r\nno colon here\r\n\r\n"),
  };
  for (const std::string& answer : answers) {
    SCOPED_TRACE(&answer - answers);
    ASSERT_GE(answer.size(), 12u) << answer;
    // "HTTP/1.1 " is 9 characters, so the three-digit status starts at index 9.
    const int status = std::stoi(answer.substr(9, 3));
    EXPECT_GE(status, 400) << answer;
    EXPECT_LT(status, 500) << answer;
  }
  // A line that is no request line at all is not answered: the connection is closed.
  for (const std::string& junk :
       {std::string("HELLO\r\n\r\n"), std::string("\0\1\2\3\r\n\r\n", 8)}) {
    const int fd = Connect(server.Port());
    send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(PeerClosed(fd, 2s));
    close(fd);
  }
  // Still serving.
  EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .rfind("HTTP/1.1 200", 0),
            0u);
}

TEST_F(LiveServerTest, AnAskedVersionThatIsCurrentIsAnsweredNotModified) {
  const std::string first =
      Exchange(server.Port(), "GET /ranking.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const size_t at = first.find("ETag: ");
  ASSERT_NE(at, std::string::npos) << first;
  // Skips the six characters of "ETag: " and takes the value up to the end of the line.
  const std::string etag = first.substr(at + 6, first.find("\r\n", at) - at - 6);
  const std::string again =
      "GET /ranking.json HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
      "If-None-Match: " +
      etag + "\r\n\r\n";
  EXPECT_EQ(Exchange(server.Port(), again).rfind("HTTP/1.1 304", 0), 0u);
  // A new ranking changes the tag, so the same conditional request now gets the full body.
  server.Push(R"({"version":1,"round":2})");
  const std::string changed = Exchange(server.Port(), again);
  EXPECT_EQ(changed.rfind("HTTP/1.1 200", 0), 0u) << changed;
  EXPECT_TRUE(changed.ends_with(R"({"version":1,"round":2})"));
}

TEST_F(LiveServerTest, StalledClientsAreClosedWhileOthersAreServed) {
  const int half_line = Connect(server.Port());
  const int silent = Connect(server.Port());
  ASSERT_GE(half_line, 0);
  ASSERT_GE(silent, 0);
  // 18 bytes: the request line and half a header name, never finished.
  send(half_line, "GET / HTTP/1.1\r\nHo", 18, MSG_NOSIGNAL);
  // A third client is answered while the other two stall.
  EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
                .rfind("HTTP/1.1 200", 0),
            0u);
  // The idle limit is 1 s here; both are gone well within 4 s.
  EXPECT_TRUE(PeerClosed(half_line, 4s));
  EXPECT_TRUE(PeerClosed(silent, 4s));
  close(half_line);
  close(silent);
}

TEST_F(LiveServerTest, EachPushReachesEveryOpenStreamAtOnce) {
  const std::string ask = "GET /events HTTP/1.1\r\nHost: x\r\n\r\n";
  int streams[3];
  for (int& fd : streams) {
    fd = Connect(server.Port());
    ASSERT_GE(fd, 0);
    send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
    // A page that opens the stream gets the ranking of now straight away.
    const std::string first = ReadSome(fd, 2s, "\n\n");
    EXPECT_NE(first.find("text/event-stream"), std::string::npos) << first;
    EXPECT_NE(first.find(R"(data: {"version":1,"round":1})"), std::string::npos) << first;
  }
  EXPECT_EQ(server.Streams(), 3u);
  // Well past the idle limit: a waiting stream is not closed for being quiet.
  std::this_thread::sleep_for(1500ms);
  // Embedded newlines and a final newline check how a push is split into data lines.
  server.Push("{\"version\":1,\n\"round\":2}\n");
  for (int fd : streams) {
    const auto start = Steady::now();
    const std::string got = ReadSome(fd, 1s, "\n\n");
    EXPECT_LT(Steady::now() - start, 1s);
    // Each line becomes its own data line, and the final newline adds no empty one.
    EXPECT_NE(got.find("data: {\"version\":1,\ndata: \"round\":2}\n\n"), std::string::npos) << got;
  }
  close(streams[0]);
  server.Push(R"({"round":3})");
  // Closing one stream leaves the others receiving pushes.
  EXPECT_NE(ReadSome(streams[1], 1s, "\n\n").find(R"(data: {"round":3})"), std::string::npos);
  // Stopping with streams open ends them.
  server.Stop();
  EXPECT_TRUE(PeerClosed(streams[2], 2s));
  close(streams[1]);
  close(streams[2]);
}

TEST(LiveServer, AnIdleStreamGetsKeepAliveCommentsBetweenWholeEvents) {
  ServerOptions options{0, "127.0.0.1", 64, 1, 8 * 1024};
  // At 150 ms, about ten comments fit into 1.5 s; at least four are required, which leaves slack.
  options.keep_alive = 150ms;
  LiveServer server{options};
  server.Push(R"({"round":1})");
  server.Start();
  const int fd = Connect(server.Port());
  ASSERT_GE(fd, 0);
  // HTTP/1.0: the stream's bytes as sent, with no chunks' framing between them.
  const std::string ask = "GET /events HTTP/1.0\r\n\r\n";
  send(fd, ask.data(), ask.size(), MSG_NOSIGNAL);
  ASSERT_NE(ReadSome(fd, 2s, "\n\n").find(R"(data: {"round":1})"), std::string::npos);
  // Idle past the idle limit (1 s): comments keep coming, and the stream stays open.
  const std::string idle = ReadSome(fd, 1500ms);
  size_t comments = 0;
  for (size_t at = idle.find(kKeepAlive); at != std::string::npos;
       at = idle.find(kKeepAlive, at + 1))
    ++comments;
  EXPECT_GE(comments, 4u) << idle;
  // Only comments are sent while idle, no event is repeated.
  EXPECT_EQ(idle.find("data:"), std::string::npos) << idle;
  // A push after them arrives whole, not cut by a comment.
  const std::string big(64 * 1024, 'x');
  server.Push("{\"round\":2,\"pad\":\"" + big + "\"}");
  const std::string got = ReadSome(fd, 2s, big + "\"}\n\n");
  EXPECT_NE(got.find("data: {\"round\":2,\"pad\":\"" + big + "\"}\n\n"), std::string::npos);
  // The stream is still counted after more than a second of idling.
  EXPECT_EQ(server.Streams(), 1u);
  close(fd);
}

TEST(LiveServer, TellsWhyItCannotListen) {
  LiveServer first{ServerOptions{0, "127.0.0.1"}};
  first.Start();
  // The first server holds this port, so binding it again must throw.
  LiveServer second{ServerOptions{first.Port(), "127.0.0.1"}};
  EXPECT_THROW(second.Start(), std::runtime_error);
  // A name instead of a numeric address is expected to make Start throw.
  LiveServer elsewhere{ServerOptions{0, "club-pc"}};
  EXPECT_THROW(elsewhere.Start(), std::runtime_error);
  LiveServer not_here{ServerOptions{0, "192.0.2.7"}};
  EXPECT_THROW(not_here.Start(), std::runtime_error);
}

TEST(EventText, EveryLineIsData) {
  EXPECT_EQ(EventText("{}"), "data: {}\n\n");
  // CR LF endings are reduced to LF, and the trailing newline adds no empty data line.
  EXPECT_EQ(EventText("{\n\"a\": 1\r\n}\n"), "data: {\ndata: \"a\": 1\ndata: }\n\n");
}

}  // namespace
}  // namespace tallix::serve
