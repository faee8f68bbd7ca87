#include "platform/transfer/curl_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "core/run_time_error.h"
#include "platform/files/regular_file.h"

namespace tallix {
namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// "FTP://host" or a bare host; an IPv6 address goes in brackets in a URL.
std::string HostOf(const std::string& url) {
  std::string host = url;
  if (Lower(host.substr(0, 6)) == "ftp://") host = host.substr(6);
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  return host;
}

// Splits on '/', escapes each part and joins them with a leading '/'. Empty parts are dropped, so
// "a b//c" gives "/a%20b/c" and an empty path gives "". The `<=` lets the part after the last
// slash be handled; then from becomes size+1 and the loop ends.
std::string EscapedPath(CURL* easy, const std::string& remote) {
  std::string out;
  std::size_t from = 0;
  while (from <= remote.size()) {
    std::size_t slash = remote.find('/', from);
    if (slash == std::string::npos) slash = remote.size();
    const std::string part = remote.substr(from, slash - from);
    if (!part.empty()) {
      char* escaped = curl_easy_escape(easy, part.c_str(), static_cast<int>(part.size()));
      out += "/" + std::string(escaped ? escaped : "");
      curl_free(escaped);
    }
    from = slash + 1;
  }
  return out;
}

// A read cursor over the page bytes, which must outlive the transfer that reads them.
struct Source {
  const std::string* bytes;
  std::size_t at = 0;
};

// Copies at most size*count bytes from the cursor and advances it. A return of 0 at the end tells
// curl the upload body is complete.
size_t ReadSource(char* buffer, size_t size, size_t count, void* user) {
  auto* source = static_cast<Source*>(user);
  const std::size_t n = std::min(size * count, source->bytes->size() - source->at);
  std::memcpy(buffer, source->bytes->data() + source->at, n);
  source->at += n;
  return n;
}

// The caller checks error, not the returned text, because an empty file is valid.
std::string ReadWhole(const std::string& path, std::string& error) {
  std::string text, why;
  if (!files::ReadRegularFile(path, text, why)) error = "cannot read " + path + ": " + why;
  return text;
}

// What the control connection showed: whether the password was sent, and
// whether anything went through TLS at all.
struct LoginWatch {
  bool password_sent = false;
  bool tls = false;
};

// Sees every protocol line curl logs. Encrypted traffic, or a 234 reply to AUTH, marks TLS; an
// outgoing PASS marks the password as sent. Upload reports a plain login when the password went
// but TLS never showed. Returning 0 is what curl expects.
int WatchLogin(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto* watch = static_cast<LoginWatch*>(user);
  if (type == CURLINFO_SSL_DATA_IN || type == CURLINFO_SSL_DATA_OUT) watch->tls = true;
  // 234: the server took AUTH TLS or AUTH SSL
  if (type == CURLINFO_HEADER_IN && size >= 4 && std::memcmp(data, "234 ", 4) == 0)
    watch->tls = true;
  if (type == CURLINFO_HEADER_OUT && size >= 5 && std::memcmp(data, "PASS ", 5) == 0)
    watch->password_sent = true;
  return 0;
}

// Try, and any value not listed, falls through to CURLUSESSL_TRY.
long TlsLevel(FtpTls tls) {
  switch (tls) {
    case FtpTls::Off:
      return CURLUSESSL_NONE;
    case FtpTls::Require:
      return CURLUSESSL_ALL;
    case FtpTls::Try:
      break;
  }
  return CURLUSESSL_TRY;
}

std::string SchemeOf(const std::string& url) {
  const std::size_t colon = url.find("://");
  // Lowercased text before "://"; a bare host has no scheme, so it yields an empty string.
  return colon == std::string::npos ? std::string() : Lower(url.substr(0, colon));
}

// "%20" and the like in a URL's path, back to bytes.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' needs two hex digits after it, so "a%20b" gives "a b" while a trailing "%2" stays as
    // it is.
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The site's folder path: what follows the authority, "/" at least.
std::string SitePath(const std::string& site) {
  const std::size_t start = site.find("://");
  const std::size_t slash = site.find('/', start == std::string::npos ? 0 : start + 3);
  return slash == std::string::npos ? "/" : Unescaped(site.substr(slash));
}

std::string WithSlash(std::string url) {
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

std::string BaseName(const std::string& remote) {
  const std::size_t slash = remote.rfind('/');
  return slash == std::string::npos ? remote : remote.substr(slash + 1);
}

// A path for an SFTP quote command: "/~/" means the login folder, which a
// relative path names; quotes keep blanks inside one argument.
std::string SftpQuoted(const std::string& path) {
  // "/~/web/a b.htm" becomes "\"web/a b.htm\"".
  std::string p = path.rfind("/~/", 0) == 0 ? path.substr(3) : path;
  std::string out = "\"";
  for (char c : p) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The temporary name a file goes up under, in the same folder.
std::string TemporaryName(const std::string& name) {
  // "index.htm" goes up as ".index.htm.tmp".
  return "." + name + ".tmp";
}

// The site without its user part, as a log line names the server.
std::string WithoutUser(const std::string& site) {
  const std::size_t start = site.find("://");
  if (start == std::string::npos) return site;
  const std::size_t at = site.find('@', start + 3);
  const std::size_t slash = site.find('/', start + 3);
  if (at == std::string::npos || (slash != std::string::npos && at > slash)) return site;
  return site.substr(0, start + 3) + site.substr(at + 1);
}

}  // namespace

// An empty string means no problem. An empty site is accepted because uploads then go to the host
// in the job's URL.
std::string SiteProblem(const FtpSettings& settings) {
  if (settings.site.empty()) return {};
  const std::string scheme = SchemeOf(settings.site);
  if (scheme != "ftp" && scheme != "ftps" && scheme != "sftp" && scheme != "file") {
    return "the URL " + settings.site + " is not ftp://, ftps://, sftp:// or file://";
  }
  if (scheme == "sftp" && settings.host_key_sha256.empty() && settings.known_hosts.empty()) {
    return "an sftp:// URL needs the server's key: --publish-host-key SHA256 or a known_hosts "
           "file (--publish-known-hosts, default ~/.ssh/known_hosts)";
  }
  if (scheme == "file" && SitePath(settings.site).empty()) return "file:// names no folder";
  return {};
}

CurlTransfer::CurlTransfer(FtpSettings settings) : settings_(std::move(settings)) {
  static std::once_flag once;
  // call_once keeps curl_global_init to one call per process, however many objects are made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_ = curl_multi_init();
  // The thread starts last, so every member it reads is already set.
  worker_ = std::thread([this] { Work(); });
}

CurlTransfer::~CurlTransfer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Waiting jobs are dropped; only an upload already running gets to notice stopping_.
    waiting_.clear();
  }
  changed_.notify_all();
  // Wakes the worker out of curl_multi_poll at once instead of after its one-second timeout.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  worker_.join();
  // Cleanup comes after join because the worker uses the multi handle until it returns.
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlTransfer::Put(const std::string& local_path, const std::string& remote_name) {
  if (local_path.empty() || remote_name.empty()) {
    throw RunTimeError(err::kInvalidCall, "Invalid procedure call or argument: put \"" +
                                              local_path + "\" as \"" + remote_name + "\"");
  }
  // The URL, user name and password in force at the time of Put go with the job, so later changes
  // do not reach it.
  Job job{URL, UserName, Password, local_path, remote_name};
  {
    std::lock_guard lock(mutex_);
    // An older waiting put of the same name is dropped: its file is stale.
    const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                   [&](const Job& w) { return w.remote_path == job.remote_path; });
    // Replacing in place keeps the older job's place in the queue.
    if (same != waiting_.end()) {
      *same = std::move(job);
    } else {
      waiting_.push_back(std::move(job));
    }
  }
  changed_.notify_all();
}

