/*
 * Opens paths for reading or writing so that anything other than a regular file is turned away
 * before an open can hang on it. The kind is looked up by path before the open and again after a
 * failed open, then checked once more on the descriptor itself. RegularFile owns the descriptor,
 * closing it on destruction or move-assignment unless Release hands it over, and keeps either an
 * errno or a kind text for Why. ReadRegularFile uses Open and reads the whole file in 64 KiB
 * chunks.
 */
#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tallix::files {
namespace {

// Callers treat an empty result as a regular file, so every other branch must return non-empty
// text.
std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a plain file";
}

}  // namespace

std::string NotRegularKind(const std::string& path) {
  struct stat st {};
  // A failed stat, as for a missing path, also gives empty text, so Open goes on and reports the
  // open's own errno.
  return ::stat(path.c_str(), &st) == 0 ? KindOf(st.st_mode) : "";
}

RegularFile RegularFile::Open(const std::string& path, int flags, mode_t create_mode) {
  RegularFile file;
  auto refuse = [&](std::string kind) {
    file.kind_ = std::move(kind);
    file.error_ = ENODEV;
    return std::move(file);
  };
  // Looked at first: opening a FIFO blocks for its other end, a socket
  // cannot be opened at all and would only give a puzzling error.
  if (std::string kind = NotRegularKind(path); !kind.empty()) return refuse(std::move(kind));
  // O_NONBLOCK keeps the open from waiting should a FIFO take the path's place after the check.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, create_mode);
  if (fd < 0) {
    const int error = errno;
    // Replaced between the look and the open.
    if (std::string kind = NotRegularKind(path); !kind.empty()) return refuse(std::move(kind));
    file.error_ = error;
    return file;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int error = errno;
    ::close(fd);
    // st is zero-initialised, so a mode of 0 here means fstat itself failed and its errno is
    // reported instead of a kind.
    if (st.st_mode != 0) return refuse(KindOf(st.st_mode));
    file.error_ = error;
    return file;
  }
  const int status = ::fcntl(fd, F_GETFL);
  // Reads and writes on the kept descriptor then block as usual; if F_GETFL fails, the descriptor
  // stays non-blocking.
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  file.fd_ = fd;
  return file;
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(other.error_), kind_(std::move(other.kind_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    kind_ = std::move(other.kind_);
  }
  return *this;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RegularFile::Why() const {
  if (!kind_.empty()) return kind_ + ", not a regular file";
  // With no recorded errno, EIO's text stands in.
  return std::strerror(error_ ? error_ : EIO);
}

int RegularFile::Release() {
  return std::exchange(fd_, -1);
}

bool ReadRegularFile(const std::string& path, std::string& contents, std::string& why) {
  RegularFile file = RegularFile::Open(path, O_RDONLY);
  if (!file.Ok()) {
    why = file.Why();
    return false;
  }
  contents.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return false;
    }
    // A zero-byte read is end of file; contents then holds every byte read.
    if (n == 0) return true;
    contents.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace tallix::files
