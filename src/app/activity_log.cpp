#include "app/activity_log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/files/regular_file.h"

namespace tallix {

ActivityLog::ActivityLog(const bool& log_enabled, std::string path, const Clock& clock,
                         HostDateFormat format)
    : enabled_(log_enabled), path_(std::move(path)), clock_(clock), format_(std::move(format)) {}

void ActivityLog::WriteLog(const std::string& message) {
  if (!enabled_) return;
  const std::string line =
      "\"" + FormatGeneralDate(clock_.Now(), format_) + ": " + message + "\"\r\n";

  // Opened and closed per line so each line is on disk when the call returns.
  int error = 0;
  errno = 0;
  // Never blocks: a FIFO or anything else that is not a file is refused.
  files::RegularFile file = files::RegularFile::Open(path_, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (!file.Ok()) {
    error = file.Error();
  } else if (std::FILE* f = ::fdopen(file.Fd(), "ab")) {
    file.Release();  // the stream closes it
    if (std::fwrite(line.data(), 1, line.size(), f) != line.size()) error = errno ? errno : EIO;
    if (std::fclose(f) != 0 && error == 0) error = errno ? errno : EIO;
  } else {
    error = errno ? errno : EIO;
  }
  // A log that cannot be written must not stop the display; say so once.
  if (error != 0 && !failure_reported_) {
    failure_reported_ = true;
    std::cerr << "Tallix: cannot write the activity log " << path_ << ": "
              << (file.NotRegular() ? file.Why() : std::strerror(error))
              << "; its lines are dropped\n";
  }
}

}  // namespace tallix