void CurlTransfer::SetReport(std::function<void(const std::string& line)> report) {
  std::lock_guard lock(report_mutex_);
  report_ = std::move(report);
}

bool CurlTransfer::WaitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Returns true once the queue is empty and no upload runs, false if the limit passes first; Work
  // notifies after every job.
  return changed_.wait_for(lock, limit, [this] { return !busy_ && waiting_.empty(); });
}

UploadOutcome CurlTransfer::LastOutcome() const {
  std::lock_guard lock(mutex_);
  return last_;
}

std::vector<std::pair<std::string, UploadOutcome>> CurlTransfer::Outcomes() const {
  std::lock_guard lock(mutex_);
  return outcomes_;
}

std::string CurlTransfer::ServerText(const std::string& url) const {
  if (!settings_.site.empty()) return WithoutUser(settings_.site);
  // Without a site the text is built from the job's URL, or URL itself when that is empty, with
  // the configured port.
  return "ftp://" + HostOf(url.empty() ? URL : url) + ":" + std::to_string(settings_.port);
}

void CurlTransfer::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    // Jobs are taken first in, first out.
    const Job job = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    busy_ = true;
    // The lock is released for the upload so Put, WaitIdle and the outcome getters are not held up
    // by a slow server.
    lock.unlock();
    const UploadOutcome outcome = Upload(job);
    if (outcome.plain_login) WarnPlainLogin(job);
    Tell(job, outcome);
    lock.lock();
    busy_ = false;
    // Once stopping, outcomes are no longer recorded.
    if (!stopping_) {
      last_ = outcome;
      const auto same = std::find_if(outcomes_.begin(), outcomes_.end(), [&](const auto& named) {
        return named.first == job.remote_path;
      });
      if (same != outcomes_.end()) {
        same->second = outcome;
      } else {
        outcomes_.emplace_back(job.remote_path, outcome);
      }
    }
    changed_.notify_all();
  }
}

