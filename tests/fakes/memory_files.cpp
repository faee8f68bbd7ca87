/*
 * An in-memory file system for tests. Put stores file contents under a path folded for separators
 * and case, and GetFile looks the path up again and wraps the shared bytes in a file object that
 * can be read as a text stream. Because the bytes are shared, a later Put for the same path
 * replaces the stored contents, but files already handed out keep reading the bytes they were
 * given.
 */
#include "fakes/memory_files.h"

#include <sstream>

#include "core/run_time_error.h"

namespace tallix::files {
namespace {

// Windows paths: either slash, any case.
std::string Folded(std::string s) {
  for (char& c : s)
    c = c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  return s;
}

class MemoryFile : public File {
 public:
  explicit MemoryFile(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  long long Size() const override { return static_cast<long long>(bytes_->size()); }
  std::unique_ptr<TextStream> OpenAsTextStream() override {
    // Each stream reads its own copy of the bytes, so separate streams do not share a read
    // position.
    return OpenTextStream(std::make_unique<std::istringstream>(*bytes_));
  }

 private:
  std::shared_ptr<const std::string> bytes_;
};

}  // namespace

void MemoryFileSystem::Put(const std::string& windows_path, std::string bytes) {
  files_[Folded(windows_path)] = std::make_shared<const std::string>(std::move(bytes));
}

std::shared_ptr<File> MemoryFileSystem::GetFile(const std::string& windows_path) {
  // Lookups are counted before the search, so a missing file also adds to the count.
  ++lookups;
  const auto it = files_.find(Folded(windows_path));
  if (it == files_.end()) throw RunTimeError(err::kFileNotFound, "File not found");
  return std::make_shared<MemoryFile>(it->second);
}

}  // namespace tallix::files
