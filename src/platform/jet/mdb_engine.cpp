#include "platform/jet/mdb_engine.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/run_time_error.h"
#include "platform/jet/query.h"
#include "platform/jet/reader_protocol.h"
#include "platform/jet/snapshot.h"
#include "platform/process/child_process.h"

namespace tallix::jet {
namespace {

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    Reset();
    fd_ = std::exchange(o.fd_, -1);
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// What tells one state of the file from another: a write changes its size or
// its times, a file put in its place has another inode.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};

  bool operator==(const FileVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<FileVersion> VersionOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

double Seconds(const timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double RealTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Seconds(now);
}

}  // namespace

// The reader helper, started at the first read and again after one that
// crashed or ran out of time. Reads come one at a time, whichever database
// asks.
class ReaderHelper {
 public:
  explicit ReaderHelper(std::string program) : program_(std::move(program)) {}
  // Closing its end lets the reader leave by itself; it is ended if it does not.
  ~ReaderHelper() {
    socket_.Reset();
    child_.WaitUntil(process::ChildProcess::Clock::now() + std::chrono::seconds(1));
  }
  ReaderHelper(const ReaderHelper&) = delete;
  ReaderHelper& operator=(const ReaderHelper&) = delete;

  // A number for each database: the reader's copy of a file serves only the
  // database whose read made it.
  long NewClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ++clients_;
  }

  // Asks for a table; clears `request.same_file` where the reader's copy is
  // not the asker's.
  std::shared_ptr<const TableData> Read(ReadRequest& request, std::chrono::milliseconds limit,
                                        long client) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (client != copy_client_) request.same_file = false;
    copy_client_ = 0;  // until this read has succeeded
    try {
      std::shared_ptr<const TableData> table = Ask(request, limit);
      copy_client_ = client;
      return table;
    } catch (const RunTimeError&) {
      throw;
    } catch (...) {
      Stop();  // the stream is out of step
      throw;
    }
  }

 private:
  std::shared_ptr<const TableData> Ask(ReadRequest& request, std::chrono::milliseconds limit) {
    const std::string what = "Could not read the table '" + request.table + "': ";
    const std::string why = " (the file is damaged or was being written)";
    std::string message = EncodeRequest(request);
    if (!child_.Running() || !SendMessage(socket_.get(), {message})) {
      Stop();
      Start();
      request.same_file = false;  // a new reader has no copy
      message = EncodeRequest(request);
      if (!SendMessage(socket_.get(), {message})) {
        Stop();
        throw RunTimeError(err::kNotADatabase, what + "the reader process does not answer");
      }
    }
    std::unique_ptr<char[]> answer;
    std::size_t size = 0;
    const Received received =
        ReceiveMessage(socket_.get(), std::chrono::steady_clock::now() + limit, answer, size);
    if (received == Received::kMessage) {
      try {
        return ParseAnswer(std::move(answer), size);
      } catch (const std::out_of_range&) {
        Stop();
        throw RunTimeError(err::kNotADatabase, what + "the reader's answer was cut short" + why);
      }
    }
    if (received == Received::kTimedOut) {
      Stop();
      throw RunTimeError(err::kNotADatabase, what + "the reader did not finish within " +
                                                 std::to_string(limit.count()) + " ms" + why);
    }
    const int status = Stop();
    if (WIFSIGNALED(status))
      throw RunTimeError(err::kNotADatabase,
                         what + "the reader failed (" + strsignal(WTERMSIG(status)) + ")" + why);
    throw RunTimeError(err::kNotADatabase, what + "the reader gave no answer" + why);
  }

  // The reader, its standard input one end of a socket pair.
  void Start() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      RaiseNoReader(std::strerror(errno));
    Fd mine(fds[0]), theirs(fds[1]);
    const int size = 1 << 20;  // a whole answer in few hops
    ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    try {
      child_ = process::ChildProcess(process::ChildOptions{{program_}, theirs.get(), ""});
    } catch (const std::system_error& e) {
      RaiseNoReader(program_ + ": " + std::strerror(e.code().value()));
    }
    socket_ = std::move(mine);
  }

  // Ends the reader, whatever it is doing; its wait status.
  int Stop() {
    socket_.Reset();
    return child_.End();
  }

  [[noreturn]] static void RaiseNoReader(const std::string& why) {
    throw RunTimeError(err::kCannotOpenFile, "Could not start reading the database: " + why);
  }

  std::string program_;
  std::mutex mutex_;
  process::ChildProcess child_;
  Fd socket_;
  long clients_ = 0;
  long copy_client_ = 0;  // whose read made the reader's copy of a file
};