// Every return has done set. Failure kinds come from this function's own text or from curl's error
// text.
UploadOutcome CurlTransfer::Upload(const Job& job) {
  UploadOutcome outcome;
  outcome.done = true;
  // Read now, not at Put: the page on disk is always whole and newest.
  const std::string page = ReadWhole(job.local_path, outcome.error);
  if (!outcome.error.empty()) {
    outcome.kind = "page unreadable";
    return outcome;
  }
  // curl opens the bundle itself; a FIFO there would hold this thread for good.
  if (const std::string kind = files::NotRegularKind(settings_.ca_file); !kind.empty()) {
    outcome.error =
        "cannot read the CA bundle " + settings_.ca_file + ": " + kind + ", not a regular file";
    outcome.kind = "CA bundle unreadable";
    return outcome;
  }

  const std::string scheme = SchemeOf(settings_.site);
  if (scheme == "file") return CopyLocal(job, page);

  CURL* easy = curl_easy_init();
  CURLM* multi = static_cast<CURLM*>(multi_);
  char detail[CURL_ERROR_SIZE] = "";
  Source source{&page};
  // The file goes up as a temporary name beside the old one, then a rename
  // replaces the old one in one step once every byte is there.
  std::string target;
  std::string name;
  curl_slist* rename = nullptr;
  long tls = TlsLevel(settings_.tls);
  if (settings_.site.empty()) {
    const std::size_t slash = job.remote_path.rfind('/');
    name = BaseName(job.remote_path);
    const std::string folder = slash == std::string::npos ? "" : job.remote_path.substr(0, slash);
    target = "ftp://" + HostOf(job.url) + ":" + std::to_string(settings_.port) +
             EscapedPath(easy, folder + "/" + TemporaryName(name));
  } else {
    name = BaseName(job.remote_path);
    std::string site = WithSlash(settings_.site);
    if (scheme == "ftps") {
      site = "ftp" + site.substr(4);  // explicit TLS on the FTP port, required
      tls = CURLUSESSL_ALL;
    }
    target = site + EscapedPath(easy, TemporaryName(name)).substr(1);
  }
  if (scheme == "sftp") {
    // SFTP rename commands take full paths built from the site's folder, not names relative to the
    // upload.
    const std::string folder = WithSlash(SitePath(settings_.site));
    rename = curl_slist_append(rename, ("rename " + SftpQuoted(folder + TemporaryName(name)) + " " +
                                        SftpQuoted(folder + name))
                                           .c_str());
    if (!settings_.key_file.empty()) {
      curl_easy_setopt(easy, CURLOPT_SSH_PRIVATE_KEYFILE, settings_.key_file.c_str());
    }
    if (!settings_.host_key_sha256.empty()) {
      curl_easy_setopt(easy, CURLOPT_SSH_HOST_PUBLIC_KEY_SHA256, settings_.host_key_sha256.c_str());
    }
    if (!settings_.known_hosts.empty()) {
      curl_easy_setopt(easy, CURLOPT_SSH_KNOWNHOSTS, settings_.known_hosts.c_str());
    }
    // With a key file only public-key login is offered, otherwise only password login.
    curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES,
                     settings_.key_file.empty() ? static_cast<long>(CURLSSH_AUTH_PASSWORD)
                                                : static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
  } else {
    // FTP runs these in the file's folder, after the upload.
    rename = curl_slist_append(rename, ("RNFR " + TemporaryName(name)).c_str());
    rename = curl_slist_append(rename, ("RNTO " + name).c_str());
    // Folders missing on the way to the file are created on FTP.
    curl_easy_setopt(easy, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR));
    curl_easy_setopt(easy, CURLOPT_USE_SSL, tls);
  }
  curl_easy_setopt(easy, CURLOPT_POSTQUOTE, rename);
  curl_easy_setopt(easy, CURLOPT_URL, target.c_str());
  if (!job.user.empty()) curl_easy_setopt(easy, CURLOPT_USERNAME, job.user.c_str());
  // FTP always gets a password, even an empty one; an sftp job without one sets none.
  if (!job.password.empty() || scheme != "sftp") {
    curl_easy_setopt(easy, CURLOPT_PASSWORD, job.password.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadSource);
  curl_easy_setopt(easy, CURLOPT_READDATA, &source);
  curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(page.size()));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, settings_.connect_timeout_s);
  // A transfer slower than 1 byte per second for stall_timeout_s seconds is aborted.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, settings_.stall_timeout_s);
  curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings_.stall_timeout_s);
  if (!settings_.ca_file.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.ca_file.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
  // Keeps curl from using signals for its timeouts, as this runs on a worker thread.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  LoginWatch login;
  curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, WatchLogin);
  curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &login);
  curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);  // only feeds WatchLogin; nothing is printed

  // Drives the transfer through the multi handle, polling up to one second at a time and checking
  // stopping_ after each poll. A destructor therefore ends a stalled upload within about a second,
  // and an abandoned one keeps CURLE_ABORTED_BY_CALLBACK. Otherwise the result comes from the DONE
  // message, and the handle is removed so the second pass can add it again.
  const auto perform = [&] {
    CURLcode result = CURLE_OK;
    curl_multi_add_handle(multi, easy);
    for (int running = 1; running;) {
      curl_multi_perform(multi, &running);
      if (!running) break;
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
      std::lock_guard lock(mutex_);
      if (stopping_) {
        result = CURLE_ABORTED_BY_CALLBACK;
        std::strcpy(detail, "abandoned: the program is ending");
        break;
      }
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    return result;
  };
  CURLcode result = perform();
  curl_slist* replace = nullptr;
  // A failed rename leaves the temporary file already uploaded. The same handle is reused with no
  // body, quote commands run before a plain request to the site folder, and the upload is not sent
  // again.
  if (scheme == "sftp" && result == CURLE_QUOTE_ERROR) {
    // OpenSSH's server renames only onto a free name (SFTP version 3, and
    // libssh2 offers no POSIX rename): the old file goes just before the
    // rename, so a reader may miss the file for one round trip but never
    // meets half of one.
    const std::string folder = WithSlash(SitePath(settings_.site));
    replace = curl_slist_append(replace, ("rm " + SftpQuoted(folder + name)).c_str());
    replace = curl_slist_append(replace, ("rename " + SftpQuoted(folder + TemporaryName(name)) +
                                          " " + SftpQuoted(folder + name))
                                             .c_str());
    // Cleared so the error text shows only the second pass.
    detail[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTQUOTE, nullptr);
    curl_easy_setopt(easy, CURLOPT_QUOTE, replace);
    const std::string site = WithSlash(settings_.site);
    curl_easy_setopt(easy, CURLOPT_URL, site.c_str());
    result = perform();
  }
  // The easy handle goes first; the command lists it points at are freed after it.
  curl_easy_cleanup(easy);
  curl_slist_free_all(rename);
  curl_slist_free_all(replace);

  outcome.ok = result == CURLE_OK;
  outcome.plain_login = login.password_sent && !login.tls;
  if (!outcome.ok) {
    // The detail usually ends with the general text; then it says it all.
    const std::string general = curl_easy_strerror(result);
    outcome.kind = general;
    const std::string specific = detail;
    // A detail "Timeout was reached after 30 s" that contains the general "Timeout was reached" is
    // used alone; an unrelated detail is appended after a colon; no detail leaves the general
    // text.
    outcome.error = specific.empty()                              ? general
                    : specific.find(general) != std::string::npos ? specific
                                                                  : general + ": " + specific;
  }
  return outcome;
}

