#include "engine/refresh_pass.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "core/checked.h"
#include "core/number_text.h"
#include "core/run_time_error.h"
#include "core/text.h"
#include "engine/pair_names.h"
#include "engine/results_ingestion.h"
#include "platform/jet/database.h"
#include "ranking/matchpoints.h"
#include "ranking/ranking_columns.h"
#include "ranking/show_rankings.h"

namespace tallix {
namespace {

struct FontStep {
  int tables;
  float points;
  double row_height;
};
// Up to and including `tables`; above 27 tables the design settings stay.
constexpr FontStep kFontSteps[] = {{19, 18, 575}, {20, 18, 550}, {21, 18, 520}, {22, 18, 500},
                                   {23, 18, 480}, {24, 16, 455}, {25, 15, 430}, {27, 14, 405}};

void AdvanceRoundClock(RefreshContext& c) {
  SessionState& s = c.s;
  const DateTime now = c.clock.Now();
  while (AddSeconds(s.RoundStart, s.RoundSeconds) < now) {
    s.RoundStart = AddSeconds(s.RoundStart, s.RoundSeconds);
  }
  s.SecondsRemaining = ToInteger(static_cast<double>(s.RoundSeconds) -
                                 static_cast<double>(WholeSecondsBetween(s.RoundStart, now)));
  c.PicRemain.SetBackColor(ClockColour(s.SecondsRemaining));
  const float height = static_cast<float>(c.GridRank.Height() * s.SecondsRemaining /
                                          static_cast<double>(s.RoundSeconds));
  c.PicRemain.SetHeight(height);
  const float top = static_cast<float>(c.GridRank.Height() - c.PicRemain.Height());
  c.PicRemain.SetTop(top);
  c.log.WriteLog("Remaining:" + NumberText(static_cast<long long>(s.SecondsRemaining)) +
                 ", Height:" + NumberText(height) + ", Top:" + NumberText(top));
}

void SizeFont(RefreshContext& c, int tables) {
  for (const FontStep& step : kFontSteps) {
    if (tables <= step.tables) {
      c.GridRank.SetFontSize(step.points);
      c.GridRank.SetRowHeight(step.row_height);
      break;
    }
  }
  c.s.FontSized = true;
}

void NoteBadRows(RefreshContext& c, const std::vector<std::string>& lines) {
  std::set<std::string> now;
  for (const std::string& line : lines) {
    if (now.insert(line).second && !c.bad_rows.count(line)) c.log.WriteLog(line);
  }
  c.bad_rows = std::move(now);
}

// Holds the grid's redrawing off while it is emptied and filled again, so the
// screen shows the new rows at once and never the bare grid between.
class QuietRefill {
 public:
  explicit QuietRefill(Grid& grid) : grid_(grid) { grid_.SetRedraw(false); }
  ~QuietRefill() { grid_.SetRedraw(true); }

