#pragma once
// Publishing by FTP: the settings, the outcome of an upload, and the transfer
// control that runs uploads on a thread of its own (the backend over libcurl
// is CurlTransfer).
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "platform/transfer/transfer.h"

namespace tallix {

enum class FtpTls { Off, Try, Require };

struct FtpSettings {
  int port = 21;
  FtpTls tls = FtpTls::Try;
  std::string ca_file = {};  // "" for the system's certificate authorities
  long connect_timeout_s = 15;
  long stall_timeout_s = 30;  // a transfer that moves nothing this long is abandoned
  // The folder the files go in, as a URL: ftp://, ftps:// (TLS required),
  // sftp:// or file://; a remote name's own folder is then left out. Empty:
  // the files go to their remote names under the FTP login folder.
  std::string site = {};
  std::string key_file = {};         // sftp: the private key file
  std::string host_key_sha256 = {};  // sftp: the server's key, base64 SHA256
  std::string known_hosts = {};      // sftp: a known_hosts file holding the server's key
};

// Why `site` cannot be published to, or "" when it can: an unknown scheme,
// or an sftp:// site whose server key nobody vouches for.
std::string SiteProblem(const FtpSettings& settings);

// What became of the newest upload.
struct UploadOutcome {
  bool done = false;  // false while none has ended
  bool ok = false;
  std::string error;         // the library's error text when it failed
  std::string kind;          // the failure without its particulars (times, counts)
  bool plain_login = false;  // the password went unencrypted (a server without TLS)
};

class FtpTransfer : public Transfer {
 public:
  // Waits until no upload runs or waits; false when `limit` passed first.
  virtual bool WaitIdle(std::chrono::milliseconds limit) = 0;
  virtual UploadOutcome LastOutcome() const = 0;
  // The newest ended upload of each remote name, in the order the names
  // were first put: a run that sends several files says what became of each.
  virtual std::vector<std::pair<std::string, UploadOutcome>> Outcomes() const = 0;
  // "ftp://HOST:PORT" (or the site without its user), as the log lines name the server.
  virtual std::string ServerText(const std::string& url) const = 0;
};

}  // namespace tallix
