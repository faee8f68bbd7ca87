/*
 * Maps Windows-style paths onto the host file system and opens the files found there as byte-wise
 * text streams. PathMap::ToHost turns a drive-letter or slash path into a host path, matching each
 * component without regard to case. HostFileSystem::GetFile refuses anything that is not a regular
 * file, and HostFile opens the file through a RegularFile descriptor wrapped in FdBuffer, FdStream
 * and ByteTextStream. Lines are read as single-byte text, lose a trailing carriage return and are
 * converted from Windows-1252 to UTF-8.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <istream>
#include <limits>
#include <sstream>
#include <streambuf>
#include <system_error>
#include <vector>

#include "core/run_time_error.h"
#include "core/text.h"
#include "platform/files/regular_file.h"

namespace tallix::files {
namespace fs = std::filesystem;

namespace {

char Lower(char c) {
  // ASCII only; every other byte, Windows-1252 letters included, is compared as it is.
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The entry of `folder` named `name` without regard to case; the first in
// name order when several differ only in case, empty when there is none.
std::string FindIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  std::string best;
  // An unreadable folder or a failed step ends the scan with whatever match has been found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (SameIgnoringCase(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  return best;
}

[[noreturn]] void RaiseFileNotFound() {
  throw RunTimeError(err::kFileNotFound, "File not found");
}

// Not found as a file, and the message says what stands there instead.
[[noreturn]] void RaiseNotRegular(const std::string& path, const std::string& why) {
  throw RunTimeError(err::kFileNotFound, "File not found: " + path + ": " + why);
}

// A single-byte text stream over any byte stream; positions are bytes.
class ByteTextStream : public TextStream {
 public:
  explicit ByteTextStream(std::unique_ptr<std::istream> in) : in_(std::move(in)) {
    in_->seekg(0, std::ios::end);
    // The size is taken once here, so Skip stops at the length the stream had when it was opened.
    size_ = static_cast<long long>(in_->tellg());
    in_->seekg(0, std::ios::beg);
  }

  void Skip(long long characters) override {
    if (characters <= 0 || AtEndOfStream()) return;
    const long long here = static_cast<long long>(in_->tellg());
    in_->seekg(std::min(size_, here + characters), std::ios::beg);
  }

  void SkipLine() override {
    if (!AtEndOfStream()) in_->ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }

  std::string ReadLine() override {
    // Error 62 is raised instead of returning an empty line, so callers check AtEndOfStream first.
    if (AtEndOfStream()) throw RunTimeError(62, "Input past end of file");
    std::string line;
    std::getline(*in_, line);
    // A line ending in CRLF loses its CR; a line ending in a bare LF is kept whole.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return Cp1252ToUtf8(line);
  }

  bool AtEndOfStream() const override {
    return !in_->good() || in_->peek() == std::char_traits<char>::eof();
  }

 private:
  std::unique_ptr<std::istream> in_;
  long long size_ = 0;
};

// The bytes of an open descriptor as a seekable stream buffer.
class FdBuffer : public std::streambuf {
 public:
  explicit FdBuffer(RegularFile file) : file_(std::move(file)) {}

 protected:
  int_type underflow() override {
    ssize_t n;
    // A read interrupted by a signal is retried; any other error reads as end of file.
    do n = ::read(file_.Fd(), buffer_, sizeof buffer_);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    // Example: after an 8192-byte read with 100 bytes consumed, tellg passes 0 from cur and the
    // kernel is moved back 8092 bytes to offset 100. The buffer is then emptied so the next read
    // refills from the new offset.
    if (dir == std::ios_base::cur) off -= egptr() - gptr();  // the kernel is ahead by the buffer
    const off_t at = ::lseek(file_.Fd(), off,
                             dir == std::ios_base::beg   ? SEEK_SET
                             : dir == std::ios_base::cur ? SEEK_CUR
                                                         : SEEK_END);
    setg(buffer_, buffer_, buffer_);
    return at < 0 ? pos_type(off_type(-1)) : pos_type(at);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
    return seekoff(off_type(pos), std::ios_base::beg, which);
  }

 private:
  RegularFile file_;
  char buffer_[8192];
};

class FdStream : public std::istream {
 public:
  // The base is built without a buffer because buffer_ is constructed after it; the buffer is
  // attached once it exists.
  explicit FdStream(RegularFile file) : std::istream(nullptr), buffer_(std::move(file)) {
    rdbuf(&buffer_);
  }

 private:
  FdBuffer buffer_;
};

class HostFile : public File {
 public:
  explicit HostFile(fs::path path) : path_(std::move(path)) {}
  long long Size() const override {
    std::error_code ec;
    const auto n = fs::file_size(path_, ec);
    // Any failure, including a file removed since GetFile, is reported as not found.
    if (ec) RaiseFileNotFound();
    return static_cast<long long>(n);
  }
  std::unique_ptr<TextStream> OpenAsTextStream() override {
    // Never blocks, though a FIFO may have taken the file's place since GetFile.
    RegularFile file = RegularFile::Open(path_.string(), O_RDONLY);
    if (file.NotRegular()) RaiseNotRegular(path_.string(), file.Why());
    // Every other open failure is reported as error 70.
    if (!file.Ok()) throw RunTimeError(70, "Permission denied");
    return std::make_unique<ByteTextStream>(std::make_unique<FdStream>(std::move(file)));
  }

 private:
  fs::path path_;
};

}  // namespace

PathMap::PathMap(std::string drive_c_folder) : drive_c_(std::move(drive_c_folder)) {}

std::string PathMap::DefaultDriveC() {
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, the prefix is looked for under the working folder.
  return std::string(home && *home ? home : ".") + "/.wine/drive_c";
}

std::string PathMap::ToHost(std::string_view windows_path) const {
  std::string path(windows_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  fs::path root;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    // Other drives sit beside drive C:, as in a Wine prefix.
    root = Lower(path[0]) == 'c'
               ? fs::path(drive_c_)
               : fs::path(drive_c_).parent_path() / ("drive_" + std::string(1, Lower(path[0])));
    rest.remove_prefix(2);
  } else if (!path.empty() && path[0] == '/') {
    root = "/";
  }

  // Components are matched one by one; "." and ".." never climb above the
  // drive's folder, as C:\.. is C:\ on Windows.
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The <= lets the last component be taken when no slash follows it, and empty parts are skipped.
  // Example: "C:\a\..\..\b" leaves only b.
  while (start <= rest.size()) {
    const std::size_t slash = std::min(rest.find('/', start), rest.size());
    const std::string part(rest.substr(start, slash - start));
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }

  fs::path host = root;
  bool found_so_far = true;
  for (const std::string& part : parts) {
    std::error_code ec;
    if (found_so_far && !fs::exists(host / part, ec)) {
      // A relative path with nothing matched yet is searched for in the working folder.
      const std::string match = FindIgnoringCase(host.empty() ? fs::path(".") : host, part);
      if (!match.empty()) {
        host /= match;
        continue;
      }
      found_so_far = false;  // nothing further down can exist either
    }
    host /= part;
  }
  return host.string();
}

std::unique_ptr<TextStream> OpenTextStream(std::unique_ptr<std::istream> in) {
  return std::make_unique<ByteTextStream>(std::move(in));
}

std::shared_ptr<File> HostFileSystem::GetFile(const std::string& windows_path) {
  fs::path host = map_.ToHost(windows_path);
  std::error_code ec;
  // A non-empty kind names what stands at the path. Otherwise anything that is not a regular file,
  // including a path that does not exist, is reported as plain not found.
  if (const std::string kind = NotRegularKind(host.string()); !kind.empty())
    RaiseNotRegular(host.string(), kind + ", not a regular file");
  if (!fs::is_regular_file(host, ec)) RaiseFileNotFound();
  return std::make_shared<HostFile>(std::move(host));
}

}  // namespace tallix::files
