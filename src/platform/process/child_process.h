#pragma once
// A helper program run as a child process: started with exec in a process
// group of its own, waited for under a deadline, and its whole group ended
// and reaped on every way out (the destructor included), so that nothing it
// started outlives it. The one way the program starts a process.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tallix::process {

struct ChildOptions {
  // argv[0] is the program's path; it is not looked for on PATH.
  std::vector<std::string> argv;
  // The child's standard input: this descriptor, or /dev/null when -1.
  int input = -1;
  // Standard output and error into this file (created or emptied, mode
  // 0600); the program's own when empty.
  std::string output;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  ChildProcess() = default;
  // Starts the program with no signal blocked or ignored. Throws
  // std::system_error when it cannot be started (missing, not executable).
  explicit ChildProcess(const ChildOptions& options);
  ~ChildProcess() { End(); }
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Started and not yet ended and reaped.
  bool Running() const { return pid_ > 0; }
  pid_t Id() const { return pid_; }

  // Waits until the child has exited or `deadline` has passed. Once it has
  // exited, what it left in its group is ended and the child reaped; its wait
  // status. Nothing when it still runs at the deadline.
  std::optional<int> WaitUntil(Clock::time_point deadline);

  // Ends the child and its whole group at once (SIGKILL) and reaps the
  // child; its wait status (that of the last end when it has already ended).
  int End() noexcept;

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;  // readable once the child has exited; -1 where the kernel has none
  int status_ = 0;
};

}  // namespace tallix::process