 private:
  Grid& grid_;
};

// Logs a failure once per streak: the same failure pass after pass is told once.
void NoteFailure(RefreshContext& c, const std::string& what, int number,
                 const std::string& description) {
  const std::string failure = what + ": Error " + std::to_string(number) + ": " + description;
  c.page_failure = failure;
  if (failure == c.last_failure) return;
  c.last_failure = failure;
  c.log.WriteLog(failure);
}

// Logs a reason for a page not written once per streak, as NoteFailure does.
void NoteNoPage(RefreshContext& c, const std::string& why) {
  c.page_failure = why;
  if (c.last_failure == why) return;
  c.last_failure = why;
  c.log.WriteLog("Page not written: " + why);
}

// "2026-12-12T21:50:03", local time.
std::string IsoTime(DateTime t) {
  const DateParts d = SplitDateTime(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                d.minute, d.second);
  return text;
}

// Writes ranking.json when what it says changed, by a rename so the local
// web server or share never serves half of it, and uploads it. A failure is
// logged once and leaves the screen and the page alone.
void PublishLive(RefreshContext& c, const Sections& room) {
  if (c.live_host_path.empty()) return;
  try {
    std::vector<LiveSection> sections;
    for (const Section& section : room) {
      const SessionState* shown = section.HeldState ? section.HeldState.get() : section.s;
      sections.push_back({section.Letter.empty() ? "A" : section.Letter, "", shown,
                          section.Held.on ? &section.Held : nullptr});
    }
    std::string content = LiveJson(sections, "");
    if (content == c.live_last) return;
    // The time goes in last (keys are sorted): the document is made once.
    std::string text = content;
    const std::string_view unwritten = "\"written\":\"\"}";
    if (text.ends_with(unwritten)) {
      text.insert(text.size() - 2, IsoTime(c.clock.Now()));
    } else {
      text = LiveJson(sections, IsoTime(c.clock.Now()));
    }
    const std::string temporary = c.live_host_path + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << text;
      out.close();
      if (!out) throw RunTimeError(75, "Path/File access error: cannot write " + temporary);
    }
    if (std::rename(temporary.c_str(), c.live_host_path.c_str()) != 0) {
      throw RunTimeError(75, "Path/File access error: cannot replace " + c.live_host_path);
    }
    c.live_last = std::move(content);
    c.Inet1.Put(c.live_host_path, c.live_remote_name);
    if (c.serve) c.serve("ranking.json", std::move(text));
  } catch (const RunTimeError& e) {
    const std::string failure =
        "Live page failed: Error " + std::to_string(e.Number) + ": " + e.Description;
    if (failure != c.live_failure) c.log.WriteLog(failure);
    c.live_failure = failure;
    return;
  }
  c.live_failure.clear();
}

// Decides what the room sees of `section` with results up to `round` read,
// and gives the grid's rows for it. The section's own state keeps the full
// figures and order: the log and the appendix are the scorer's.
std::vector<std::string> ShownRows(RefreshContext& c, Section& section, int round) {
  SessionState& s = *section.s;
  section.Held = HoldFor(c.reveal, c.revealed, s, round);
  section.HeldState.reset();
  std::vector<std::string> rows = RankingRows(s);
  if (!section.Held.on) return rows;
  rows.clear();
  if (section.Held.withheld) return rows;
  std::shared_ptr<SessionState> held = HeldState(s, section.Held.after_round);
  rows = RankingRows(*held);
  section.HeldState = std::move(held);
  return rows;
}

// The page's line on what is held: each held section's note.
std::string HeldLine(const Sections& sections) {
  std::string line;
  for (const Section& section : sections) {
    if ((sections.Several() && !section.Ranked) || !section.Held.on) continue;
    if (!line.empty()) line += "; ";
    if (sections.Several()) line += "Section " + section.Letter + ": ";
    line += section.Held.note;
  }
  if (!sections.Several() && !line.empty()) line[0] = static_cast<char>(std::toupper(line[0]));
  return line;
}

// Hands the page just written to the room's server: a phone without
// JavaScript reads it in the live page's place.
void ServePage(RefreshContext& c) {
  if (!c.serve) return;
  std::ifstream in(c.page_host_path, std::ios::binary);
  std::ostringstream page;
  page << in.rdbuf();
  if (in) c.serve("RankingTable.htm", page.str());
}

// True when the pass went through without a failure of the page.
bool Pass(RefreshContext& c) {
  SessionState& s = c.s;
  Sections alone(s);
  Sections& sections = c.sections ? *c.sections : alone;
  std::vector<std::string> bad_rows = ReadPlayerNumbers(sections, *s.BWSDatabase, c.Timer1);
  ReceivedDataRead read = ReadReceivedData(sections, *s.BWSDatabase);
  // The section followed alone has results when a row of it was read.
  read.had_rows = read.sections.front().had_rows;
  bad_rows.insert(bad_rows.end(), read.bad_rows.begin(), read.bad_rows.end());
  NoteBadRows(c, bad_rows);
  Section& first = sections[0];
  if (!read.had_rows) {
    first.Held = {};
    first.HeldState.reset();
    c.shown_hold = {};
    c.page_failure = "no results in ReceivedData yet";
    PublishLive(c, sections);  // play has started: the seating, waiting for results
    return true;
  }
  // A page of noughts must not go out over a good one: the last good page
  // stays, here and on the server.
  if (read.bad_rows.size() == read.rows) {
    NoteNoPage(c, "every one of the " + std::to_string(read.rows) +
                      " rows of ReceivedData was left out; the last good page stays");
    return false;
  }
  CalculateRankings(s, c.log);
  first.Held = HoldFor(c.reveal, c.revealed, s, read.CurrentRound);
  first.HeldState.reset();
  c.shown_hold = first.Held;
  c.form.SetCaption("Rankings:  " + s.SessionTitle + "; Round " +
                    NumberText(static_cast<long long>(read.CurrentRound)) +
                    HoldCaption(first.Held));
  QuietRefill quiet(c.GridRank);
  c.GridRank.RemoveAll();
  if (s.NSPairCount == 0) {
    c.page_failure = "no north-south pair seated in round 1";
    return true;
  }
  if (s.RoundSeconds > 0) AdvanceRoundClock(c);
  if (first.Held.on) {
    ShowRows(c.GridRank, ShownRows(c, first, read.CurrentRound));
  } else {
    FillRankingGrid(s, c.GridRank);
  }
  // A page that cannot be written or sent ends only the page's part of the
  // pass: the screen's font sizing must not wait for a template.
  bool page_ok = true;
  try {
    PublishPage(c.GridRank, c.Inet1, s.TwoFields, c.form.Caption(), c.template_host_path,
                c.page_host_path, HeldLine(sections));
    c.page_written = true;
    ServePage(c);
  } catch (const RunTimeError& e) {
    NoteFailure(c, "Page failed", e.Number, e.Description);
    page_ok = false;
  }
  PublishLive(c, sections);
  if (!s.FontSized) SizeFont(c, s.NumTables);
  return page_ok;
}

// Each section's matchpoint lines say which section they belong to.
class SectionLog : public LogWriter {
 public:
  SectionLog(LogWriter& to, const Section& section)
      : to_(to), prefix_("Section " + section.Letter + ": ") {}
  void WriteLog(const std::string& message) override { to_.WriteLog(prefix_ + message); }

