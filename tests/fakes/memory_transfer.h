/*
 * Stands in for the upload channel. Each Put is recorded in order with its local path and remote
 * name, and Uploads compare by value so a test can match the whole list. The report callback is
 * only stored, so a test can call it.
 */
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/transfer/transfer.h"

namespace tallix {

// Records the uploads asked for, for tests.
class MemoryTransfer : public Transfer {
 public:
  struct Upload {
    std::string local_path, remote_name;
    bool operator==(const Upload&) const = default;
  };
  void Put(const std::string& local_path, const std::string& remote_name) override {
    puts.push_back({local_path, remote_name});
  }
  void SetReport(std::function<void(const std::string& line)> report) override {
    this->report = std::move(report);
  }
  std::vector<Upload> puts;
  std::function<void(const std::string& line)> report;
};

}  // namespace tallix
