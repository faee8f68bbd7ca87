/*
 * Serves the live page over HTTP with libmicrohttpd: files named in kServedFiles, held in memory
 * and replaced through SetFile, and a server-sent event stream carrying each pushed ranking.
 * Requests run on the library's polling thread and Push and SetFile on the caller's, with shared
 * state kept behind State's one mutex. An event connection with nothing to send suspends itself
 * and is listed in waiting. Push, the keep-alive thread and Stop resume every waiting connection,
 * so that ReadEvents runs again and finds a newer event, a keep-alive comment or the end of the
 * stream.
 */
#include "platform/serve/live_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tallix::serve {

Route RouteRequest(std::string_view method, std::string_view path) {
  // Any method other than GET and HEAD is answered 405 before the path is looked at.
  if (method != "GET" && method != "HEAD") return {405, {}, false};
  if (path == kEventsPath) return {200, {}, true};
  if (path == "/") return {200, "live.html", false};
  if (path.size() > 1 && path[0] == '/') {
    // Only a name from the list, exactly: no folder, no "..", nothing else on disk.
    for (const char* name : kServedFiles) {
      // substr(1) drops the leading slash, so "/live.js" matches but "/x/live.js" and
      // "/live.js?v=2" do not.
      if (path.substr(1) == name) return {200, name, false};
    }
  }
  return {404, {}, false};
}

// Prefixes each line with "data: ", drops a trailing carriage return and ends the event with a
// blank line. For example, "{}\n" gives "data: {}\n\n", and an empty string gives "data: \n\n".
std::string EventText(std::string_view json) {
  std::string out;
  out.reserve(json.size() + 16);
  size_t start = 0;
  while (start <= json.size()) {
    size_t end = json.find('\n', start);
    if (end == std::string_view::npos) end = json.size();
    std::string_view line = json.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A newline at the very end adds no empty data line, but empty input still sends one.
    if (!(line.empty() && end == json.size() && start > 0)) {
      out += "data: ";
      out += line;
      out += '\n';
    }
    start = end + 1;
  }
  out += '\n';
  return out;
}

namespace {

using Text = std::shared_ptr<const std::string>;

// Chosen by extension alone; anything else is octet-stream, which nosniff keeps the browser from
// reinterpreting.
const char* ContentType(const std::string& name) {
  if (name.ends_with(".html") || name.ends_with(".htm")) return "text/html; charset=utf-8";
  if (name.ends_with(".css")) return "text/css; charset=utf-8";
  if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (name.ends_with(".json")) return "application/json; charset=utf-8";
  return "application/octet-stream";
}

struct File {
  Text content;
  // Taken from State::versions on each SetFile and served as the ETag.
  uint64_t version = 0;
};

}  // namespace

// One open event stream: what it still has to send of the newest event.
struct Stream {
  LiveServer::State* state = nullptr;
  MHD_Connection* connection = nullptr;
  // Compared with State::pushes: while lower, the stream has not yet sent the newest push.
  uint64_t sent = 0;  // the push number last queued
  Text event;
  // How much of `event` has already gone out; the library may ask for fewer bytes than an event
  // holds.
  size_t offset = 0;
  bool suspended = false;
  bool ping = false;  // owes a keep-alive comment
};

struct LiveServer::State {
  ServerOptions options;
  MHD_Daemon* daemon = nullptr;
  // Guards files, versions, pushes, event, streams, waiting and stopping, which both the library's
  // thread and the caller touch.
  mutable std::mutex mutex;
  std::map<std::string, File> files;
  uint64_t versions = 0;
  uint64_t pushes = 0;  // how many ranking.json were pushed
  Text event;           // the newest, as an event
  std::set<Stream*> streams;
  // Each stream in waiting has its connection suspended until something resumes it.
  std::vector<Stream*> waiting;  // suspended until the next push
  bool stopping = false;
  uint16_t port = 0;
  Text keep_alive = std::make_shared<const std::string>(kKeepAlive);
  std::condition_variable wake;  // the keep-alive thread's
  std::thread pinger;
};