 private:
  LogWriter& to_;
  std::string prefix_;
};

// The page's caption: the titles of the room's sections, each once.
std::string RoomCaption(const Sections& sections) {
  std::string titles;
  std::vector<std::string> seen;
  for (const Section& section : sections) {
    if (std::find(seen.begin(), seen.end(), section.s->SessionTitle) != seen.end()) continue;
    seen.push_back(section.s->SessionTitle);
    titles += (titles.empty() ? "" : " / ") + section.s->SessionTitle;
  }
  return "Rankings:  " + titles;
}

// A room of several sections: each is read, scored, matchpointed and
// ranked by itself; the screen shows one, the page all of them.
bool RoomPass(RefreshContext& c) {
  SessionState& room = c.s;
  Sections& sections = *c.sections;
  std::vector<std::string> bad_rows = ReadPlayerNumbers(sections, *room.BWSDatabase, c.Timer1);
  const ReceivedDataRead read = ReadReceivedData(sections, *room.BWSDatabase);
  bad_rows.insert(bad_rows.end(), read.bad_rows.begin(), read.bad_rows.end());
  NoteBadRows(c, bad_rows);
  if (read.rows > 0 && read.bad_rows.size() == read.rows) {
    NoteNoPage(c, "every one of the " + std::to_string(read.rows) +
                      " rows of ReceivedData was left out; the last good page stays");
    return false;
  }

  bool seated = false;
  int tables = 0;
  for (int i = 0; i < sections.Count(); ++i) {
    Section& section = sections[i];
    if (!read.sections[static_cast<std::size_t>(i)].had_rows) continue;
    // A section whose data breaks its ranking keeps its last one; the
    // others go on. The failure is logged once while it lasts.
    try {
      SectionLog log(c.log, section);
      CalculateRankings(*section.s, log);
      const int round = read.sections[static_cast<std::size_t>(i)].CurrentRound;
      std::vector<std::string> rows;
      if (section.s->NSPairCount != 0) {
        rows = ShownRows(c, section, round);
      } else {
        section.Held = {};
        section.HeldState.reset();
      }
      section.CurrentRound = static_cast<uint8_t>(round);
      section.Caption = SectionCaption(section);
      section.Ranked = true;
      section.Rows = std::move(rows);
      section.LastFailure.clear();
    } catch (const RunTimeError& e) {
      const std::string failure = "Refresh failed: section " + section.Letter + ": Error " +
                                  std::to_string(e.Number) + ": " + e.Description;
      if (failure != section.LastFailure) c.log.WriteLog(failure);
      section.LastFailure = failure;
    }
    if (!section.Ranked || section.s->NSPairCount == 0) continue;
    seated = true;
    tables = std::max(tables, static_cast<int>(section.s->NumTables));
  }
  if (!sections[c.on_screen].Ranked) {
    for (int i = 0; i < sections.Count(); ++i) {
      if (sections[i].Ranked) {
        c.on_screen = i;
        break;
      }
    }
  }
  if (!sections[c.on_screen].Ranked) {
    c.page_failure = "no results in ReceivedData yet";
    PublishLive(c, sections);
    return true;
  }
  QuietRefill quiet(c.GridRank);
  ShowSection(c, c.on_screen);
  if (!seated) {
    c.page_failure = "no north-south pair seated in round 1";
    return true;
  }
  if (room.RoundSeconds > 0) AdvanceRoundClock(c);

  // Each section's rows in a grid of its own, for the page.
  std::vector<std::unique_ptr<Grid>> grids;
  std::vector<Grid::PageSection> page;
  for (const Section& section : sections) {
    if (!section.Ranked) continue;
    grids.push_back(std::make_unique<Grid>(RankingGridColumns()));
    for (const std::string& row : section.Rows) grids.back()->AddItem(row);
    page.push_back({section.Letter, Trim(section.s->SessionTitle), section.Caption,
                    section.s->TwoFields, grids.back().get(),
                    NumberText(static_cast<long long>(section.CurrentRound))});
  }
  bool page_ok = true;
  try {
    PublishSectionsPage(c.GridRank, c.Inet1, page, RoomCaption(sections), c.template_host_path,
                        c.page_host_path, HeldLine(sections));
    c.page_written = true;
    ServePage(c);
  } catch (const RunTimeError& e) {
    NoteFailure(c, "Page failed", e.Number, e.Description);
    page_ok = false;
  }
  PublishLive(c, sections);
  if (!room.FontSized) SizeFont(c, tables);
  return page_ok;
}

}  // namespace

