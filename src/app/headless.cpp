/*
 * Runs the program without a window. Stop signals are blocked and then taken synchronously with
 * sigtimedwait inside the loop. RunHeadless imitates a window's timer through Timer1.Changed, runs
 * start-up, and then loops. Each round delivers notes, fires a due tick or a due change look, and
 * otherwise waits at most 200 ms for SIGINT or SIGTERM.
 */
#include "app/headless.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <ostream>

#include "app/start_up_report.h"
#include "platform/transfer/ftp_transfer.h"
#include "ranking/show_rankings.h"

namespace tallix {
namespace {

using Steady = std::chrono::steady_clock;
// Lines from the upload are written at this pace at the latest.
constexpr auto kPoll = std::chrono::milliseconds(200);

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// True when a stop signal came within `wait`.
bool StopArrived(const sigset_t& set, Steady::duration wait) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::max(wait, Steady::duration::zero()));
  // The wait is split into seconds and nanoseconds; 1.5 s gives {1, 500000000}. A negative wait is
  // clamped to zero, so a deadline already past polls without waiting.
  timespec limit{static_cast<time_t>(ns.count() / 1000000000),
                 static_cast<long>(ns.count() % 1000000000)};
  // A caught signal returns its positive number; a timeout or interruption returns -1 and counts
  // as no stop.
  return sigtimedwait(&set, nullptr, &limit) > 0;
}

}  // namespace

std::string RunningLine(FmTallix& window) {
  const files::PathMap& paths = window.Paths();
  std::string publish = "publishing is off (no --ftp-host)";
  // Only an FTP transfer names a server here.
  if (const auto* ftp = dynamic_cast<const FtpTransfer*>(&window.Inet1()))
    publish = "uploads it to " + ftp->ServerText("") + "/www/RankingTable.htm";
  return "Tallix runs without a window: it reads " + paths.ToHost(window.s.BWSPath) +
         ", writes the page " + paths.ToHost(kPagePath) + " after every pass and " + publish +
         "; the activity log is " + window.LogPath() + ". Stop it with Ctrl+C or kill " +
         std::to_string(::getpid()) + " (SIGTERM).";
}

void BlockStopSignals() {
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int RunHeadless(FmTallix& window, std::ostream& err, std::chrono::milliseconds interval) {
  // The timer fires Interval ms after it was last enabled or changed, as a
  // window's timer does.
  std::optional<Steady::time_point> due;
  // Runs on each change to Timer1: enabling it sets the next tick, disabling it clears the tick.
  window.Timer1.Changed = [&] {
    if (window.Timer1.Enabled()) {
      due = Steady::now() +
            (interval.count() > 0 ? interval : std::chrono::milliseconds(window.Timer1.Interval()));
    } else {
      due.reset();
    }
  };
  try {
    window.Form_Activate();
  } catch (const std::exception& e) {
    err << StartUpReport(e) << "\n";
    return 1;
  }
  err << RunningLine(window) << std::endl;

  const sigset_t stop = StopSignals();
  // The database is looked at between ticks, so a result shows at once.
  std::optional<Steady::time_point> look;
  if (window.NextLook().count() > 0) look = Steady::now() + window.NextLook();
  for (;;) {
    window.DeliverNotes();
    const auto now = Steady::now();
    if (due && *due <= now) {
      window.Timer1_Timer();
      // The loop starts over with a fresh clock reading, so a tick and a look due together both
      // run before any wait.
      continue;
    }
    if (look && *look <= now) {
      window.LookForChange();
      look = Steady::now() + window.NextLook();
      continue;
    }
    Steady::duration wait = kPoll;
    if (due) wait = std::min<Steady::duration>(wait, *due - now);
    if (look) wait = std::min<Steady::duration>(wait, *look - now);
    if (StopArrived(stop, wait)) break;
  }
  // The callback captures locals by reference, so it is removed before they go out of scope.
  window.Timer1.Changed = nullptr;
  // Writes the lines that arrived during the last wait.
  window.DeliverNotes();
  return 0;
}

}  // namespace tallix
