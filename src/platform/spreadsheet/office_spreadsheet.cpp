/*
 * Records the spreadsheet calls in a ScriptRecorder. On Quit it writes the script to a fresh work
 * folder and runs the helper on it in a process group of its own, polling until the helper exits
 * or the deadline passes. The whole group is then killed, and the pipe socket and the work folder
 * are removed. The helper's log becomes the result: a queued note, or an error. Start must come
 * first, since it resets the recorder and the opened flag.
 */
#include "platform/spreadsheet/office_spreadsheet.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/run_time_error.h"
#include "platform/files/regular_file.h"

namespace tallix::spreadsheet {
namespace {

namespace fs = std::filesystem;

std::string MakeWorkFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // The folder is made under TMPDIR when that is set and not empty, else under /tmp; mkdtemp
  // replaces the X's and creates the folder for this user only.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallix-office-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    throw RunTimeError(kCannotCreateObject,
                       "ActiveX component can't create object: no work folder (" +
                           std::string(std::strerror(errno)) + ")");
  }
  return pattern;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LastLine(const std::string& text) {
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line)) {
    // Blank lines are skipped, so trailing newlines do not hide the last message; empty output
    // gives an empty string.
    if (!line.empty()) last = line;
  }
  return last;
}

// What the helper said of a job that waits in a paused queue ("queued: ..."), the last such line.
std::string QueuedNote(const std::string& output) {
  std::istringstream lines(output);
  std::string line, note;
  while (std::getline(lines, line)) {
    // rfind at position 0 tests for the prefix; the eight characters of "queued: " are dropped.
    if (line.rfind("queued: ", 0) == 0) note = line.substr(8);
  }
  return note;
}

// The helper's last "error N: description" line, as it reported the failure.
bool ReportedError(const std::string& output, int& number, std::string& description) {
  std::istringstream lines(output);
  std::string line;
  bool found = false;
  while (std::getline(lines, line)) {
    if (line.rfind("error ", 0) != 0) continue;
    char* end = nullptr;
    const long n = std::strtol(line.c_str() + 6, &end, 10);
    // A line such as "error 53: File not found" gives 53 and "File not found". Lines like "error
    // x", or a number without ": ", are skipped, and a later match replaces an earlier one.
    if (end == line.c_str() + 6 || std::strncmp(end, ": ", 2) != 0) continue;
    number = static_cast<int>(n);
    description = end + 2;
    found = true;
  }
  return found;
}

// Starts the helper as the leader of a new process group; its output goes to `log`.
pid_t StartHelper(const std::string& helper, const std::string& work, const std::string& script,
                  const std::string& log) {
  // The argument array is built before fork, so the child only makes system calls before execv.
  std::vector<std::string> args = {helper, "--work", work, script};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    throw RunTimeError(kCannotCreateObject, "ActiveX component can't create object: " +
                                                std::string(std::strerror(errno)));
  }
  if (pid == 0) {
    // A group of its own lets Quit end the helper, and every office it started, with one signal.
    setpgid(0, 0);
    // The log is truncated for each run; stdout and stderr both go to it, and stdin reads nothing.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (in >= 0) dup2(in, 0);
    execv(argv[0], argv.data());
    const char message[] = "cannot run the office helper\n";
    // When execv fails, the child writes a line to the log and exits with 127, which Quit reports
    // as a helper that could not run.
    if (write(2, message, sizeof message - 1) < 0) _exit(127);
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so that the group exists before we ever signal it
  return pid;
}

}  // namespace

std::string OfficePipeName(long helper) {
  return "tallix_office_" + std::to_string(helper);
}

std::string OfficePipePath(long helper) {
  return "/tmp/OSL_PIPE_" + std::to_string(getuid()) + "_" + OfficePipeName(helper);
}

void OfficeSpreadsheet::Start() {
  script_ = ScriptRecorder();
  note_.clear();
  opened_ = false;
  script_.Start();
}

void OfficeSpreadsheet::Open(const std::string& path) {
  std::error_code ec;
  // The office would wait on a FIFO until the deadline; say what stands there instead.
  if (const std::string kind = files::NotRegularKind(path); !kind.empty()) {
    throw RunTimeError(err::kFileNotFound,
                       "File not found: " + path + ": " + kind + ", not a regular file");
  }
  if (!fs::is_regular_file(path, ec) || access(path.c_str(), R_OK) != 0) {
    throw RunTimeError(err::kFileNotFound, "File not found: " + path);
  }
  // The script carries an absolute path, so replay does not depend on the helper's working
  // directory.
  script_.Open(fs::absolute(path, ec).string());
  opened_ = true;
}

void OfficeSpreadsheet::Quit() {
  if (!opened_) return;
  // Cleared before anything can throw, so a second Quit after a failure runs nothing.
  opened_ = false;
  script_.Quit();  // the helper closes and ends its office however the script ends
  std::error_code ec;
  if (!fs::is_regular_file(helper_, ec) || access(helper_.c_str(), X_OK) != 0) {
    throw RunTimeError(
        kCannotCreateObject,
        "ActiveX component can't create object: the office helper " + helper_ + " is missing");
  }
  const std::string work = MakeWorkFolder();
  const std::string script = work + "/script.txt", log = work + "/helper.log";
  {
    // The stream is closed at the end of this block, so the script is complete on disk before the
    // helper starts.
    std::ofstream out(script, std::ios::binary);
    out << script_.Script();
  }
  const pid_t pid = StartHelper(helper_, work, script, log);
  const auto deadline = std::chrono::steady_clock::now() + deadline_;
  int status = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    ended = r == pid || (r < 0 && errno != EINTR);
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The office outlives the helper when it hangs or the helper dies: end the whole group.
  kill(-pid, SIGKILL);
  // The socket is named after the helper's process id, as OfficePipePath builds it.
  unlink(OfficePipePath(pid).c_str());
  // Only a helper still running needs this blocking wait, to reap it after the kill.
  if (!ended) waitpid(pid, &status, 0);
  // The log is read before the work folder that holds it is removed.
  const std::string output = ReadAll(log);
  fs::remove_all(work, ec);
  if (!ended) {
    // The deadline is shown in whole seconds, truncated: 60000 ms reads "60 s" and 1500 ms reads
    // "1 s".
    throw RunTimeError(kAutomationError,
                       "Automation error: the spreadsheet application did not finish within " +
                           std::to_string(deadline_.count() / 1000) + " s and was ended");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    note_ = QueuedNote(output);
    return;
  }
  int number = 0;
  std::string description;
  // An error the helper reported wins over its exit status, and keeps the helper's own number.
  if (ReportedError(output, number, description)) throw RunTimeError(number, description);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    throw RunTimeError(kCannotCreateObject,
                       "ActiveX component can't create object: the office helper could not run (" +
                           LastLine(output) + ")");
  }
  throw RunTimeError(
      kAutomationError,
      "Automation error: the office helper ended " +
          (WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status))
                               : "with status " + std::to_string(WEXITSTATUS(status))) +
          (output.empty() ? "" : " (" + LastLine(output) + ")"));
}

}  // namespace tallix::spreadsheet
