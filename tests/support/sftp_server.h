/*
 * Starts an OpenSSH server as a child process on a loopback port, using a private config and
 * freshly generated ed25519 keys in a temp folder, so tests can upload over SFTP. The constructor
 * works in order: it makes the keys, authorizes the client key, writes the config, launches sshd
 * in the foreground, and waits up to 20 seconds for "Server listening" in its output before
 * marking it usable. Tests take key paths, fingerprints and a known_hosts file from the same
 * folder. Stop, or the destructor, sends SIGTERM and waits.
 */
#pragma once
// Debian's OpenSSH server on 127.0.0.1 with keys made for the test, serving
// SFTP to the key the test holds. Needs root (sshd's privilege separation);
// Usable() says whether it started.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/child_process.h"
#include "support/ftp_server.h"
#include "support/run_command.h"
#include "support/temp_folder.h"

namespace tallix::testing {

class SftpServer {
 public:
  SftpServer() {
    // Without root or an installed sshd the object stays unusable, with port 0 and no process, so
    // Output() returns an empty string.
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/sbin/sshd")) return;
    const auto dir = folder_.Path();
    // other_key is never authorized; it gives tests a valid key and fingerprint that belong to
    // neither the server nor the client.
    for (const char* key : {"host_key", "client_key", "other_key"}) {
      RunCommand("ssh-keygen -q -t ed25519 -N '' -f " + (dir / key).string());
    }
    std::filesystem::copy_file(dir / "client_key.pub", dir / "authorized_keys");
    // sshd's privilege separation directory; create_directories does nothing when it already
    // exists.
    std::filesystem::create_directories("/run/sshd");
    // The port is only known to be free at this moment; sshd binds it a little later.
    port_ = FreePort();
    // StrictModes no lets sshd use key files in the temp folder whatever their owner and modes;
    // LogLevel VERBOSE puts connection lines into the output that tests search.
    std::ofstream(dir / "sshd_config")
        << "Port " << port_ << "\nListenAddress 127.0.0.1\n"
        << "HostKey " << (dir / "host_key").string() << "\n"
        << "AuthorizedKeysFile " << (dir / "authorized_keys").string() << "\n"
        << "PidFile " << (dir / "sshd.pid").string() << "\n"
        << "StrictModes no\nUsePAM no\nPasswordAuthentication no\n"
        << "KbdInteractiveAuthentication no\nLogLevel VERBOSE\n"
        << "Subsystem sftp internal-sftp\n";
    // -D keeps sshd in the foreground, so signalling the child stops the server itself; -e sends
    // its log to stderr instead of syslog.
    process_ =
        std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f",
                                                                (dir / "sshd_config").string()},
                                       (dir / "sshd.out").string());
    // Usable only once the listening line appears within 20 seconds; otherwise tests skip and show
    // Output().
    usable_ = Eventually([&] { return Output().find("Server listening") != std::string::npos; },
                         std::chrono::seconds(20));
  }
  ~SftpServer() { Stop(); }
  // Stop can run twice: the first call resets process_, so the destructor's call then returns at
  // once.
  void Stop() {
    if (!process_) return;
    process_->Signal(SIGTERM);
    process_->Wait(std::chrono::seconds(10));
    process_.reset();
  }
  bool Usable() const { return usable_; }
  int Port() const { return port_; }
  std::filesystem::path ClientKey() const { return folder_.Path() / "client_key"; }
  std::filesystem::path OtherKey() const { return folder_.Path() / "other_key"; }
  // The host key's SHA256 fingerprint in base64, as ssh-keygen -l shows it after "SHA256:".
  std::string HostKeySha256() const { return Fingerprint(folder_.Path() / "host_key.pub"); }
  // Empty when ssh-keygen prints no "SHA256:" text, the same as HostKeySha256.
  std::string OtherKeySha256() const { return Fingerprint(folder_.Path() / "other_key.pub"); }
  // A known_hosts file naming the server by its address and port.
  std::filesystem::path KnownHosts() const {
    // Rewritten on each call, from the first two whitespace-separated fields (key type and base64)
    // of the host's public key; the bracketed form names the non-default port.
    const auto path = folder_.Path() / "known_hosts";
    std::ifstream in(folder_.Path() / "host_key.pub");
    std::string type, key;
    in >> type >> key;
    std::ofstream(path) << "[127.0.0.1]:" << port_ << " " << type << " " << key << "\n";
    return path;
  }
  std::string Output() const { return process_ ? process_->Output() : std::string(); }

 private:
  // For output such as "256 SHA256:AbC comment (ED25519)", the substring starts 7 characters after
  // "SHA256:" and stops at the next space, which leaves just "AbC".
  static std::string Fingerprint(const std::filesystem::path& pub) {
    const std::string out = RunCommand("ssh-keygen -l -E sha256 -f " + pub.string()).out;
    const std::size_t at = out.find("SHA256:");
    if (at == std::string::npos) return {};
    return out.substr(at + 7, out.find(' ', at) - at - 7);
  }

  TempFolder folder_{"tallix_sftp"};
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  bool usable_ = false;
};

}  // namespace tallix::testing
