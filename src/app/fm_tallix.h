#pragma once
// The display window without a toolkit: it owns the session state, the open
// database and its controls, and handles the window's events.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/activity_log.h"
#include "appendix/print_appendix.h"
#include "core/clock.h"
#include "core/date_time.h"
#include "engine/refresh_pass.h"
#include "platform/files/change_watch.h"
#include "platform/files/files.h"
#include "platform/grid/grid.h"
#include "platform/jet/database.h"
#include "platform/screens/screens.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/transfer/transfer.h"
#include "platform/window/controls.h"
#include "session/sections.h"
#include "session/session_state.h"

namespace tallix {

// What the window is given by the program (main.cpp) or by a test.
struct FmTallixParts {
  jet::Engine& engine;
  files::FileSystem& files;
  files::PathMap paths;
  FormControl& form;
  CommonDialog& CommonDialog1;
  Transfer& Inet1;
  const Clock& clock;
  HostDateFormat date_format;
  std::string command_line;   // the argument text the program was started with
  std::string log_path;       // TallixLog.txt in the program's folder
  std::string ftp_host = {};  // "" switches publishing off
  std::string ftp_account = "tallix";
  std::string ftp_password = "qoradu";
  std::string publish_url = {};                  // a site URL in place of ftp_host
  spreadsheet::Spreadsheet* workbook = nullptr;  // none: the appendix cannot be printed
  AppendixLayout appendix_layout = AppendixLayout::kStandard;
  // The live page: ranking.json beside the page after every pass that
  // changed it, and live.html with its style and script from this folder
  // published once at start-up ("" publishes them not).
  bool live_page = false;
  std::string live_assets = {};
  // The room's web server, handed each file it serves whenever it changes
  // (the live page's files once, the page and ranking.json after each pass
  // that changed them); empty when not serving.
  std::function<void(const std::string& name, std::string content)> serve = {};
  // How often the database is looked at for a change (0: only the timer).
  std::chrono::milliseconds watch_interval{500};
  std::string section = {};     // follow only the section of this letter; "" all of them
  double section_seconds = 10;  // with several sections: how long each stays on screen
  RevealSettings reveal = {};   // what the scorer holds back of the standings
};

class FmTallix {
 public:
  explicit FmTallix(FmTallixParts parts);
  ~FmTallix();
  FmTallix(const FmTallix&) = delete;
  FmTallix& operator=(const FmTallix&) = delete;

  // Window load: enumerate the monitors and keep the size of the second one
  // in the list (0 x 0 when there is only one).
  void Form_Load(screens::Screens& screens);
  // First activation: find the database, load the structure, set the
  // transfer control, run the first pass. A failure propagates: start-up
  // stops with a report.
  void Form_Activate();
  // The grid's column initialisation: move to the second display and fit.
  void GridRank_InitColProps();
  // A key on the grid: Windows virtual-key code and shift mask (1 Shift,
  // 2 Ctrl, 4 Alt).
  void GridRank_KeyDown(int16_t KeyCode, int16_t Shift);
  // Fills and prints the appendix workbook; a failure is passed on. Returns
  // (and logs) how the jobs stand when they wait in a paused queue, else "".
  std::string PrintAppendix();
  // Each tick: disable the timer, run a pass (which re-enables it).
  void Timer1_Timer();
  // With several sections, each tick puts the next section that has results
  // on screen, unless the operator holds the one there (Alt+F3).
  void TurnTimer_Timer();
  void GetBWSData();
  // Looks at the database; when it changed and has stayed still, runs a pass
  // at once (the timer then starts over). True when a pass ran.
  bool LookForChange();
  // When to look next: sooner while a change settles; zero when not watching.
  std::chrono::milliseconds NextLook() const;
  void WriteLog(const std::string& message) { log_.WriteLog(message); }

  // A log line from another thread (the upload's outcome): kept until
  // DeliverNotes writes it on the window's thread. NoteArrived, when set,
  // is called on the noting thread to have DeliverNotes run soon.
  void Note(const std::string& message);
  void DeliverNotes();
  std::function<void()> NoteArrived;

  // How the last pass ended for the page: written this pass, or why not.
  bool PageWritten() const { return refresh_.page_written; }
  const std::string& PageFailure() const { return refresh_.page_failure; }
  bool Publishing() const { return !parts_.ftp_host.empty() || !parts_.publish_url.empty(); }

  // The sections followed, in the Section table's order, each with its
  // letter, description and state (`s` is the first one's): one section
  // for a one-section database or --section. Read-only for the page's and
  // the header's makers.
  const Sections& SectionsFollowed() const { return sections_; }
  // The index in SectionsFollowed() of the section on screen.
  int SectionOnScreen() const { return refresh_.on_screen; }
  // The operator holds the section on screen: the turns stop until released.
  bool SectionHeld() const { return held_; }
  // What is held back of the standings of the section on screen.
  const Hold& StandingsHeld() const { return refresh_.shown_hold; }

  SessionState s;
  Grid GridRank;  // with the ranking's columns
  PictureBox PicRemain;
  PictureBox PicElapsed;
  Timer Timer1;
  Timer TurnTimer;  // takes turns between sections; off with one section

  FormControl& Form() { return parts_.form; }
  CommonDialog& CommonDialog1() { return parts_.CommonDialog1; }
  Transfer& Inet1() { return parts_.Inet1; }
  const files::PathMap& Paths() const { return parts_.paths; }
  LogWriter& Log() { return log_; }
  const std::string& LogPath() const { return parts_.log_path; }
  const Clock& GetClock() const { return parts_.clock; }

 private:
  FmTallixParts parts_;
  ActivityLog log_;
  Sections sections_{s};
  RefreshContext refresh_;
  bool held_ = false;
  bool activated_ = false;
  std::string structure_change_;  // the last one logged, so it is logged once
  std::unique_ptr<ChangeWatch> watch_;
  std::mutex notes_mutex_;
  std::vector<std::string> notes_;
};

}  // namespace tallix
