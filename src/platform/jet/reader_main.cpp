// tallix_reader: the program's Jet reader. libmdb trusts the pages it reads:
// on a damaged or half-written file it can crash, loop or print warnings and
// drop rows, so it runs here, in a helper of its own that the program may
// kill (see mdb_engine.h). Started with a stream socket as its standard
// input, it answers one read request after another (reader_protocol.h)
// until the program closes its end.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/run_time_error.h"
#include "platform/jet/mdb_reader.h"
#include "platform/jet/reader_protocol.h"

namespace tallix::jet {
namespace {

// A snapshot bigger than this is no session database.
constexpr off_t kLargestFile = off_t{1} << 30;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole file as it is now, in memory kept from one read to the next.
class FileBuffer {
 public:
  char* data() { return data_.get(); }
  std::size_t size() const { return size_; }

  void Read(const std::string& path) {
    size_ = 0;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) RaiseCannotOpen(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) RaiseCannotOpen(path, errno);
    if (!S_ISREG(st.st_mode)) RaiseNotAFile(path, st.st_mode);
    if (st.st_size > kLargestFile)
      throw RunTimeError(err::kNotADatabase, "The file '" + path + "' is too large for a database");
    Reserve(static_cast<std::size_t>(st.st_size) + 1);  // one byte more shows the end at once
    for (;;) {
      if (size_ == capacity_) Reserve(capacity_ + 65536);  // it has grown
      const ssize_t n = ::read(fd.get(), data_.get() + size_, capacity_ - size_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RaiseCannotOpen(path, errno);
      if (n == 0) break;
      size_ += static_cast<std::size_t>(n);
    }
  }

 private:
  void Reserve(std::size_t n) {
    if (n <= capacity_) return;
    std::unique_ptr<char[]> bigger(new char[n]);
    if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
    data_ = std::move(bigger);
    capacity_ = n;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// What libmdb printed, which it does only when a page made no sense to it.
std::string Warnings(int fd) {
  char buf[512];
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return {};
  std::string s(buf, static_cast<std::size_t>(n));
  return s.substr(0, s.find('\n'));
}

// What the reader keeps from one request to the next.
struct ReaderState {
  FileBuffer file;
  std::string path;        // the file in the buffer,
  bool have_file = false;  // whole, as the last good read found it
  AnswerBuilder table;
  std::string message;                   // the answer's first bytes
  std::vector<std::string_view> pieces;  // all of its bytes, message first
};

// The answer to one request, as the pieces of a message, sent from where they lie.
const std::vector<std::string_view>& Serve(const ReadRequest& q, int warnings, ReaderState& state) {
  std::string& out = state.message;
  std::vector<std::string_view>& rest = state.pieces;
  out.clear();
  rest.assign(1, {});
  if (warnings >= 0) {
    ::ftruncate(warnings, 0);
    ::lseek(STDERR_FILENO, 0, SEEK_SET);
  }
  try {
    if (!q.same_file || !state.have_file || state.path != q.path) {
      state.have_file = false;
      state.file.Read(q.path);
      state.path = q.path;
      state.have_file = true;
    }
    ReadMdbTable(state.file.data(), state.file.size(), q.table,
                 q.all_columns ? nullptr : &q.columns, state.table);
    const std::string said = warnings >= 0 ? Warnings(warnings) : std::string();
    if (said.empty()) {
      state.table.AppendTo(out, &rest);
    } else {
      state.have_file = false;
      AppendErrorAnswer(out, err::kNotADatabase,
                        "Could not read the table '" + q.table + "': " + said +
                            " (the file is damaged or was being written)");
    }
  } catch (const RunTimeError& e) {
    state.have_file = false;
    out.clear();
    rest.resize(1);
    AppendErrorAnswer(out, e.Number, e.Description);
  } catch (const std::exception& e) {
    state.have_file = false;
    out.clear();
    rest.resize(1);
    AppendErrorAnswer(out, err::kNotADatabase,
                      std::string("Could not read the table: ") + e.what());
  }
  rest[0] = out;
  return rest;
}

}  // namespace
}  // namespace tallix::jet

int main(int argc, char**) {
  using namespace tallix::jet;
  struct stat in {};
  if (argc != 1 || ::fstat(STDIN_FILENO, &in) != 0 || !S_ISSOCK(in.st_mode)) {
    std::cerr << "usage: tallix_reader (started by tallix, its standard input a socket)\n";
    return 2;
  }
  // Never outlive the program: it ends this process whenever a read goes wrong.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::signal(SIGPIPE, SIG_IGN);
  // What libmdb prints goes to a file of its own, read after each parse; the
  // standard error is kept for a report at exit (the sanitizers').
  const int own_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int warnings = ::memfd_create("jet-warnings", MFD_CLOEXEC);
  if (warnings >= 0) ::dup2(warnings, STDERR_FILENO);

  ReaderState state;
  std::string request;
  int status = 0;
  while (ReceiveMessage(STDIN_FILENO, request)) {
    ReadRequest q;
    try {
      q = DecodeRequest(request);
    } catch (const std::out_of_range&) {
      status = 2;  // no request: the program and this reader are of different builds
      break;
    }
    if (!SendMessage(STDIN_FILENO, Serve(q, warnings, state))) break;
  }
  if (own_stderr >= 0) ::dup2(own_stderr, STDERR_FILENO);
  return status;
}
