#pragma once
// Opening the files the program is given without ever blocking: a FIFO, a
// directory, a socket or a device standing where a file should be is
// refused at once, with a reason that says what stands there.
#include <sys/types.h>

#include <string>

namespace tallix::files {

// What stands at `path` when it is there and not a regular file ("a FIFO
// (named pipe)", "a directory", "a socket", "a character device", ...);
// empty for a regular file and for nothing at all.
std::string NotRegularKind(const std::string& path);

// A descriptor of a regular file, or the reason there is none.
class RegularFile {
 public:
  // Opens `path` with `flags` (O_RDONLY, O_WRONLY | O_APPEND | O_CREAT, ...;
  // O_CLOEXEC is added) without blocking: what is not a regular file is
  // refused before or right after the open, and O_NONBLOCK is cleared on
  // the descriptor kept.
  static RegularFile Open(const std::string& path, int flags, mode_t create_mode = 0644);

  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  ~RegularFile();

  bool Ok() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // The errno of a failed open; ENODEV when something other than a regular
  // file stands there.
  int Error() const { return error_; }
  bool NotRegular() const { return !kind_.empty(); }
  // Why it failed, to follow "PATH: ": "a FIFO (named pipe), not a regular
  // file", or the system's text ("No such file or directory").
  std::string Why() const;
  // Hands the descriptor over; the caller closes it.
  int Release();

 private:
  RegularFile() = default;
  int fd_ = -1;
  int error_ = 0;
  std::string kind_;
};

// The whole content of the regular file at `path`; false, with `why` as
// RegularFile::Why() gives it, when it cannot be read.
bool ReadRegularFile(const std::string& path, std::string& contents, std::string& why);

}  // namespace tallix::files