namespace {

int Queue(MHD_Connection* connection, unsigned status, const char* text,
          const char* allow = nullptr) {
  // The text is static and persistent, so the library neither copies nor frees it.
  MHD_Response* response = MHD_create_response_from_buffer(
      std::strlen(text), const_cast<char*>(text), MHD_RESPMEM_PERSISTENT);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/plain; charset=utf-8");
  if (allow != nullptr) MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
  const MHD_Result queued = MHD_queue_response(connection, status, response);
  // The queued response keeps its own reference, so it is released here.
  MHD_destroy_response(response);
  return queued;
}

// Deletes the heap-held pointer the library was given, releasing this response's share of the
// file's content.
void FreeText(void* cls) {
  delete static_cast<Text*>(cls);
}

// The stream's next bytes; none yet: the connection waits, suspended, for a push.
ssize_t ReadEvents(void* cls, uint64_t, char* buffer, size_t max) {
  Stream& stream = *static_cast<Stream*>(cls);
  LiveServer::State& state = *stream.state;
  std::lock_guard lock(state.mutex);
  if (state.stopping) return MHD_CONTENT_READER_END_OF_STREAM;
  // An event still part-sent is finished first, before a newer one can replace it.
  if (stream.event && stream.offset < stream.event->size()) {
    const size_t n = std::min(max, stream.event->size() - stream.offset);
    std::memcpy(buffer, stream.event->data() + stream.offset, n);
    stream.offset += n;
    return static_cast<ssize_t>(n);
  }
  // A new push takes precedence over an owed keep-alive.
  if ((stream.sent < state.pushes && state.event) || stream.ping) {
    if (stream.sent < state.pushes && state.event) {
      // A phone that fell behind gets the newest only.
      stream.event = state.event;
      stream.sent = state.pushes;
    } else {
      stream.event = state.keep_alive;
    }
    stream.ping = false;
    stream.offset = 0;
    const size_t n = std::min(max, stream.event->size());
    std::memcpy(buffer, stream.event->data(), n);
    stream.offset = n;
    return static_cast<ssize_t>(n);
  }
  // Nothing to send: the stream joins waiting and returns no bytes, and the library calls again
  // once the connection is resumed.
  stream.event.reset();
  stream.suspended = true;
  state.waiting.push_back(&stream);
  MHD_suspend_connection(stream.connection);
  return 0;
}

// Called by the library when the response is released, which takes the stream out of the count
// that Streams() reports.
void FreeStream(void* cls) {
  Stream* stream = static_cast<Stream*>(cls);
  {
    std::lock_guard lock(stream->state->mutex);
    stream->state->streams.erase(stream);
  }
  delete stream;
}

MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method,
                  const char*, const char*, size_t* upload_size, void** request) {
  auto& state = *static_cast<LiveServer::State*>(cls);
  // A body (a POST's) is refused at its first call, before any of it is read.
  (void)upload_size;
  (void)request;
  // The method and URL arrive already decoded by Unescape.
  const Route route = RouteRequest(method, url);
  if (route.status == 405) {
    return static_cast<MHD_Result>(
        Queue(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Only GET and HEAD\n", "GET, HEAD"));
  }
  if (route.status == 404) {
    return static_cast<MHD_Result>(Queue(connection, MHD_HTTP_NOT_FOUND, "Not found\n"));
  }
  if (route.events) {
    // The stream belongs to the response from here on; FreeStream deletes it.
    auto* stream = new Stream;
    stream->state = &state;
    stream->connection = connection;
    {
      std::lock_guard lock(state.mutex);
      state.streams.insert(stream);
      // A page that opens the stream gets the ranking of now at once.
      stream->sent = 0;
    }
    MHD_Response* response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024,
                                                               ReadEvents, stream, FreeStream);
    if (response == nullptr) {
      // Frees the stream the same way the library would have.
      FreeStream(stream);
      return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "text/event-stream");
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
    const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
    MHD_destroy_response(response);
    return queued;
  }
  File file;
  {
    std::lock_guard lock(state.mutex);
    // The File is copied under the lock, so its content stays alive here even if SetFile replaces
    // it meanwhile.
    auto found = state.files.find(route.file);
    if (found != state.files.end()) file = found->second;
  }
  if (!file.content) {
    return static_cast<MHD_Result>(Queue(connection, MHD_HTTP_NOT_FOUND, "Not found\n"));
  }
  // For example, version 7 gives the tag "7" in quotes; a request whose If-None-Match equals it
  // exactly gets 304 with no body.
  const std::string etag = "\"" + std::to_string(file.version) + "\"";
  const char* asked =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH);
  const bool unchanged = asked != nullptr && etag == asked;
  MHD_Response* response = nullptr;
  if (unchanged) {
    response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  } else {
    // The heap-held copy keeps the content alive while the library sends it; FreeText releases it.
    auto* hold = new Text(file.content);
    response = MHD_create_response_from_buffer_with_free_callback_cls(
        file.content->size(), const_cast<char*>(file.content->data()), FreeText, hold);
    if (response == nullptr) delete hold;
  }
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, ContentType(route.file));
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
  MHD_add_response_header(response, MHD_HTTP_HEADER_ETAG, etag.c_str());
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  const MHD_Result queued =
      MHD_queue_response(connection, unchanged ? MHD_HTTP_NOT_MODIFIED : MHD_HTTP_OK, response);
  MHD_destroy_response(response);
  return queued;
}

// Discards the library's log messages.
void Quiet(void*, const char*, va_list) {}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX in place, except %00: a NUL would cut the path short in C
// text ("/live.js%00.png" would name live.js), so it stays as written.
size_t Unescape(void*, MHD_Connection*, char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    // For example, "%41" becomes 'A', while "%00" and "%G1" are copied as they stand.
    if (in[0] == '%' && Hex(in[1]) >= 0 && Hex(in[2]) >= 0 &&
        (Hex(in[1]) != 0 || Hex(in[2]) != 0)) {
      *out++ = static_cast<char>(Hex(in[1]) * 16 + Hex(in[2]));
      in += 2;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
  return static_cast<size_t>(out - text);
}

}  // namespace

