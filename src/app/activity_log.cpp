#include "app/activity_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "core/text.h"
#include "platform/files/regular_file.h"

namespace tallix {
namespace {

// Appends the whole line or, when the disk fills part way through, takes the
// part back: a reader never meets half a line. The error, 0 when it went in;
// `why` says what stands there when it is not a file.
int AppendWholeLine(const std::string& path, const std::string& line, std::string& why) {
  // Never blocks: a FIFO or anything else that is not a file is refused.
  files::RegularFile file = files::RegularFile::Open(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (!file.Ok()) {
    if (file.NotRegular()) why = file.Why();
    return file.Error();
  }
  const int fd = file.Release();
  struct stat before {};
  int error = ::fstat(fd, &before) != 0 ? errno : 0;
  std::size_t done = 0;
  while (error == 0 && done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = n < 0 ? errno : EIO;
    else
      done += static_cast<std::size_t>(n);
  }
  if (error != 0 && done > 0 && S_ISREG(before.st_mode)) (void)::ftruncate(fd, before.st_size);
  if (::close(fd) != 0 && error == 0) error = errno ? errno : EIO;
  return error;
}

}  // namespace

ActivityLog::ActivityLog(const bool& log_enabled, std::string path, const Clock& clock,
                         HostDateFormat format)
    : enabled_(log_enabled), path_(std::move(path)), clock_(clock), format_(std::move(format)) {}

void ActivityLog::WriteLog(const std::string& message) {
  if (!enabled_) return;
  // Texts from the database reach the log: none may break a line or forge one.
  const std::string line =
      "\"" + FormatGeneralDate(clock_.Now(), format_) + ": " + EscapeControls(message) + "\"\r\n";

  // Opened and closed per line so each line is on disk when the call returns.
  std::string why;
  const int error = AppendWholeLine(path_, line, why);
  // A log that cannot be written must not stop the display; say so once.
  if (error != 0 && !failure_reported_) {
    failure_reported_ = true;
    std::cerr << "Tallix: cannot write the activity log " << path_ << ": "
              << (!why.empty() ? why : std::string(std::strerror(error)))
              << "; its lines are dropped\n";
  }
}

}  // namespace tallix
