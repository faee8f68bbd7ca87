#pragma once
// Where the program's activity lines go: one call, one line.
#include <string>

namespace tallix {

class LogWriter {
 public:
  virtual ~LogWriter() = default;
  virtual void WriteLog(const std::string& message) = 0;
};

}  // namespace tallix
