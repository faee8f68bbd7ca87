// A room divided into sections, in one database made by the project's
// writer and read through libmdb: each section's ranking (page rows and
// matchpoint lines) equals that section alone in a database of its own,
// with and without --section.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>

#include "app/fm_tallix.h"
#include "app/program_parts.h"
#include "app/start_up_report.h"
#include "fakes/manual_clock.h"
#include "fakes/memory_form.h"
#include "fakes/memory_transfer.h"
#include "session_files.h"
#include "session_simulator.h"

namespace tallix {
namespace {

using simulator::Movement;
using simulator::SessionOptions;
using testing::json;

const DateTime kStart = MakeDateTime(2026, 12, 11, 19, 30, 0);

// Everything a section's ranking shows, and nothing that changes from run
// to run (no time of writing).
const char kTemplate[] =
    "{{caption}}\n"
    "{{#sections}}[{{section}}|{{sectiontitle}}|{{sectioncaption}}|{{twofields}}]\n"
    "{{#rows}}{{cell1}}|{{cell2}}|{{cell3}}|{{cell4}}|{{cell5}}|{{cell6}}|{{cell7}}|{{cell8}}|"
    "{{cell9}}\n{{/rows}}{{/sections}}";

// One run of the display on one database, its log and page at hand.
class Display {
 public:
  explicit Display(const json& start, const std::string& section = "") {
    std::ofstream(drive.Host("Bridgemate/SPOOLTEMPL.HTM"), std::ios::binary) << kTemplate;
    jetwriter::WriteBws(Bws(), start);
    drive.WriteLog({"11/12/2026 19:00:05 Opening database C:\\BridgeData\\Club\\room.bws"});
    std::string failure;
    program = BuildProgramParts(Options{.drive_c = drive.Root().string(),
                                        .log = drive.Host("TallixLog.txt"),
                                        .section = section},
                                failure,
                                {.clock = &clock,
                                 .transfer = &inet,
                                 .date_format = HostDateFormat{"%d/%m/%Y", "%H:%M:%S"}});
    window = std::make_unique<FmTallix>(program->For(form, dialog));
  }
  std::string Bws() const { return drive.Host("BridgeData/Club/room.bws"); }
  void Pass() {
    clock.Advance(60);
    window->Timer1_Timer();
  }
  std::vector<std::string> Messages() const {
    std::ifstream in(drive.Host("TallixLog.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const auto colon = line.find(": ");
      out.push_back(line.substr(colon + 2, line.size() - colon - 4));
    }
    return out;
  }
  // The page's sections: heading line to the rows under it.
  std::map<std::string, std::vector<std::string>> PageSections() const {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream page(drive.ReadPage());
    std::string line, heading;
    std::getline(page, line);  // the page's caption
    while (std::getline(page, line)) {
      if (line.starts_with("[")) {
        heading = line;
        out[heading];
      } else {
        out[heading].push_back(line);
      }
    }
    return out;
  }
  std::vector<std::string> ScreenRows() const {
    std::vector<std::string> rows;
    for (int r = 0; r < window->GridRank.Rows(); ++r) {
      std::string row;
      for (int c = 0; c < 9; ++c) row += (c ? "|" : "") + window->GridRank.DisplayText(r, c);
      rows.push_back(row);
    }
    return rows;
  }

  testing::DriveC drive;
  ManualClock clock{kStart};
  MemoryForm form;
  MemoryDialog dialog;
  MemoryTransfer inet;
  std::unique_ptr<ProgramParts> program;
  std::unique_ptr<FmTallix> window;
};

// The matchpoint lines (table, pairs, totals) of a log, without a section's mark.
std::vector<std::string> MatchpointLines(const std::vector<std::string>& messages,
                                         const std::string& mark = "") {
  std::vector<std::string> out;
  for (const std::string& m : messages) {
    if (!m.starts_with(mark)) continue;
    const std::string line = m.substr(mark.size());
    if (line.find(",NS") != std::string::npos && line.find(",EW") != std::string::npos)
      out.push_back(line);
  }
  return out;
}

SessionOptions SectionOf(int id, const char* letter, int tables, Movement movement,
                         bool sit_out = false) {
  SessionOptions o;
  o.section = id;
  o.letter = letter;
  o.tables = tables;
  o.movement = movement;
  o.sit_out = sit_out;
  o.boards_per_round = movement == Movement::kHowell ? 2 : 3;
  o.seed = static_cast<unsigned>(id * 17);
  o.title = "Club Pairs Session 4";
  o.date = "2026-12-11";
  return o;
}

// The rows of the deliveries arriving before `until` (in rounds), of one
// section or (id 0) of all, in the order they arrive.
json RowsOf(const std::vector<simulator::Delivery>& deliveries, double from, double until,
            int id = 0) {
  json rows = {{"PlayerNumbers", json::array()}, {"ReceivedData", json::array()}};
  for (const auto& d : deliveries) {
    if (d.at < from || d.at >= until) continue;
    for (const auto& [table, list] : d.rows.items()) {
      for (const json& row : list) {
        if (id == 0 || row["Section"] == id) rows[table].push_back(row);
      }
    }
  }
  return rows;
}

json WithRows(json start, const json& rows) {
  start["PlayerNumbers"] = rows["PlayerNumbers"];
  start["ReceivedData"] = rows["ReceivedData"];
  return start;
}

struct RoomCase {
  const char* name;
  std::vector<SessionOptions> sections;
  double first_read;  // rounds played when the display starts; the rest by the second pass
};

void PrintTo(const RoomCase& room, std::ostream* out) {
  *out << room.name;
}

class SectionsEqualAlone : public ::testing::TestWithParam<RoomCase> {};

// Two passes, the second after the rest of the session has been appended.
void Play(Display& d, const json& rest) {
  d.window->Form_Activate();
  jetwriter::AppendBws(d.Bws(), rest);
  d.Pass();
}

TEST_P(SectionsEqualAlone, EachSectionRanksAsInADatabaseOfItsOwn) {
  const RoomCase& room = GetParam();
  const auto deliveries = simulator::PlaySession(room.sections);
  Display all(
      WithRows(simulator::SessionStart(room.sections), RowsOf(deliveries, 0, room.first_read)));
  Play(all, RowsOf(deliveries, room.first_read, 1e9));
  const auto all_pages = all.PageSections();
  const std::vector<std::string> all_log = all.Messages();
  const Sections& followed = all.window->SectionsFollowed();
  ASSERT_EQ(followed.Count(), static_cast<int>(room.sections.size()));

  for (std::size_t k = 0; k < room.sections.size(); ++k) {
    const SessionOptions& o = room.sections[k];
    SCOPED_TRACE("section " + o.letter);
    const json start = simulator::SessionStart(o);
    Display alone(WithRows(start, RowsOf(deliveries, 0, room.first_read, o.section)));
    Play(alone, RowsOf(deliveries, room.first_read, 1e9, o.section));
    const auto alone_pages = alone.PageSections();
    ASSERT_EQ(alone_pages.size(), 1u);
    const std::vector<std::string>& rows = alone_pages.begin()->second;
    ASSERT_FALSE(rows.empty());
    const std::string caption = alone.form.Caption();
    ASSERT_TRUE(caption.starts_with("Rankings:  Club Pairs ; Round ")) << caption;

    // Without --section: on the page under its heading, in the log under its mark.
    const std::string heading = "[" + o.letter + "|Club Pairs|Rankings:  Club Pairs ; Section " +
                                o.letter + "; Round " + caption.substr(30) + "|" +
                                (o.movement == Movement::kMitchell ? "yes" : "") + "]";
    ASSERT_TRUE(all_pages.count(heading)) << heading;
    EXPECT_EQ(all_pages.at(heading), rows);
    EXPECT_EQ(MatchpointLines(all_log, "Section " + o.letter + ": "),
              MatchpointLines(alone.Messages()));
    EXPECT_EQ(followed[static_cast<int>(k)].Letter, o.letter);
    EXPECT_EQ(followed[static_cast<int>(k)].s->TwoFields, o.movement == Movement::kMitchell);

    // With --section: the display is that of the database of its own.
    Display one(
        WithRows(simulator::SessionStart(room.sections), RowsOf(deliveries, 0, room.first_read)),
        o.letter);
    Play(one, RowsOf(deliveries, room.first_read, 1e9));
    EXPECT_EQ(one.form.Caption(), caption);
    EXPECT_EQ(one.drive.ReadPage(), alone.drive.ReadPage());
    EXPECT_EQ(one.ScreenRows(), alone.ScreenRows());
    EXPECT_EQ(one.Messages(), alone.Messages());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, SectionsEqualAlone,
    ::testing::Values(RoomCase{"TwoMitchellsOfDifferentSizesOneWithASitOut",
                               {SectionOf(1, "A", 4, Movement::kMitchell),
                                SectionOf(2, "B", 5, Movement::kMitchell, true)},
                               1.5},
                      RoomCase{"ATwoFieldAndAOneFieldSectionWhosePairNumbersExceedTheOthersTables",
                               {SectionOf(1, "A", 3, Movement::kMitchell),
                                SectionOf(2, "B", 4, Movement::kHowell)},
                               2.5},
                      RoomCase{"ThreeSectionsWithIdsThatAreNotTheirPlaces",
                               {SectionOf(7, "A", 3, Movement::kHowell, true),
                                SectionOf(3, "B", 6, Movement::kMitchell),
                                SectionOf(9, "C", 2, Movement::kMitchell)},
                               1.0}),
    [](const auto& info) { return std::string(info.param.name); });

class RoomTest : public ::testing::Test {
 protected:
  std::vector<SessionOptions> room = {SectionOf(1, "A", 3, Movement::kMitchell),
                                      SectionOf(2, "B", 4, Movement::kMitchell)};
  std::vector<simulator::Delivery> deliveries = simulator::PlaySession(room);
};

TEST_F(RoomTest, AnUnknownSectionLetterStopsStartUpNamingTheLetters) {
  Display d(WithRows(simulator::SessionStart(room), RowsOf(deliveries, 0, 1)), "C");
  try {
    d.window->Form_Activate();
    FAIL() << "started";
  } catch (const StartUpError& e) {
    EXPECT_EQ(e.Number, 3265);
    EXPECT_NE(e.Description.find("no section C; its sections are A, B"), std::string::npos)
        << e.Description;
    EXPECT_NE(e.Advice.find("--section"), std::string::npos);
  }
}

TEST_F(RoomTest, ALetterIsFoundWhateverItsCase) {
  Display d(WithRows(simulator::SessionStart(room), RowsOf(deliveries, 0, 1)), "b");
  d.window->Form_Activate();
  EXPECT_EQ(d.window->SectionsFollowed().Count(), 1);
  EXPECT_EQ(d.window->SectionsFollowed()[0].Letter, "B");
  EXPECT_EQ(d.window->s.NumTables, 4);
}

// A result of a section the Section table does not have is left out and
// named once, while it stays; the sections rank without it.
TEST_F(RoomTest, AResultOfNoSectionIsLeftOutAndNamedOnce) {
  json rows = RowsOf(deliveries, 0, 2);
  json stray = rows["ReceivedData"][0];
  stray["Section"] = 42;
  stray["ID"] = 999;
  Display clean(WithRows(simulator::SessionStart(room), rows));
  clean.window->Form_Activate();
  clean.Pass();
  rows["ReceivedData"].push_back(stray);
  Display d(WithRows(simulator::SessionStart(room), rows));
  d.window->Form_Activate();
  d.Pass();
  const std::string line = "Result left out: table " + stray["Table"].dump() + ", ID 999, board " +
                           stray["Board"].dump() + ", round " + stray["Round"].dump() +
                           ": Section 42: Error 9: Subscript out of range: no such section";
  const auto messages = d.Messages();
  EXPECT_EQ(std::count(messages.begin(), messages.end(), line), 1);
  EXPECT_EQ(d.drive.ReadPage(), clean.drive.ReadPage());
  EXPECT_EQ(MatchpointLines(messages), MatchpointLines(clean.Messages()));
}

// A section whose movement breaks its ranking (an east-west pair past the
// pair lists) fails alone, logged once; the other sections go on.
TEST_F(RoomTest, ASectionThatCannotBeRankedLeavesTheOthersToGoOn) {
  json start = simulator::SessionStart(room);
  for (json& row : start["RoundData"]) {
    if (row["Section"] == 2 && row["Round"] == 1 && row["Table"] == 1) row["EWPair"] = 70;
  }
  Display d(WithRows(start, RowsOf(deliveries, 0, 2)));
  d.window->Form_Activate();
  d.Pass();
  const auto messages = d.Messages();
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) {
                            return m.starts_with("Refresh failed: section B: Error 9: ");
                          }),
            1);
  const auto pages = d.PageSections();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages.begin()->first.starts_with("[A|"));
  EXPECT_EQ(pages.begin()->second.size(), 3u);
  EXPECT_TRUE(d.window->PageWritten());
}