LiveServer::LiveServer(ServerOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
}

LiveServer::~LiveServer() {
  Stop();
}

void LiveServer::Start() {
  State& s = *state_;
  // A second Start while running does nothing.
  if (s.daemon != nullptr) return;
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                   MHD_USE_ERROR_LOG;
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* bind_to = nullptr;
  // An empty address listens on every address; anything else must be numeric, since host names are
  // rejected.
  if (!s.options.address.empty()) {
    if (inet_pton(AF_INET, s.options.address.c_str(), &v4.sin_addr) == 1) {
      v4.sin_family = AF_INET;
      v4.sin_port = htons(s.options.port);
      bind_to = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, s.options.address.c_str(), &v6.sin6_addr) == 1) {
      v6.sin6_family = AF_INET6;
      v6.sin6_port = htons(s.options.port);
      bind_to = reinterpret_cast<const sockaddr*>(&v6);
      flags |= MHD_USE_IPv6;
    } else {
      throw std::runtime_error("not a numeric IPv4 or IPv6 address: " + s.options.address);
    }
  }
  auto start = [&](unsigned f) {
    return MHD_start_daemon(
        f, s.options.port, nullptr, nullptr, &Answer, &s, MHD_OPTION_CONNECTION_LIMIT,
        s.options.max_connections, MHD_OPTION_CONNECTION_TIMEOUT, s.options.idle_timeout_seconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, s.options.request_memory, MHD_OPTION_EXTERNAL_LOGGER,
        &Quiet, nullptr, MHD_OPTION_UNESCAPE_CALLBACK, &Unescape, nullptr, MHD_OPTION_SOCK_ADDR,
        bind_to, MHD_OPTION_END);
  };
  if (bind_to == nullptr) {
    // Every address: IPv6 and IPv4 on one socket, IPv4 alone where there is no IPv6.
    s.daemon = start(flags | MHD_USE_DUAL_STACK);
    // The retry without dual stack covers systems with no IPv6.
    if (s.daemon == nullptr) s.daemon = start(flags);
  } else {
    s.daemon = start(flags);
  }
  if (s.daemon == nullptr) {
    throw std::runtime_error(
        "cannot listen on " +
        (s.options.address.empty() ? std::string("every address") : s.options.address) + " port " +
        std::to_string(s.options.port) + " (taken, or not an address of this computer)");
  }
  // Reports the port actually bound, which differs from the option when port 0 asks the system to
  // choose.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT);
  s.port = info != nullptr ? info->port : s.options.port;
  // A zero interval starts no keep-alive thread.
  if (s.options.keep_alive.count() > 0) {
    s.pinger = std::thread([&s] {
      std::unique_lock lock(s.mutex);
      // The wait returns false on each timeout, which sends a ping round, and true once stopping
      // is set, which ends the thread.
      while (!s.wake.wait_for(lock, s.options.keep_alive, [&s] { return s.stopping; })) {
        // Only streams waiting for a push are idle; one busy sending needs no comment.
        for (Stream* stream : s.waiting) {
          stream->suspended = false;
          stream->ping = true;
          MHD_resume_connection(stream->connection);
        }
        s.waiting.clear();
      }
    });
  }
}

void LiveServer::Stop() {
  State& s = *state_;
  if (s.daemon == nullptr) return;
  {
    std::lock_guard lock(s.mutex);
    // Set before resuming, so each resumed reader ends its stream instead of suspending again.
    s.stopping = true;
    for (Stream* stream : s.waiting) {
      stream->suspended = false;
      MHD_resume_connection(stream->connection);
    }
    s.waiting.clear();
  }
  s.wake.notify_all();
  // The thread is joined before the daemon stops, so it never resumes a connection of a stopped
  // daemon.
  if (s.pinger.joinable()) s.pinger.join();
  MHD_stop_daemon(s.daemon);
  s.daemon = nullptr;
}

uint16_t LiveServer::Port() const {
  return state_->port;
}

void LiveServer::SetFile(const std::string& name, std::string content) {
  auto text = std::make_shared<const std::string>(std::move(content));
  std::lock_guard lock(state_->mutex);
  // Each call gets a new version, so browsers holding the old ETag fetch the new content.
  state_->files[name] = File{std::move(text), ++state_->versions};
}

void LiveServer::Push(std::string ranking_json) {
  State& s = *state_;
  // Built before ranking_json is moved into the file below.
  auto event = std::make_shared<const std::string>(EventText(ranking_json));
  SetFile("ranking.json", std::move(ranking_json));
  std::lock_guard lock(s.mutex);
  s.event = std::move(event);
  ++s.pushes;
  // After Stop the event is still recorded, but no connection is resumed.
  if (s.stopping) return;
  for (Stream* stream : s.waiting) {
    stream->suspended = false;
    MHD_resume_connection(stream->connection);
  }
  s.waiting.clear();
}

size_t LiveServer::Streams() const {
  std::lock_guard lock(state_->mutex);
  return state_->streams.size();
}

}  // namespace tallix::serve