// Writes the bytes to the temporary name, forces them to disk, then renames over the old file in
// the same folder.
UploadOutcome CurlTransfer::CopyLocal(const Job& job, const std::string& bytes) {
  namespace fs = std::filesystem;
  UploadOutcome outcome;
  outcome.done = true;
  const fs::path folder = SitePath(settings_.site);
  const std::string name = BaseName(job.remote_path);
  const fs::path temporary = folder / TemporaryName(name);
  // Reads errno when it runs, so it must be called straight after the failing call, before unlink
  // can change errno; it also removes the temporary file.
  const auto fail = [&](const std::string& kind, const std::string& what) {
    outcome.kind = kind;
    outcome.error = kind + ": " + what + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return outcome;
  };
  std::error_code made;
  // A failure here is not checked; the open below fails instead and gives the report.
  fs::create_directories(folder, made);
  // O_TRUNC empties any temporary file left from an earlier attempt.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot write the folder", temporary.string());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    // A write cut short by a signal is simply retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return fail("cannot write the folder", temporary.string());
    }
    at += static_cast<std::size_t>(n);
  }
  // On disk before the rename, so a crash leaves the old file or the new one.
  if (::fsync(fd) != 0 || ::close(fd) != 0)
    return fail("cannot write the folder", temporary.string());
  // Temporary and final names share a folder, so the rename swaps the file in one step.
  if (::rename(temporary.c_str(), (folder / name).c_str()) != 0) {
    return fail("cannot rename in the folder", (folder / name).string());
  }
  outcome.ok = true;
  return outcome;
}

