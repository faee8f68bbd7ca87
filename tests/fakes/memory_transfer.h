#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/transfer/transfer.h"

namespace tallix {

// Records the commands, for tests.
class MemoryTransfer : public Transfer {
 public:
  void Execute(const std::string&, const std::string& command) override {
    commands.push_back(command);
  }
  void SetReport(std::function<void(const std::string& line)> report) override {
    this->report = std::move(report);
  }
  std::vector<std::string> commands;
  std::function<void(const std::string& line)> report;
};

}  // namespace tallix