bool ShowSection(RefreshContext& c, int index) {
  if (!c.sections || index < 0 || index >= c.sections->Count()) return false;
  const Section& section = (*c.sections)[index];
  if (!section.Ranked) return false;
  c.on_screen = index;
  c.shown_hold = section.Held;
  c.form.SetCaption(section.Caption);
  ShowRows(c.GridRank, section.Rows);
  return true;
}

std::string SectionCaption(const Section& section) {
  return "Rankings:  " + section.s->SessionTitle + "; Section " + section.Letter + "; Round " +
         NumberText(static_cast<long long>(section.CurrentRound)) + HoldCaption(section.Held);
}

Colour ClockColour(int seconds_remaining) {
  if (seconds_remaining >= 240) return 0x800000;
  if (seconds_remaining >= 120) return 0x0080FF;
  return 0x0000FF;
}

void GetBWSData(RefreshContext& c) {
  c.page_written = false;
  c.page_failure.clear();
  try {
    if (!c.s.BWSDatabase) throw RunTimeError(91, "Object variable not set");
    const bool room = c.sections && c.sections->Several();
    if (room ? RoomPass(c) : Pass(c)) c.last_failure.clear();
  } catch (const RunTimeError& e) {
    NoteFailure(c, "Refresh failed", e.Number, e.Description);
  } catch (const std::exception& e) {
    NoteFailure(c, "Refresh failed", 51, e.what());
  }
  c.Timer1.SetEnabled(true);
}

}  // namespace tallix