namespace {

// Reads tables through the reader helper. A pass reads the file once: a
// read that follows within moments of the last and finds the file as it was
// parses the reader's copy again. A table read from a file that has not
// changed since is kept and given out again without asking the reader.
class MdbDatabase : public Database {
 public:
  MdbDatabase(std::string path, MdbOptions options, std::shared_ptr<ReaderHelper> reader)
      : path_(std::move(path)),
        options_(options),
        reader_(std::move(reader)),
        client_(reader_->NewClient()) {}

  std::unique_ptr<Recordset> OpenRecordset(std::string_view source) override {
    ReadRequest request{path_, std::string(source), true, {}};
    if (!IsQueryText(source)) return OpenTable(Read(request), nullptr);
    const Query query = ParseQuery(source);
    request.table = query.table;
    request.all_columns = query.all_columns;
    request.columns = query.columns;
    if (query.where) request.columns.push_back(query.where->field);
    return OpenTable(Read(request), &query);
  }

 private:
  // How long the reader's copy of an unchanged file serves the next read.
  static constexpr double kSameReadSeconds = 0.5;

  struct Kept {
    FileVersion version;
    std::shared_ptr<const TableData> table;
  };

  std::shared_ptr<const TableData> Read(ReadRequest& request, bool again = true) {
    request.same_file = false;
    const std::string key = EncodeRequest(request);
    const std::optional<FileVersion> before = VersionOf(path_);
    const auto kept = kept_.find(key);
    if (before && kept != kept_.end() && kept->second.version == *before) return kept->second.table;
    kept_.erase(key);

    const double now = RealTimeNow();
    request.same_file =
        before && copy_ == before && (copy_settled_ || now - copy_read_at_ < kSameReadSeconds);
    std::shared_ptr<const TableData> table;
    const auto count = [&] {
      if (!options_.reads) return;
      ++options_.reads->asked;
      options_.reads->file_reads += !request.same_file;
    };
    try {
      table = reader_->Read(request, options_.time_limit, client_);
      count();
    } catch (const RunTimeError&) {
      count();
      copy_.reset();
      // Read while the file was being written: once more on what is there now.
      if (!again || request.same_file || VersionOf(path_) == before) throw;
      return Read(request, false);
    }
    if (!request.same_file) copy_read_at_ = now;
    const std::optional<FileVersion> after = VersionOf(path_);
    if (!before || after != before) {
      copy_.reset();
      return table;
    }
    copy_ = before;
    // Every write sets the change time to the present, which no one can set back.
    copy_settled_ = copy_read_at_ - Seconds(before->changed) >
                    std::chrono::duration<double>(options_.settled_after).count();
    if (copy_settled_) kept_[key] = {*before, table};
    return table;
  }

  std::string path_;
  MdbOptions options_;
  std::shared_ptr<ReaderHelper> reader_;
  long client_;
  std::map<std::string, Kept> kept_;
  std::optional<FileVersion> copy_;  // the file as the reader's copy found it
  double copy_read_at_ = 0;
  bool copy_settled_ = false;
};

}  // namespace

MdbEngine::MdbEngine(const std::string& reader, MdbOptions options)
    : options_(options), reader_(std::make_shared<ReaderHelper>(reader)) {}

std::shared_ptr<Database> MdbEngine::OpenDatabase(const std::string& path) {
  if (path.empty()) RaiseCannotOpen(path, ENOENT);
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) RaiseCannotOpen(path, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) RaiseCannotOpen(path, errno);
  if (!S_ISREG(st.st_mode)) RaiseNotAFile(path, st.st_mode);
  char head[32] = {};
  const ssize_t n = ::pread(fd.get(), head, sizeof head, 0);
  if (n < 0) RaiseCannotOpen(path, errno);
  if (!LooksLikeJet(std::string_view(head, static_cast<std::size_t>(n))))
    throw RunTimeError(err::kNotADatabase, "The file '" + path + "' is not a Jet database");
  return std::make_shared<MdbDatabase>(path, options_, reader_);
}

}  // namespace tallix::jet
