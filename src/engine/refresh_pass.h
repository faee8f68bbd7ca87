#pragma once
// One refresh of the display from the live database: names, results,
// matchpoints, caption, round clock, grid, page and upload, the font once.
// Every way out re-enables the refresh timer.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/log_writer.h"
#include "platform/grid/grid.h"
#include "platform/transfer/transfer.h"
#include "platform/window/controls.h"
#include "ranking/live_json.h"
#include "ranking/reveal.h"
#include "session/sections.h"
#include "session/session_state.h"

namespace tallix {

struct RefreshContext {
  SessionState& s;
  FormControl& form;
  Grid& GridRank;
  PictureBox& PicRemain;
  Timer& Timer1;
  Transfer& Inet1;
  LogWriter& log;
  const Clock& clock;
  std::string template_host_path;
  std::string page_host_path;
  // The error that ended the last failed pass, so a row that keeps failing
  // is logged once and not on every tick.
  std::string last_failure;
  // The rows left out of the last pass, so each is logged once while it stays bad.
  std::set<std::string> bad_rows = {};
  // How the last pass ended for the page: written, or the reason it was not.
  bool page_written = false;
  std::string page_failure = {};
  // The sections followed, `s` being the first one's state; none: `s` alone.
  Sections* sections = nullptr;
  // With several sections: the one whose ranking and caption are on screen.
  int on_screen = 0;
  // ranking.json on this host, written beside the page when the live page's
  // data changed and uploaded as `live_remote_name`; "" writes none.
  std::string live_host_path = {};
  std::string live_remote_name = "www/ranking.json";
  std::string live_last = {};     // the last one written, its time left out
  std::string live_failure = {};  // told once while it lasts
  // The room's web server, handed the page and ranking.json as they change.
  std::function<void(const std::string& name, std::string content)> serve = {};
  // What the scorer holds back of the standings, and whether the ranking as
  // it stands is revealed now (a key, until the scorer hides it again).
  RevealSettings reveal = {};
  bool revealed = false;
  // What is held back of the section on screen, for the window's band.
  Hold shown_hold = {};
};

void GetBWSData(RefreshContext& c);

// With several sections: puts section `index` on screen, its caption and
// its rows, when a pass has had results for it; false otherwise.
bool ShowSection(RefreshContext& c, int index);

// "Rankings:  " title "; Section B; Round " n: the caption of a section of a
// room, and what of its standings is held, if anything.
std::string SectionCaption(const Section& section);

// The clock bar's colour for the seconds left in the round.
Colour ClockColour(int seconds_remaining);

}  // namespace tallix
