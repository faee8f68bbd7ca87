#pragma once
#include <map>
#include <memory>
#include <string>

#include "platform/files/files.h"

namespace tallix::files {

// Files held in memory as byte strings, by Windows path (found without
// regard to case, as Windows finds them).
class MemoryFileSystem : public FileSystem {
 public:
  void Put(const std::string& windows_path, std::string bytes);
  std::shared_ptr<File> GetFile(const std::string& windows_path) override;
  int lookups = 0;  // GetFile calls, so a test can tell the log was never looked for

 private:
  std::map<std::string, std::shared_ptr<const std::string>> files_;
};

}  // namespace tallix::files
