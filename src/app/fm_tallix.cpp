/*
 * Carries the display window's event handlers. The constructor places the two bars and builds the
 * refresh context from the state, grid, timers, log and sections. Form_Activate runs start-up
 * once: it finds the database, loads the structure, sets up the transfer, sends the live page's
 * assets, then runs the first pass. After that, Timer1, TurnTimer, LookForChange and the key
 * handler start further passes through GetBWSData. Log lines from other threads wait in a queue
 * under a mutex until DeliverNotes writes them on the window's thread.
 */
#include "app/fm_tallix.h"

#include <fstream>
#include <sstream>

#include "app/discovery.h"
#include "app/start_up_report.h"
#include "app/structure_loading.h"
#include "core/checked.h"
#include "core/run_time_error.h"
#include "core/text.h"
#include "engine/pair_names.h"
#include "monitors/cls_monitors.h"
#include "ranking/grid_layout.h"
#include "ranking/key_commands.h"
#include "ranking/ranking_columns.h"
#include "ranking/show_rankings.h"

namespace tallix {
namespace {

// The bars' design width, a little wider than the filler column they stand over.
constexpr double kBarWidth = 280;

// At the grid's design place and size: over the filler column, the grid's height.
void PlaceBar(PictureBox& bar, const Grid& grid, Colour colour) {
  // The grid's left plus the filler column's offset inside the grid puts the bar over that column.
  bar.SetLeft(grid.Left() + grid.ColumnLeft(FillerColumn()));
  bar.SetTop(0);
  bar.SetWidth(kBarWidth);
  bar.SetHeight(grid.Height());
  bar.SetBackColor(colour);
}

}  // namespace

// log_ reads parts_, and refresh_ keeps references to log_ and sections_. Members are built in
// declaration order, which is s, then the controls, then parts_, log_, sections_ and refresh_, so
// each is ready before it is used. log_ holds s.LogEnabled by reference, so a later change to it
// switches logging.
FmTallix::FmTallix(FmTallixParts parts)
    : GridRank(RankingGridColumns()),
      parts_(std::move(parts)),
      log_(s.LogEnabled, parts_.log_path, parts_.clock, parts_.date_format),
      refresh_{s,
               parts_.form,
               GridRank,
               PicRemain,
               Timer1,
               parts_.Inet1,
               log_,
               parts_.clock,
               parts_.paths.ToHost(kTemplatePath),
               parts_.paths.ToHost(kPagePath),
               {},
               {},
               false,
               {},
               &sections_} {
  PlaceBar(PicElapsed, GridRank, RGB(192, 255, 255));
  PlaceBar(PicRemain, GridRank, RGB(0, 0, 128));
  // Timer1 stays off until a pass turns it on; 65000 ms puts 65 s between timed passes.
  Timer1.SetEnabled(false);
  Timer1.SetInterval(65000);
  TurnTimer.SetEnabled(false);
  // Left empty without the live page.
  if (parts_.live_page) refresh_.live_host_path = parts_.paths.ToHost(kLivePath);
  refresh_.serve = parts_.serve;
  refresh_.reveal = parts_.reveal;
  // The transfer may report from its own thread, so its lines go through Note, never straight to
  // the log.
  parts_.Inet1.SetReport([this](const std::string& line) { Note(line); });
}

FmTallix::~FmTallix() {
  // Cleared first, so that a report arriving during destruction never calls Note on a destroyed
  // window.
  parts_.Inet1.SetReport(nullptr);
}

void FmTallix::Note(const std::string& message) {
  // NoteArrived is copied under the lock and called after it is released, so the callback may call
  // DeliverNotes without deadlocking on the non-recursive mutex.
  std::function<void()> arrived;
  {
    std::lock_guard lock(notes_mutex_);
    notes_.push_back(message);
    arrived = NoteArrived;
  }
  if (arrived) arrived();
}

void FmTallix::DeliverNotes() {
  std::vector<std::string> notes;
  {
    std::lock_guard lock(notes_mutex_);
    // The swap takes every pending note and leaves the queue empty. The writes then run without
    // the lock, so the noting thread never waits on the disk.
    notes.swap(notes_);
  }
  for (const std::string& note : notes) WriteLog(note);
}

void FmTallix::Form_Load(screens::Screens& screens) {
  s.CurrentMonitor = std::make_shared<clsMonitor>();
  s.MonitorList = std::make_shared<clsMonitors>(screens);
  // The display is the first monitor that is not the primary (whose corner
  // is the desktop's origin). That is position 2 of the scan when the second
  // monitor stands right of the primary; one left of or above it comes
  // first, and position 2 would be the scorer's own screen.
  bool found = false;
  // Every monitor is visited, so CurrentMonitor ends as the last one. found keeps only the first
  // non-primary monitor, and with no such monitor the SecondMonitor fields stay untouched.
  for (const auto& monitor : *s.MonitorList->Monitors()) {
    s.CurrentMonitor = monitor;
    const bool primary = monitor->Left() == 0 && monitor->Top() == 0;
    if (!primary && !found) {
      found = true;
      s.SecondMonitorWidth = ToInteger(static_cast<double>(monitor->Width()));
      s.SecondMonitorHeight = ToInteger(static_cast<double>(monitor->Height()));
      s.SecondMonitorLeft = monitor->Left();
      s.SecondMonitorTop = monitor->Top();
    }
  }
}

void FmTallix::Form_Activate() {
  // Activation can come again; start-up runs only the first time.
  if (activated_) return;
  activated_ = true;
  // Each failure keeps its number and description and says what to mend.
  RequireDriveC(parts_.paths);
  const char separator = parts_.date_format.DateSeparator();
  try {
    FindDatabase(s, parts_.command_line, parts_.files, parts_.CommonDialog1, parts_.clock,
                 separator);
  } catch (const RunTimeError& e) {
    // The failure keeps its number and description and gains advice about the log.
    throw StartUpError(e, LogAdvice(e, parts_.paths));
  }
  std::vector<std::string> notes;
  try {
    notes = LoadSessionStructure(sections_, parts_.engine, parts_.clock, parts_.section);
  } catch (const NoSuchSection& e) {
    throw StartUpError(e,
                       "Next: start with --section and one of the letters the database has, "
                       "or without it to show every section.");
  } catch (const RunTimeError& e) {
    throw StartUpError(
        e, DatabaseAdvice(s.BWSPath, InStr(parts_.command_line, "/?") != 0,
                          FormatDayMonthYear(parts_.clock.Now(), separator), parts_.paths));
  }
  // Notes from loading are logged only once loading has succeeded.
  for (const std::string& note : notes) WriteLog(note);
  if (sections_.Several()) {
    // With the default 10 s, each section stays 10000 ms on screen.
    TurnTimer.SetInterval(static_cast<int>(parts_.section_seconds * 1000));
    TurnTimer.SetEnabled(true);
  }
  // A site URL takes precedence over ftp_host. With a host, the user name is the host and the
  // account joined by "|".
  if (!parts_.publish_url.empty()) {
    parts_.Inet1.URL = parts_.publish_url;  // the user, if any, is the URL's
    parts_.Inet1.Password = parts_.ftp_password;
  } else if (Publishing()) {
    parts_.Inet1.URL = "FTP://" + parts_.ftp_host;
    parts_.Inet1.UserName = parts_.ftp_host + "|" + parts_.ftp_account;
    parts_.Inet1.Password = parts_.ftp_password;
  } else {
    WriteLog("Publishing is off: no FTP host given (--ftp-host); the page is only written");
  }
  // Without a watch, NextLook returns zero and only the timer starts passes.
  if (parts_.watch_interval.count() > 0) {
    watch_ = std::make_unique<ChangeWatch>(parts_.paths.ToHost(s.BWSPath),
                                           ChangeWatch::Timing{.interval = parts_.watch_interval});
  }
  // The live page itself changes only with the program: sent once a run.
  if (parts_.live_page && Publishing() && !parts_.live_assets.empty()) {
    for (const char* asset : kLiveAssets) {
      parts_.Inet1.Put(parts_.live_assets + "/" + asset, std::string("www/") + asset);
    }
  }
  if (parts_.serve && !parts_.live_assets.empty()) {
    for (const char* asset : kLiveAssets) {
      // A file that cannot be opened leaves `in` failed and is not served.
      std::ifstream in(parts_.live_assets + "/" + asset, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      if (in) parts_.serve(asset, text.str());
    }
  }
  // The first pass.
  GetBWSData();
}

bool FmTallix::LookForChange() {
  if (!watch_ || !watch_->Look()) return false;
  // Timer1_Timer disables the timer before the pass, so the interval starts over after this pass.
  Timer1_Timer();
  return true;
}

std::chrono::milliseconds FmTallix::NextLook() const {
  return watch_ ? watch_->NextLook() : std::chrono::milliseconds(0);
}

void FmTallix::GridRank_InitColProps() {
  tallix::GridRank_InitColProps(s, parts_.form, GridRank, PicRemain, PicElapsed, log_);
}

void FmTallix::GridRank_KeyDown(int16_t KeyCode, int16_t Shift) {
  constexpr int16_t kF3 = 114, kAltAlone = 4, kReveal = 'R', kHide = 'H';
  // Shift 4 means Alt alone. Alt+F3 toggles the hold only when several sections take turns.
  if (KeyCode == kF3 && Shift == kAltAlone && sections_.Several()) {
    held_ = !held_;
    TurnTimer.SetEnabled(!held_);
    return;
  }
  // The scorer reveals the standings as they stand, or holds them back again
  // as the options say; the room sees it at once.
  if ((KeyCode == kReveal || KeyCode == kHide) && Shift == kAltAlone) {
    const bool revealed = KeyCode == kReveal;
    // Ignored when no reveal settings are given or the standings are already in that state, so
    // repeated keys log nothing. Before activation only the flag changes.
    if (parts_.reveal == RevealSettings{} || refresh_.revealed == revealed) return;
    refresh_.revealed = revealed;
    WriteLog(revealed ? "Standings revealed" : "Standings held again");
    if (activated_) GetBWSData();
    return;
  }
  // Keys act on the section on screen, not necessarily the first.
  SessionState& on_screen = *sections_[refresh_.on_screen].s;
  KeyContext keys{s,
                  parts_.form,
                  GridRank,
                  PicRemain,
                  parts_.CommonDialog1,
                  parts_.clock,
                  log_,
                  [this] { PrintAppendix(); },
                  &on_screen};
  // Names are restored only when the key handler switched TwoFields from off to on.
  const bool two_fields = on_screen.TwoFields;
  tallix::GridRank_KeyDown(KeyCode, Shift, keys);
  if (on_screen.TwoFields && !two_fields) RestoreNorthSouthPairNames(on_screen);
}

std::string FmTallix::PrintAppendix() {
  if (parts_.workbook == nullptr) {
    throw RunTimeError(spreadsheet::kCannotCreateObject,
                       "ActiveX component can't create object: no spreadsheet application");
  }
  const Section& on_screen = sections_[refresh_.on_screen];
  std::optional<std::string> heading;
  // The heading is the session title followed by "Section " and the letter, and is given only with
  // several sections.
  if (sections_.Several()) heading = on_screen.s->SessionTitle + "Section " + on_screen.Letter;
  const std::string waiting = tallix::PrintAppendix(*on_screen.s, *parts_.workbook,
                                                    parts_.paths.ToHost(kAppendixTemplatePath),
                                                    parts_.appendix_layout, heading);
  if (!waiting.empty()) WriteLog("Appendix queued, not printed: " + waiting);
  return waiting;
}

void FmTallix::Timer1_Timer() {
  // Disabled first; the pass turns the timer on again.
  Timer1.SetEnabled(false);
  GetBWSData();
}

void FmTallix::TurnTimer_Timer() {
  if (held_ || !sections_.Several()) return;
  const int count = sections_.Count();
  // Tries the other sections in order after the one on screen. With 3 sections and section 2
  // showing, it tries 0, then 1, and stops at the first ShowSection that succeeds; if none
  // succeeds, the screen stays.
  for (int step = 1; step < count; ++step) {
    if (ShowSection(refresh_, (refresh_.on_screen + step) % count)) return;
  }
}

void FmTallix::GetBWSData() {
  tallix::GetBWSData(refresh_);
  // Another session renamed over the open file: the movement read at
  // start-up no longer fits its results.
  if (!s.BWSDatabase) return;
  std::string change;
  try {
    change = StructureChange(sections_, *s.BWSDatabase, parts_.section);
  } catch (const RunTimeError&) {
  }
  // A change is logged once. Storing the empty result clears structure_change_, so a change that
  // comes back is logged again.
  if (!change.empty() && change != structure_change_) {
    WriteLog("The session in the database is not the one read at start-up (" + change +
             "): restart the display");
  }
  structure_change_ = change;
}

}  // namespace tallix
