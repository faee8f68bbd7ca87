#pragma once
// A FIFO, a directory or a socket made where a test expects the program to
// find a file, so it can check that nothing blocks and the refusal is clear.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tallix::testing {

struct NotRegular {
  const char* kind;   // as the program names it: "a FIFO (named pipe)", ...
  const char* label;  // for the test's name
};

inline constexpr NotRegular kNotRegular[] = {
    {"a FIFO (named pipe)", "Fifo"}, {"a directory", "Directory"}, {"a socket", "Socket"}};

// Puts one of kNotRegular at `path` (which must not exist yet).
inline void MakeNotRegular(const NotRegular& what, const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  const std::string p = path.string();
  const std::string kind = what.kind;
  if (kind == "a directory") {
    std::filesystem::create_directory(path);
  } else if (kind == "a socket") {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (p.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + p);
    std::memcpy(address.sun_path, p.c_str(), p.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);  // the socket file stays
    if (!bound) throw std::runtime_error("cannot make a socket at " + p);
  } else if (::mkfifo(p.c_str(), 0644) != 0) {
    throw std::runtime_error("cannot make a FIFO at " + p);
  }
}

}  // namespace tallix::testing
