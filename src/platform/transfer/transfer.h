#pragma once
// The transfer control: the server's connection settings and the upload.
// Put only starts the transfer; the caller never waits for it.
#include <functional>
#include <string>
#include <vector>

namespace tallix {

class Transfer {
 public:
  virtual ~Transfer() = default;
  std::string URL;
  std::string UserName;
  std::string Password;
  // Uploads the file at `local_path` (on this host) as `remote_name` (a
  // path from the login folder, such as "www/RankingTable.htm"). The file
  // is read when its upload starts, not here.
  virtual void Put(const std::string& local_path, const std::string& remote_name) = 0;
  // Where a change in the uploads' outcome is told (failing, working again).
  // It may be called on another thread; nullptr stops it before its owner goes.
  virtual void SetReport(std::function<void(const std::string& line)> report) { (void)report; }
};

// Publishing switched off: nothing is sent.
class NoTransfer : public Transfer {
 public:
  void Put(const std::string&, const std::string&) override {}
};

}  // namespace tallix
