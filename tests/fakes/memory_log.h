#pragma once
#include <string>
#include <vector>

#include "core/log_writer.h"

namespace tallix {

// Keeps the lines in memory, for tests.
class MemoryLog : public LogWriter {
 public:
  void WriteLog(const std::string& message) override { lines.push_back(message); }
  std::vector<std::string> lines;
};

}  // namespace tallix