// The screen takes turns among the sections; the hold key keeps one there,
// and Alt+F2 acts on it alone.
TEST_F(RoomTest, TheWindowTakesTurnsHoldsOnAltF3AndSwitchesTheSectionOnScreen) {
  Display d(WithRows(simulator::SessionStart(room), RowsOf(deliveries, 0, 2)));
  d.window->Form_Activate();
  FmTallix& w = *d.window;
  EXPECT_TRUE(w.TurnTimer.Enabled());
  EXPECT_EQ(w.TurnTimer.Interval(), 10000);
  EXPECT_EQ(w.SectionOnScreen(), 0);
  EXPECT_TRUE(d.form.Caption().starts_with("Rankings:  Club Pairs ; Section A; Round "));
  EXPECT_EQ(w.GridRank.Rows(), 3);
  w.TurnTimer_Timer();
  EXPECT_EQ(w.SectionOnScreen(), 1);
  EXPECT_TRUE(d.form.Caption().starts_with("Rankings:  Club Pairs ; Section B; Round "));
  EXPECT_EQ(w.GridRank.Rows(), 4);
  w.GridRank_KeyDown(114, 4);  // Alt+F3 holds B
  EXPECT_TRUE(w.SectionHeld());
  EXPECT_FALSE(w.TurnTimer.Enabled());
  w.TurnTimer_Timer();
  d.Pass();
  EXPECT_EQ(w.SectionOnScreen(), 1);
  EXPECT_EQ(w.GridRank.Rows(), 4);
  w.GridRank_KeyDown(113, 4);  // Alt+F2 on B alone
  EXPECT_FALSE(w.SectionsFollowed()[1].s->TwoFields);
  EXPECT_TRUE(w.s.TwoFields);
  w.GridRank_KeyDown(114, 4);  // released
  EXPECT_TRUE(w.TurnTimer.Enabled());
  w.TurnTimer_Timer();
  EXPECT_EQ(w.SectionOnScreen(), 0);
}

}  // namespace
}  // namespace tallix
