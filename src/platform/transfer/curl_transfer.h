#pragma once
// The transfer control over libcurl: one worker thread uploads; a put that
// comes while an upload runs waits, replacing any older waiting put of the
// same remote name, so the newest file wins and nothing queues up. Put
// returns at once. Every file goes up under a temporary name in its folder
// and is then renamed over the old one, so a reader never meets half a file
// and a failed upload leaves the old one.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/transfer/ftp_transfer.h"

namespace tallix {

class CurlTransfer : public FtpTransfer {
 public:
  explicit CurlTransfer(FtpSettings settings);
  ~CurlTransfer() override;  // abandons an upload in flight at once
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Missing folders of `remote_name` are made on the server. Raises error 5
  // when either name is empty.
  void Put(const std::string& local_path, const std::string& remote_name) override;
  void SetReport(std::function<void(const std::string& line)> report) override;

  bool WaitIdle(std::chrono::milliseconds limit) override;
  UploadOutcome LastOutcome() const override;
  std::vector<std::pair<std::string, UploadOutcome>> Outcomes() const override;
  std::string ServerText(const std::string& url) const override;

 private:
  struct Job {
    std::string url, user, password, local_path, remote_path;
  };
  void Work();
  UploadOutcome Upload(const Job& job);
  UploadOutcome CopyLocal(const Job& job, const std::string& bytes);
  void Tell(const Job& job, const UploadOutcome& outcome);
  void WarnPlainLogin(const Job& job);

  FtpSettings settings_;
  void* multi_ = nullptr;  // CURLM*, woken to abandon an upload

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Job> waiting_;  // at most one per remote name, oldest first
  bool busy_ = false;
  bool stopping_ = false;
  UploadOutcome last_;
  std::vector<std::pair<std::string, UploadOutcome>> outcomes_;  // by remote name

  std::mutex report_mutex_;
  std::function<void(const std::string&)> report_;
  std::string told_;  // the kind of failure last told, "" while uploads work
  bool plain_told_ = false;

  std::thread worker_;
};

}  // namespace tallix