// Success counts as the empty failure kind, and a line is sent only when the kind differs from the
// last one told. Three timeouts in a row give one line, then a success gives "works again".
void CurlTransfer::Tell(const Job& job, const UploadOutcome& outcome) {
  std::lock_guard lock(report_mutex_);
  const std::string failure = outcome.ok ? "" : outcome.kind;
  if (failure == told_) return;  // ends as the last one did: already told
  const std::string server = ServerText(job.url);
  std::string line;
  if (outcome.ok) {
    line = "Upload to " + server + " works again";
  } else {
    line = "Upload to " + server + " as " + job.user + " failed: " + outcome.error;
  }
  // told_ changes even with no reporter set, so a reporter added later hears only new changes.
  told_ = failure;
  if (report_) report_(line);
}

// The default tries TLS and goes on without it, for clubs whose host has
// none; the scorer is told once, as a server that used to offer TLS may be
// stripped of it by someone in between.
void CurlTransfer::WarnPlainLogin(const Job& job) {
  std::lock_guard lock(report_mutex_);
  // Warns at most once per object, and only in Try mode, since Require refuses such a server and
  // Off asked for no TLS.
  if (plain_told_ || settings_.tls != FtpTls::Try) return;
  plain_told_ = true;
  const std::string line = "Upload to " + ServerText(job.url) +
                           ": the server offers no TLS, so the password and the page go "
                           "unencrypted; --ftp-tls require refuses a server without TLS";
  // Goes to stderr as well as the reporter, so it shows even when no reporter is set.
  std::cerr << "Tallix: " << line << std::endl;
  if (report_) report_(line);
}

}  // namespace tallix
